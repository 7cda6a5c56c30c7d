/*
 * Reads and changes academic years through the web service and maps its JSON to records. Each
 * method of the data source sends one request and lets errors through as exceptions; for the
 * listing, listerAnnees passes the task to remoteCall with the anneesFailures table, so that its
 * readers get a Result. Creating, changing or deleting a year does not refresh the list already
 * read: the caller has to invalidate anneesAcademiquesListeProvider afterwards.
 */
#include "features/annees_academiques/data/annees_academiques_data.h"

#include "core/core_providers.h"
#include "core/network/api_client.h"
#include "core/network/remote_call.h"
#include "framework/http/path_segment.h"
#include "framework/json/json_reading.h"

#include <string>

namespace korvane {

AnneeAcademique AnneeAcademique::fromJson(const json::Json& json) {
    json::object(json, "Année académique");
    AnneeAcademique annee;
    annee.id = json::requiredText(json, "id");
    // Called for its check alone: a record without this field is rejected although the value is
    // not used.
    json::requiredText(json, "etablissementId");
    annee.libelle = json::requiredText(json, "libelle");
    annee.dateDebut = json::requiredDateTime(json, "dateDebut");
    annee.dateFin = json::requiredDateTime(json, "dateFin");
    return annee;
}

AnneesAcademiquesDataSource::AnneesAcademiquesDataSource(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)) {}

QCoro::Task<std::vector<AnneeAcademique>> AnneesAcademiquesDataSource::lister() {
    // This copy lives in the coroutine's frame, so the client outlasts the co_await even if the
    // data source is destroyed meanwhile. The other requests do the same.
    const auto api = api_;
    auto requete = api->client().get(QStringLiteral("/annees-academiques"));
    const http::Response answer = co_await std::move(requete);
    if (answer.data.is_null())
        co_return std::vector<AnneeAcademique>();
    co_return json::mapObjects(answer.data, "Années académiques", AnneeAcademique::fromJson);
}

namespace {

const QString kChemin = QStringLiteral("/annees-academiques");

// The day as the ISO-8601 text of the date-time starts with.
std::string jourIso(const QDateTime& date) {
    // The first ten characters are the day: 2025-09-01T08:30:00 gives 2025-09-01. The day is the
    // one the value holds in its own time zone, with no conversion to UTC.
    return date.toString(Qt::ISODate).left(10).toStdString();
}

// Both creer and modifier need the full record back: an answer lacking a required field throws,
// even though the request has been answered by then.
AnneeAcademique anneeRecue(const http::Response& reponse) {
    return AnneeAcademique::fromJson(reponse.data);
}

} // namespace

QCoro::Task<AnneeAcademique> AnneesAcademiquesDataSource::creer(QString libelle, QDateTime dateDebut,
                                                                QDateTime dateFin,
                                                                std::optional<QString> etablissementId) {
    json::Json corps = json::Json::object();
    corps["libelle"] = libelle.toStdString();
    corps["dateDebut"] = jourIso(dateDebut);
    corps["dateFin"] = jourIso(dateFin);
    if (etablissementId)
        corps["etablissementId"] = etablissementId->toStdString();
    const auto api = api_;
    auto requete = api->client().post(kChemin, std::move(corps));
    const http::Response reponse = co_await std::move(requete);
    co_return anneeRecue(reponse);
}

QCoro::Task<AnneeAcademique> AnneesAcademiquesDataSource::modifier(QString id, QString libelle,
                                                                   std::optional<QDateTime> dateDebut,
                                                                   std::optional<QDateTime> dateFin) {
    json::Json corps = json::Json::object();
    corps["libelle"] = libelle.toStdString();
    if (dateDebut)
        corps["dateDebut"] = jourIso(*dateDebut);
    // The dates are tested separately, so changing the end alone sends "libelle" and "dateFin"
    // without "dateDebut".
    if (dateFin)
        corps["dateFin"] = jourIso(*dateFin);
    const auto api = api_;
    auto requete = api->client().put(kChemin + QLatin1Char('/') + http::pathSegment(id), std::move(corps));
    const http::Response reponse = co_await std::move(requete);
    co_return anneeRecue(reponse);
}

QCoro::Task<> AnneesAcademiquesDataSource::supprimer(QString id) {
    const auto api = api_;
    auto requete = api->client().del(kChemin + QLatin1Char('/') + http::pathSegment(id));
    // The answer is awaited even though it is dropped, so that an HTTP error still reaches the
    // caller.
    co_await std::move(requete);
}

const state::Provider<std::shared_ptr<AnneesAcademiquesDataSource>>
    anneesAcademiquesDataSourceProvider([](state::Ref& ref) {
        return std::make_shared<AnneesAcademiquesDataSource>(ref.watch(apiClientProvider));
    });

namespace {

// The error's own message exists only for errors that skipped the error interceptor.
const FailureTable anneesFailures{
    {
        {onAnyHttpError(), FailureKind::Server, Wording::ErrorMessage, QStringLiteral("Erreur reseau")},
        {onOtherError(), FailureKind::Unknown, Wording::Description, QStringLiteral("Erreur inconnue")},
    },
    QStringLiteral("Échec du chargement des années académiques"),
};

QCoro::Task<Result<std::vector<AnneeAcademique>>> listerAnnees(state::Ref& ref) {
    // Keeps the data source alive in this frame until its listing has ended.
    const auto source = ref.watch(anneesAcademiquesDataSourceProvider);
    auto liste = remoteCall(anneesFailures, source->lister());
    co_return co_await std::move(liste);
}

} // namespace

const state::FutureProvider<Result<std::vector<AnneeAcademique>>>
    anneesAcademiquesListeProvider(listerAnnees);

} // namespace korvane
