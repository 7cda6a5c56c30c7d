/*
 * Builds the queued changes that ask for instalments to be generated, and posts that request. Both
 * builders go through one helper and differ only in their payload, which is the very body
 * genererEcheances sends.
 */
#include "core/school_register/generation_echeances.h"

namespace korvane {

using Json = nlohmann::ordered_json;

namespace {

RecordChange generation(const QString& entityId, const QString& recordKey, Json corps) {
    return {.entityType = entiteEcheancier,
            .entityId = entityId,
            .operation = QStringLiteral("create"),
            .payload = std::move(corps),
            .recordKey = recordKey};
}

} // namespace

RecordChange generationApresGrille(const QString& grilleId, const QString& recordKey, const QString& classeId) {
    return generation(grilleId, recordKey, Json{{"classeId", classeId.toStdString()}});
}

RecordChange generationApresAffectation(const QString& eleveId, const QString& recordKey) {
    // Json::array keeps a single id a list: student "e1" gives {"eleveIds": ["e1"]}.
    return generation(eleveId, recordKey, Json{{"eleveIds", Json::array({eleveId.toStdString()})}});
}

QCoro::Task<> genererEcheances(std::shared_ptr<ApiClient> api, Json corps) {
    auto requete = api->client().post(QStringLiteral("/frais/echeanciers/generer"), std::move(corps));
    // The response is dropped; only an exception tells the caller of a failure.
    co_await std::move(requete);
}

} // namespace korvane
