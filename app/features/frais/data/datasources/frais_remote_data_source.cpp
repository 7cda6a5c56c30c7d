/*
 * Calls the web service's fee resources over HTTP and turns its JSON answers into DTOs. An
 * operation builds its query or body, starts the request on the shared ApiClient, suspends until
 * the answer comes, then hands the data to one of two helpers, for a list or for a single record.
 * The instalment request is instead delegated to a shared function, and the class lookup reads one
 * field directly. The client pointer is the only state, so calls need no particular order, and
 * errors reach the caller because nothing here catches them.
 */
#include "features/frais/data/datasources/frais_remote_data_source.h"

#include "core/school_register/generation_echeances.h"
#include "core/utils/offline_first.h"
#include "framework/http/path_segment.h"
#include "framework/json/json_reading.h"

namespace korvane {

// (Every await is on a named task: g++ 12 destroys temporaries of an awaited expression twice.)

using Json = nlohmann::ordered_json;

namespace {

// The answer itself must be the JSON array, not an object wrapping it; each entry is built by the
// DTO's own fromJson.
template <typename Dto> std::vector<Dto> fraisListOf(const http::Response& answer, const char* what) {
    return json::mapObjects(answer.data, what, Dto::fromJson);
}

// For answers holding one record: the object check runs before the DTO reads its first field, so
// an array or null fails as a whole.
template <typename Dto> Dto recordOf(const http::Response& answer, const char* what) {
    return Dto::fromJson(json::object(answer.data, what));
}

} // namespace

FraisRemoteDataSourceImpl::FraisRemoteDataSourceImpl(std::shared_ptr<ApiClient> apiClient)
    : apiClient_(std::move(apiClient)) {}

QCoro::Task<std::vector<GrilleTarifaireDto>>
FraisRemoteDataSourceImpl::listerGrilles(std::optional<QString> anneeAcademique, bool actif) {
    // The coroutine's own copy of the pointer keeps the client alive while the request is
    // suspended, even if this data source is destroyed meanwhile. The other coroutines here do the
    // same, and none touches a member after its await.
    auto api = apiClient_;
    http::RequestParams params;
    // Without a year the parameter is left out rather than sent empty. With "2024-2025" and true
    // the query pairs are anneeAcademique=2024-2025, then actif=true.
    if (anneeAcademique)
        params.query.emplace_back(QStringLiteral("anneeAcademique"), *anneeAcademique);
    // Sent in both cases, so false asks explicitly with "false" instead of relying on the
    // service's default.
    params.query.emplace_back(QStringLiteral("actif"),
                              actif ? QStringLiteral("true") : QStringLiteral("false"));
    auto awaited1 = api->client().get(QStringLiteral("/frais/grilles"), std::move(params));
    const http::Response answer = co_await std::move(awaited1);
    co_return fraisListOf<GrilleTarifaireDto>(answer, "grilles");
}

// The result is read from the answer, not copied from the argument, so it shows the schedule as
// the service returned it.
QCoro::Task<GrilleTarifaireDto> FraisRemoteDataSourceImpl::creerGrille(GrilleTarifaireDto grille) {
    auto api = apiClient_;
    auto awaited2 = api->client().post(QStringLiteral("/frais/grilles"), grille.toJson());
    const http::Response answer = co_await std::move(awaited2);
    co_return recordOf<GrilleTarifaireDto>(answer, "grille");
}

QCoro::Task<GrilleTarifaireDto> FraisRemoteDataSourceImpl::modifierGrille(GrilleTarifaireDto grille) {
    auto api = apiClient_;
    // The id goes through pathSegment because it becomes part of the path; query values elsewhere
    // are passed as plain pairs.
    auto awaited4 =
        api->client().put(QStringLiteral("/frais/grilles/") + http::pathSegment(grille.id), grille.toJson());
    const http::Response answer = co_await std::move(awaited4);
    co_return recordOf<GrilleTarifaireDto>(answer, "grille");
}

QCoro::Task<void> FraisRemoteDataSourceImpl::genererEcheances(nlohmann::ordered_json corps) {
    // Not a coroutine: it passes on the shared function's task. The korvane:: qualifier is needed,
    // since the bare name would find this one-argument member instead.
    return korvane::genererEcheances(apiClient_, std::move(corps));
}

QCoro::Task<PaiementDto> FraisRemoteDataSourceImpl::creerPaiement(PaiementDto paiement) {
    auto api = apiClient_;
    auto awaited6 = api->client().post(QStringLiteral("/frais/paiements"), paiement.toJson());
    const http::Response answer = co_await std::move(awaited6);
    co_return recordOf<PaiementDto>(answer, "paiement");
}

// The year comes before the student, and both are QString, so swapped arguments would still
// compile. The query pairs name each value, so their own order differs without harm.
QCoro::Task<std::vector<PaiementDto>> FraisRemoteDataSourceImpl::rechercherPaiements(QString anneeAcademique,
                                                                                     QString eleveId) {
    auto api = apiClient_;
    http::RequestParams params;
    params.query = {{QStringLiteral("eleveId"), eleveId},
                    {QStringLiteral("anneeAcademique"), anneeAcademique}};
    auto awaited7 = api->client().get(QStringLiteral("/frais/paiements"), std::move(params));
    const http::Response answer = co_await std::move(awaited7);
    co_return fraisListOf<PaiementDto>(answer, "paiements");
}

QCoro::Task<std::vector<BourseRemiseDto>>
FraisRemoteDataSourceImpl::listerBoursesRemises(QString anneeAcademique, QString eleveId) {
    auto api = apiClient_;
    http::RequestParams params;
    params.query = {{QStringLiteral("eleveId"), eleveId},
                    {QStringLiteral("anneeAcademique"), anneeAcademique}};
    auto awaited8 = api->client().get(QStringLiteral("/frais/bourses-remises"), std::move(params));
    const http::Response answer = co_await std::move(awaited8);
    co_return fraisListOf<BourseRemiseDto>(answer, "bourses et remises");
}

// Expects one schedule object, unlike listerGrilles; an array is refused even if it holds a single
// schedule.
QCoro::Task<GrilleTarifaireDto> FraisRemoteDataSourceImpl::obtenirGrillePourClasse(QString anneeAcademique,
                                                                                   QString classeId) {
    auto api = apiClient_;
    http::RequestParams params;
    params.query = {{QStringLiteral("classeId"), classeId},
                    {QStringLiteral("anneeAcademique"), anneeAcademique}};
    auto awaited9 = api->client().get(QStringLiteral("/frais/grilles/par-classe"), std::move(params));
    const http::Response answer = co_await std::move(awaited9);
    co_return recordOf<GrilleTarifaireDto>(answer, "grille");
}

QCoro::Task<std::optional<QString>> FraisRemoteDataSourceImpl::classeIdEleve(QString eleveId) {
    auto api = apiClient_;
    auto awaited10 = api->client().get(QStringLiteral("/eleves/") + http::pathSegment(eleveId));
    const http::Response answer = co_await std::move(awaited10);
    // Only this field of the student record is read. A student without a class gives an empty
    // optional, while an answer that is not an object is an error.
    co_return json::optionalText(json::object(answer.data, "élève"), "classeId");
}

QCoro::Task<PaiementDto> FraisRemoteDataSourceImpl::annulerPaiement(QString paiementId, QString motif,
                                                                    QString annulePar) {
    auto api = apiClient_;
    Json body = Json::object();
    // The service's key names are fixed here; toStdString gives UTF-8, which the JSON library
    // requires, so accents in the reason survive.
    body["motif"] = motif.toStdString();
    body["annulePar"] = annulePar.toStdString();
    auto awaited11 = api->client().patch(QStringLiteral("/frais/paiements/") + http::pathSegment(paiementId) +
                                             QStringLiteral("/annuler"),
                                         std::move(body));
    const http::Response answer = co_await std::move(awaited11);
    co_return recordOf<PaiementDto>(answer, "paiement");
}

QCoro::Task<PaiementDto> FraisRemoteDataSourceImpl::validerPaiement(QString paiementId, QString validePar) {
    auto api = apiClient_;
    Json body = Json::object();
    body["validePar"] = validePar.toStdString();
    auto awaited12 = api->client().patch(QStringLiteral("/frais/paiements/") + http::pathSegment(paiementId) +
                                             QStringLiteral("/valider"),
                                         std::move(body));
    const http::Response answer = co_await std::move(awaited12);
    // Gives the payment as the answer describes it after the change; this class stores nothing
    // locally.
    co_return recordOf<PaiementDto>(answer, "paiement");
}

} // namespace korvane
