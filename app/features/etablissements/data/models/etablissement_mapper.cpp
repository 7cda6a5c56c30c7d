#include "features/etablissements/data/models/etablissement_mapper.h"

#include "framework/json/json_error.h"

#include <string>

namespace korvane {

namespace {

using Json = nlohmann::ordered_json;

std::optional<QString> texteOuNul(const Json& json, const char* cle) {
    const auto it = json.find(cle);
    if (it == json.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw json::JsonShapeError(QStringLiteral("Clé « %1 » : texte attendu").arg(QLatin1String(cle)));
    return QString::fromStdString(it->get<std::string>());
}

QString texte(const Json& json, const char* cle) { return texteOuNul(json, cle).value_or(QString()); }

} // namespace

Etablissement EtablissementMapper::fromJson(const Json& json) {
    if (!json.is_object())
        throw json::JsonShapeError(QStringLiteral("Établissement : objet JSON attendu"));
    Etablissement e;
    e.id = texte(json, "id");
    e.nom = texte(json, "nom");
    e.code = texte(json, "code");
    e.region = texte(json, "region");
    e.adresse = texteOuNul(json, "adresse");
    e.telephone = texteOuNul(json, "telephone");
    e.email = texteOuNul(json, "email");
    e.departement = texteOuNul(json, "departement");
    e.commune = texteOuNul(json, "commune");
    e.directeur = texteOuNul(json, "directeur");
    e.sousTitre = texteOuNul(json, "sousTitre");
    e.siteWeb = texteOuNul(json, "siteWeb");
    e.numeroEmployeur = texteOuNul(json, "numeroEmployeur");
    e.tutelles = texteOuNul(json, "tutelles");
    e.devise = texteOuNul(json, "devise");
    e.releveTutelles = texteOuNul(json, "releveTutelles");
    e.releveEcole = texteOuNul(json, "releveEcole");
    e.releveSignataire = texteOuNul(json, "releveSignataire");
    texteOuNul(json, "logoUrl");
    return e;
}

} // namespace korvane
