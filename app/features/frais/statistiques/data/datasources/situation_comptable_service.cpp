/*
 * Requests the accounting situation of one year and turns the answer into a SituationComptable.
 */
#include "features/frais/statistiques/data/datasources/situation_comptable_service.h"

namespace korvane {

namespace {

// Kept out of the coroutine: the compiler mishandles string literals inside one.
http::RequestParams parametres(const QString& anneeAcademique) {
    return {.query = {{QStringLiteral("anneeAcademique"), anneeAcademique}}};
}

QString chemin() {
    return QStringLiteral("/frais/situation-comptable");
}

SituationComptable lire(const http::Response& reponse) {
    // An empty JSON string counts as no body too, so both cases give the same "réponse vide"
    // error.
    if (!reponse.hasBody() || (reponse.data.is_string() && reponse.data.get<std::string>().empty()))
        throw json::JsonShapeError(QStringLiteral("Situation comptable : réponse vide"));
    return SituationComptable::fromJson(reponse.data);
}

} // namespace

QCoro::Task<SituationComptable> chargerSituationComptable(std::shared_ptr<ApiClient> api,
                                                          QString anneeAcademique) {
    // `api` is held by value in the coroutine, so the client outlives the wait even if the caller
    // drops its own pointer.
    auto requete = api->client().get(chemin(), parametres(anneeAcademique));
    const http::Response reponse = co_await std::move(requete);
    co_return lire(reponse);
}

} // namespace korvane
