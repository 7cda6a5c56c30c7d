#include "core/school_register/generation_echeances.h"

namespace korvane {

using Json = nlohmann::ordered_json;

RecordChange generationApresGrille(const QString& grilleId, const QString& recordKey, const QString& classeId) {
    Json corps = Json::object();
    corps["classeId"] = classeId.toStdString();
    return {.entityType = entiteEcheancier,
            .entityId = grilleId,
            .operation = QStringLiteral("create"),
            .payload = std::move(corps),
            .recordKey = recordKey};
}

RecordChange generationApresAffectation(const QString& eleveId, const QString& recordKey) {
    Json corps = Json::object();
    corps["eleveIds"] = Json::array({eleveId.toStdString()});
    return {.entityType = entiteEcheancier,
            .entityId = eleveId,
            .operation = QStringLiteral("create"),
            .payload = std::move(corps),
            .recordKey = recordKey};
}

QCoro::Task<> genererEcheances(std::shared_ptr<ApiClient> api, Json corps) {
    auto requete = api->client().post(QStringLiteral("/frais/echeanciers/generer"), std::move(corps));
    co_await std::move(requete);
}

} // namespace korvane
