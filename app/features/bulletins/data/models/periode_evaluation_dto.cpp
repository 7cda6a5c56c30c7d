/*
 * Converts an evaluation period between JSON and its transfer object. Type and status stay plain
 * text here: an unknown name is accepted at this stage and replaced later by the mappers'
 * decoders, whereas a missing type is refused at once.
 */
#include "features/bulletins/data/models/periode_evaluation_dto.h"

#include "framework/json/json_reading.h"

namespace korvane {

using json::Json;

namespace {

Json textePeriode(const QString& value) {
    return value.toStdString();
}

} // namespace

PeriodeEvaluationDto PeriodeEvaluationDto::fromJson(const Json& object) {
    json::object(object, "période");
    PeriodeEvaluationDto p;
    p.id = json::requiredText(object, "id");
    p.type = json::requiredText(object, "type");
    p.ordre = json::requiredInt64(object, "ordre", json::Fraction::RefuseAnyReal);
    p.libelle = json::requiredText(object, "libelle");
    p.dateDebut = json::requiredPreciseDateTime(object, "dateDebut");
    p.dateFin = json::requiredPreciseDateTime(object, "dateFin");
    p.anneeAcademique = json::requiredText(object, "anneeAcademique");
    p.etablissementId = json::requiredText(object, "etablissementId");
    // The default covers a status that is absent or null. Any other text, even an unknown one, is
    // kept as sent.
    p.statut = json::optionalText(object, "statut").value_or(QStringLiteral("ouverte"));
    return p;
}

Json PeriodeEvaluationDto::toJson() const {
    Json out = Json::object();
    out["id"] = textePeriode(id);
    out["type"] = textePeriode(type);
    // Written as an integer, which matches the refusal of reals in fromJson, so the output can be
    // read back.
    out["ordre"] = ordre;
    out["libelle"] = textePeriode(libelle);
    out["dateDebut"] = json::preciseDateTimeValue(dateDebut);
    out["dateFin"] = json::preciseDateTimeValue(dateFin);
    out["anneeAcademique"] = textePeriode(anneeAcademique);
    out["etablissementId"] = textePeriode(etablissementId);
    out["statut"] = textePeriode(statut);
    return out;
}

} // namespace korvane
