/*
 * Sends the class and roster requests to the service over HTTP and turns its JSON answers into
 * DTOs. Methods build a path, query or body, await the shared ApiClient's request, then pass the
 * answer to one of two readers, which differ on a missing body: a list reads as empty, a single
 * class raises. Deleting and moving students read nothing from the answer. No error is caught or
 * logged here, so failures of the request or of the JSON reading reach the caller.
 */
#include "features/classes/data/datasources/classe_remote_data_source.h"

#include "core/school_register/dto_json.h"
#include "core/school_register/generation_echeances.h"
#include "core/utils/app_logger.h"
#include "core/utils/clock_id_generator.h"
#include "core/utils/offline_first.h"
#include "framework/http/path_segment.h"
#include "framework/json/json_reading.h"

namespace korvane {

// (Every await is on a named task: g++ 12 destroys temporaries of an awaited expression twice.)

using Json = nlohmann::ordered_json;

namespace {

// The one place where a class id enters an address. Callers append their action to it, such as
// "/affecter-eleves".
QString classePath(const QString& id) {
    return QStringLiteral("/classes/") + http::pathSegment(id);
}

// A list answer: an array of objects; no body reads as an empty list.
template <typename Dto> std::vector<Dto> classesListOf(const http::Response& answer, const char* what) {
    // `what` is the label handed to the JSON reader for this list. Any Dto with a static fromJson
    // fits, which lets classes and students share this reader.
    if (!answer.hasBody())
        return {};
    return json::mapObjects(answer.data, what, Dto::fromJson);
}

// A lone class has no sensible empty reading, so a missing body raises instead of giving a blank
// record that could then be stored.
ClasseDto classeOf(const http::Response& answer) {
    if (!answer.hasBody())
        throw json::JsonShapeError(QStringLiteral("classe : réponse vide"));
    return ClasseDto::fromJson(answer.data);
}

// Two ids "a" and "b" give {"eleveIds":["a","b"]}; an empty list still sends the key, with an
// empty array.
Json elevesBody(const QStringList& eleveIds) {
    Json ids = Json::array();
    for (const QString& id : eleveIds)
        ids.push_back(dto_json::text(id));
    return Json{{"eleveIds", std::move(ids)}};
}

} // namespace

// An unset filter is left out altogether. An empty `q` counts as unset, but `niveau` and
// `anneeAcademique` are sent whenever they hold a value. `actif` has three states: with q "",
// niveau "6e" and actif false, the query is niveau=6e and actif=false, whereas an unset actif asks
// for no filter on it.
http::Query ClasseSearchQuery::toQueryParameters() const {
    http::Query query;
    if (q && !q->isEmpty())
        query.emplace_back(QStringLiteral("q"), *q);
    if (niveau)
        query.emplace_back(QStringLiteral("niveau"), *niveau);
    if (anneeAcademique)
        query.emplace_back(QStringLiteral("anneeAcademique"), *anneeAcademique);
    if (actif)
        query.emplace_back(QStringLiteral("actif"),
                           *actif ? QStringLiteral("true") : QStringLiteral("false"));
    return query;
}

ClasseRemoteDataSourceImpl::ClasseRemoteDataSourceImpl(std::shared_ptr<ApiClient> apiClient)
    : apiClient_(std::move(apiClient)) {}

QCoro::Task<std::vector<ClasseDto>> ClasseRemoteDataSourceImpl::rechercher(ClasseSearchQuery query) {
    // A shared owner held in the coroutine frame keeps the client alive while the request is
    // awaited, even if this object goes away. The other requests do the same.
    auto api = apiClient_;
    http::RequestParams params;
    params.query = query.toQueryParameters();
    auto awaited1 = api->client().get(QStringLiteral("/classes"), std::move(params));
    const http::Response answer = co_await std::move(awaited1);
    co_return classesListOf<ClasseDto>(answer, "classes");
}

QCoro::Task<ClasseDto> ClasseRemoteDataSourceImpl::obtenirParId(QString id) {
    auto api = apiClient_;
    auto awaited2 = api->client().get(classePath(id));
    const http::Response answer = co_await std::move(awaited2);
    co_return classeOf(answer);
}

QCoro::Task<ClasseDto> ClasseRemoteDataSourceImpl::creer(ClasseDto classe) {
    auto api = apiClient_;
    auto awaited3 = api->client().post(QStringLiteral("/classes"), classe.toJson());
    const http::Response answer = co_await std::move(awaited3);
    // What the caller gets is the service's record, not the one it sent.
    co_return classeOf(answer);
}

QCoro::Task<ClasseDto> ClasseRemoteDataSourceImpl::modifier(ClasseDto classe, bool avecActif) {
    auto api = apiClient_;
    // `avecActif` must agree with the flag given to the local enregistrer, which leaves the stored
    // active flag alone when it is false.
    auto awaited4 =
        api->client().put(classePath(classe.id), avecActif ? classe.toJson() : classe.toEditJson());
    const http::Response answer = co_await std::move(awaited4);
    co_return classeOf(answer);
}

QCoro::Task<void> ClasseRemoteDataSourceImpl::supprimer(QString id, bool forcer) {
    auto api = apiClient_;
    http::RequestParams params;
    // Sent in both cases, so the choice is explicit and never left to the service's default.
    params.query.emplace_back(QStringLiteral("forcer"),
                              forcer ? QStringLiteral("true") : QStringLiteral("false"));
    auto awaited5 = api->client().del(classePath(id), std::move(params));
    // There is no result to read: returning without an exception is the sign of success.
    co_await std::move(awaited5);
}

QCoro::Task<void> ClasseRemoteDataSourceImpl::affecterEleves(QString classeId, QStringList eleveIds) {
    auto api = apiClient_;
    auto awaited6 =
        api->client().post(classePath(classeId) + QStringLiteral("/affecter-eleves"), elevesBody(eleveIds));
    co_await std::move(awaited6);
}

QCoro::Task<void> ClasseRemoteDataSourceImpl::genererEcheances(nlohmann::ordered_json corps) {
    // The qualification is needed: inside the class the bare name would find this one-argument
    // method and not the free function. The helper's task is returned as it is.
    return korvane::genererEcheances(apiClient_, std::move(corps));
}

QCoro::Task<void> ClasseRemoteDataSourceImpl::desaffecterEleves(QString classeId, QStringList eleveIds) {
    auto api = apiClient_;
    // Same body as the assignment; only the end of the path tells the two apart.
    auto awaited8 = api->client().post(classePath(classeId) + QStringLiteral("/desaffecter-eleves"),
                                       elevesBody(eleveIds));
    co_await std::move(awaited8);
}

QCoro::Task<std::vector<EleveDto>> ClasseRemoteDataSourceImpl::obtenirElevesDeClasse(QString classeId) {
    auto api = apiClient_;
    http::RequestParams params;
    // The roster is a filtered search on students, not an address under the class. `limiteEleves`
    // states the size wanted explicitly.
    params.query = {{QStringLiteral("classeId"), classeId},
                    {QStringLiteral("limit"), QString::number(limiteEleves)}};
    auto awaited9 = api->client().get(QStringLiteral("/eleves"), std::move(params));
    const http::Response answer = co_await std::move(awaited9);
    co_return classesListOf<EleveDto>(answer, "élèves");
}

QCoro::Task<std::vector<EleveDto>>
ClasseRemoteDataSourceImpl::obtenirElevesSansClasse(QString etablissementId) {
    auto api = apiClient_;
    http::RequestParams params;
    // Takes the place of the class filter. With no class to narrow the search, the establishment
    // id is what bounds it.
    params.query = {{QStringLiteral("etablissementId"), etablissementId},
                    {QStringLiteral("sansClasse"), QStringLiteral("true")},
                    {QStringLiteral("limit"), QString::number(limiteEleves)}};
    auto awaited10 = api->client().get(QStringLiteral("/eleves"), std::move(params));
    const http::Response answer = co_await std::move(awaited10);
    co_return classesListOf<EleveDto>(answer, "élèves");
}

QCoro::Task<std::vector<ClasseDto>> ClasseRemoteDataSourceImpl::obtenirClasses() {
    auto api = apiClient_;
    // The same address as rechercher, but without any query, so no filter is asked for.
    auto awaited9 = api->client().get(QStringLiteral("/classes"));
    const http::Response answer = co_await std::move(awaited9);
    co_return classesListOf<ClasseDto>(answer, "classes");
}

// Four strings in a row: swapping two of them compiles, so callers must respect this order.
QCoro::Task<ClasseDto> ClasseRemoteDataSourceImpl::creerClasse(QString anneeAcademique,
                                                              QString etablissementId, QString niveau,
                                                              QString nom) {
    auto api = apiClient_;
    Json body = Json::object();
    // The id is made here, before the request, with the "cls_" prefix. Only these five fields are
    // sent; anything else in the returned class comes from the service's answer.
    body["id"] = dto_json::text(ClockIdGenerator::milliseconds(QStringLiteral("cls_")));
    body["nom"] = dto_json::text(nom);
    body["niveau"] = dto_json::text(niveau);
    body["anneeAcademique"] = dto_json::text(anneeAcademique);
    body["etablissementId"] = dto_json::text(etablissementId);
    auto awaited10 = api->client().post(QStringLiteral("/classes"), std::move(body));
    const http::Response answer = co_await std::move(awaited10);
    co_return classeOf(answer);
}

} // namespace korvane
