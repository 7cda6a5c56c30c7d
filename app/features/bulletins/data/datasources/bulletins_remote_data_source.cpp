/*
 * Sends the subject, period, class assignment and grade requests to the web service and turns its
 * JSON answers into DTOs. Each method is a coroutine on the same path: take the shared client,
 * build the request, await it, then parse the answer. Lists go through bulletinsListOf and single
 * records through recordOf, which differ on an answer without a body. Nothing is caught here, so a
 * failed request or an unreadable answer surfaces where the caller awaits. The client is the only
 * state, and the methods can be called in any order.
 */
#include "features/bulletins/data/datasources/bulletins_remote_data_source.h"

#include "framework/http/path_segment.h"
#include "framework/json/json_reading.h"

namespace korvane {

// (Every await is on a named task: g++ 12 destroys temporaries of an awaited expression twice.)

using Json = nlohmann::ordered_json;

namespace {

// No trailing slash: the bare path lists and creates, and avecId adds the separator to reach one
// record.
const QString matieres = QStringLiteral("/matieres");
const QString periodes = QStringLiteral("/periodes-evaluation");

// Ids go into a path as one segment, whatever they hold.
QString avecId(const QString& base, const QString& id) {
    return base + QLatin1Char('/') + http::pathSegment(id);
}

// A list answer: an array of objects; no body reads as an empty list.
template <typename Dto> std::vector<Dto> bulletinsListOf(const http::Response& answer, const char* what) {
    if (!answer.hasBody())
        return {};
    return json::mapObjects(answer.data, what, Dto::fromJson);
}

// A single record has no empty form, so an answer without a body throws, for example with "matière
// : réponse vide", where a list would come back empty.
template <typename Dto> Dto recordOf(const http::Response& answer, const char* what) {
    if (!answer.hasBody())
        throw json::JsonShapeError(QStringLiteral("%1 : réponse vide").arg(QString::fromUtf8(what)));
    return Dto::fromJson(json::object(answer.data, what));
}

} // namespace

// The pointer must not be null, since each method dereferences it unchecked.
BulletinsRemoteDataSourceImpl::BulletinsRemoteDataSourceImpl(std::shared_ptr<ApiClient> apiClient)
    : apiClient_(std::move(apiClient)) {}

QCoro::Task<std::vector<MatiereDto>> BulletinsRemoteDataSourceImpl::listerMatieres() {
    // This copy lives in the coroutine's frame and keeps the client alive while the request is
    // pending, even if the data source is destroyed meanwhile; no member is read after the await.
    auto api = apiClient_;
    auto requete = api->client().get(matieres);
    const http::Response answer = co_await std::move(requete);
    co_return bulletinsListOf<MatiereDto>(answer, "matières");
}

QCoro::Task<MatiereDto> BulletinsRemoteDataSourceImpl::creerMatiere(MatiereDto matiere) {
    auto api = apiClient_;
    auto requete = api->client().post(matieres, matiere.toJson());
    const http::Response answer = co_await std::move(requete);
    // The result is read from the answer, not copied from what was sent, so values the service
    // changed reach the caller.
    co_return recordOf<MatiereDto>(answer, "matière");
}

QCoro::Task<MatiereDto> BulletinsRemoteDataSourceImpl::modifierMatiere(MatiereDto matiere) {
    auto api = apiClient_;
    // The record's own id picks the target: id "m1" gives a PUT on "/matieres/m1".
    auto requete = api->client().put(avecId(matieres, matiere.id), matiere.toJson());
    const http::Response answer = co_await std::move(requete);
    co_return recordOf<MatiereDto>(answer, "matière");
}

QCoro::Task<std::vector<PeriodeEvaluationDto>>
BulletinsRemoteDataSourceImpl::listerPeriodes(QString anneeAcademique) {
    auto api = apiClient_;
    http::RequestParams params;
    params.query = {{QStringLiteral("anneeAcademique"), anneeAcademique}};
    auto requete = api->client().get(periodes, std::move(params));
    const http::Response answer = co_await std::move(requete);
    co_return bulletinsListOf<PeriodeEvaluationDto>(answer, "périodes");
}

QCoro::Task<PeriodeEvaluationDto> BulletinsRemoteDataSourceImpl::creerPeriode(PeriodeEvaluationDto periode) {
    auto api = apiClient_;
    auto requete = api->client().post(periodes, periode.toJson());
    const http::Response answer = co_await std::move(requete);
    co_return recordOf<PeriodeEvaluationDto>(answer, "période");
}

QCoro::Task<PeriodeEvaluationDto>
BulletinsRemoteDataSourceImpl::modifierPeriode(PeriodeEvaluationDto periode) {
    auto api = apiClient_;
    auto requete = api->client().put(avecId(periodes, periode.id), periode.toJson());
    const http::Response answer = co_await std::move(requete);
    co_return recordOf<PeriodeEvaluationDto>(answer, "période");
}

QCoro::Task<std::vector<MatiereClasseDto>>
BulletinsRemoteDataSourceImpl::listerAffectationsClasse(QString classeId, QString anneeAcademique) {
    auto api = apiClient_;
    http::RequestParams params;
    params.query = {{QStringLiteral("classeId"), classeId},
                    {QStringLiteral("anneeAcademique"), anneeAcademique}};
    auto requete = api->client().get(QStringLiteral("/matieres-classes"), std::move(params));
    const http::Response answer = co_await std::move(requete);
    co_return bulletinsListOf<MatiereClasseDto>(answer, "affectations");
}

QCoro::Task<std::vector<NoteDto>>
BulletinsRemoteDataSourceImpl::listerNotesParAffectation(QString matiereClasseId, QString periodeId) {
    auto api = apiClient_;
    http::RequestParams params;
    params.query = {{QStringLiteral("matiereClasseId"), matiereClasseId},
                    {QStringLiteral("periodeId"), periodeId}};
    auto requete = api->client().get(QStringLiteral("/notes"), std::move(params));
    const http::Response answer = co_await std::move(requete);
    co_return bulletinsListOf<NoteDto>(answer, "notes");
}

QCoro::Task<std::vector<NoteDto>> BulletinsRemoteDataSourceImpl::enregistrerNotesEnLot(std::vector<NoteDto> notes) {
    auto api = apiClient_;
    // Starts as an array because a default Json is null: an empty batch is still posted, as [].
    Json corps = Json::array();
    for (const NoteDto& note : notes)
        corps.push_back(note.toJson());
    auto requete = api->client().post(QStringLiteral("/notes/lot"), std::move(corps));
    const http::Response answer = co_await std::move(requete);
    // An answer without a body gives an empty list here too, so an empty result does not tell that
    // no grade was saved.
    co_return bulletinsListOf<NoteDto>(answer, "notes");
}

} // namespace korvane
