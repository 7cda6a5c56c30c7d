#include "features/utilisateurs/data/models/user_payloads.h"

namespace korvane {

namespace {

std::string utf8(const QString& s) {
    return s.toStdString();
}

} // namespace

nlohmann::ordered_json CreateUserPayload::toJson() const {
    nlohmann::ordered_json j = {
        {"email", utf8(email)}, {"nom", utf8(nom)}, {"prenom", utf8(prenom)}, {"role", utf8(role)}};
    if (!telephone.isEmpty())
        j["telephone"] = utf8(telephone);
    if (etablissementId && !etablissementId->isEmpty())
        j["etablissementId"] = utf8(*etablissementId);
    return j;
}

nlohmann::ordered_json UpdateUserPayload::toJson() const {
    return {{"nom", utf8(nom)},
            {"prenom", utf8(prenom)},
            {"telephone", utf8(telephone)},
            {"role", utf8(role)},
            {"actif", actif}};
}

} // namespace korvane
