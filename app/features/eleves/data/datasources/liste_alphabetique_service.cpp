/*
 * Fetches the alphabetical list with one GET, then hands the answer to a plain helper that checks
 * it and builds the entity.
 */
#include "features/eleves/data/datasources/liste_alphabetique_service.h"

namespace korvane {

namespace {

// Kept out of the coroutine: the compiler mishandles string literals inside one.
http::RequestParams parametres(const QString& anneeAcademique) {
    return {.query = {{QStringLiteral("anneeAcademique"), anneeAcademique}}};
}

ListeAlphabetique lire(const http::Response& reponse) {
    // A missing body and a body holding just the JSON string "" are both refused here, before
    // fromJson looks for any field.
    if (!reponse.hasBody() || (reponse.data.is_string() && reponse.data.get<std::string>().empty()))
        throw json::JsonShapeError(QStringLiteral("Liste alphabétique : réponse vide"));
    return ListeAlphabetique::fromJson(reponse.data);
}

QString chemin() {
    return QStringLiteral("/eleves/liste-alphabetique");
}

} // namespace

QCoro::Task<ListeAlphabetique> ListeAlphabetiqueService::charger(QString anneeAcademique) const {
    auto requete = api_->client().get(chemin(), parametres(anneeAcademique));
    const http::Response reponse = co_await std::move(requete);
    co_return lire(reponse);
}

} // namespace korvane
