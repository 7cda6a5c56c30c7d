/*
 * Turns the service's answers into certificate records and builds the body of an issue request.
 * Each reader first requires an object, under the label passed to json::object, then takes its
 * keys one by one, with a fallback where the record needs a value. Nothing is kept between calls.
 */
#include "features/certificats/data/models/certificat_mapper.h"

#include "core/utils/record_id.h"
#include "framework/json/json_reading.h"

namespace korvane {

namespace {

using Json = nlohmann::ordered_json;

} // namespace

// More lenient than the readers around it: a null pointer, a JSON null or an array gives {} and
// does not throw.
Json CertificatMapper::_asMap(const Json* value) {
    if (value && value->is_object())
        return *value;
    return Json::object();
}

Certificat CertificatMapper::fromJson(const Json& source) {
    const Json& json = json::object(source, "Certificat");
    Certificat c;
    c.id = json::textOr(json, "id");
    c.numero = json::textOr(json, "numero");
    c.type = json::textOr(json, "type");
    // A certificate that comes without a status is taken as issued.
    c.statut = json::optionalText(json, "statut").value_or(QStringLiteral("emis"));
    c.eleveId = json::optionalText(json, "eleveId");
    c.etablissementId = json::optionalText(json, "etablissementId");
    c.dateEmission = json::optionalText(json, "dateEmission");
    c.dateRevocation = json::optionalText(json, "dateRevocation");
    c.motifRevocation = json::optionalText(json, "motifRevocation");
    c.donneesFigees = _asMap(json::optionalKey(json, "donneesFigees"));
    return c;
}

VerificationCertificat CertificatMapper::verifFromJson(const Json& source) {
    const Json& json = json::object(source, "Vérification");
    VerificationCertificat v;
    // Without "valide" the verdict is false, so an answer must state validity to count as valid.
    // The body of a 404 is read here too.
    v.valide = json::optionalBool(json, "valide").value_or(false);
    v.numero = json::optionalText(json, "numero");
    v.type = json::optionalText(json, "type");
    v.statut = json::optionalText(json, "statut");
    v.dateEmission = json::optionalText(json, "dateEmission");
    v.motifRevocation = json::optionalText(json, "motifRevocation");
    v.message = json::optionalText(json, "message");
    v.donneesFigees = _asMap(json::optionalKey(json, "donneesFigees"));
    return v;
}

certificats::EleveLeger CertificatMapper::eleveFromJson(const Json& source) {
    const Json& json = json::object(source, "Élève");
    certificats::EleveLeger e;
    e.id = json::textOr(json, "id");
    e.nom = json::textOr(json, "nom");
    e.prenoms = json::textOr(json, "prenoms");
    e.matricule = json::optionalText(json, "matricule");
    return e;
}

certificats::EtablissementLeger CertificatMapper::etabFromJson(const Json& source) {
    const Json& json = json::object(source, "Établissement");
    certificats::EtablissementLeger e;
    e.id = json::textOr(json, "id");
    // The id replaces a missing name and so has to be read first: {"id":"e1"} gives "e1" for both.
    e.nom = json::optionalText(json, "nom").value_or(e.id);
    return e;
}

nlohmann::ordered_json CreateCertificatPayload::toJson() const {
    nlohmann::ordered_json corps = nlohmann::ordered_json::object();
    // toStdString yields UTF-8, the encoding the JSON library expects in its strings.
    corps["id"] = RecordId::nouveau(QStringLiteral("cert_")).toStdString();
    corps["type"] = type.toStdString();
    corps["eleveId"] = eleveId.toStdString();
    corps["etablissementId"] = etablissementId.toStdString();
    return corps;
}

} // namespace korvane
