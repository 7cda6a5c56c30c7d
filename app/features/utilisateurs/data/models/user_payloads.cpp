/*
 * Builds the JSON bodies for creating and updating an account, with keys in the order written,
 * since ordered_json keeps insertion order.
 */
#include "features/utilisateurs/data/models/user_payloads.h"

namespace korvane {

namespace {

std::string utf8Compte(const QString& s) {
    return s.toStdString();
}

} // namespace

nlohmann::ordered_json CreateUserPayload::toJson() const {
    nlohmann::ordered_json j = {
        {"email", utf8Compte(email)}, {"nom", utf8Compte(nom)}, {"prenom", utf8Compte(prenom)}, {"role", utf8Compte(role)}};
    if (!telephone.isEmpty())
        j["telephone"] = utf8Compte(telephone);
    if (etablissementId && !etablissementId->isEmpty())
        j["etablissementId"] = utf8Compte(*etablissementId);
    return j;
}

// Unlike creation, an empty telephone is sent as "", so a number cleared in the form reaches the
// service.
nlohmann::ordered_json UpdateUserPayload::toJson() const {
    return {{"nom", utf8Compte(nom)},
            {"prenom", utf8Compte(prenom)},
            {"telephone", utf8Compte(telephone)},
            {"role", utf8Compte(role)},
            {"actif", actif}};
}

} // namespace korvane
