#include "features/annees_academiques/data/annees_academiques_data.h"

#include "core/core_providers.h"
#include "core/network/api_client.h"
#include "core/network/remote_call.h"
#include "framework/json/json_reading.h"

namespace korvane {

AnneeAcademique AnneeAcademique::fromJson(const json::Json& json) {
    json::object(json, "Année académique");
    AnneeAcademique annee;
    annee.id = json::requiredText(json, "id");
    json::requiredText(json, "etablissementId");
    annee.libelle = json::requiredText(json, "libelle");
    annee.dateDebut = json::requiredDateTime(json, "dateDebut");
    annee.dateFin = json::requiredDateTime(json, "dateFin");
    return annee;
}

AnneesAcademiquesDataSource::AnneesAcademiquesDataSource(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)) {}

QCoro::Task<std::vector<AnneeAcademique>> AnneesAcademiquesDataSource::lister() {
    const auto api = api_;
    auto requete = api->client().get(QStringLiteral("/annees-academiques"));
    const http::Response answer = co_await std::move(requete);
    if (answer.data.is_null())
        co_return std::vector<AnneeAcademique>();
    co_return json::mapObjects(answer.data, "Années académiques", AnneeAcademique::fromJson);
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
    const auto source = ref.watch(anneesAcademiquesDataSourceProvider);
    auto liste = remoteCall(anneesFailures, source->lister());
    co_return co_await std::move(liste);
}

} // namespace

const state::FutureProvider<Result<std::vector<AnneeAcademique>>>
    anneesAcademiquesListeProvider(listerAnnees);

} // namespace korvane
