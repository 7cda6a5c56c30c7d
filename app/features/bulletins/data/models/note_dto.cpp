/*
 * Converts a grade between JSON and its transfer object, for service answers as well as for the
 * queue entry's payload. What toJson writes must therefore stay readable by fromJson, or entries
 * already queued could no longer be decoded.
 */
#include "features/bulletins/data/models/note_dto.h"

#include "framework/json/json_reading.h"

namespace korvane {

using json::Json;

namespace {

Json texteNote(const QString& value) {
    return value.toStdString();
}

} // namespace

NoteDto NoteDto::fromJson(const Json& object) {
    json::object(object, "note");
    NoteDto n;
    n.id = json::requiredText(object, "id");
    n.eleveId = json::requiredText(object, "eleveId");
    n.matiereClasseId = json::requiredText(object, "matiereClasseId");
    n.periodeId = json::requiredText(object, "periodeId");
    // Required even when absent is true, so an absent pupil's grade has to carry a number too.
    n.valeur = json::requiredReal(object, "valeur");
    n.dateAttribution = json::requiredPreciseDateTime(object, "dateAttribution");
    n.encodeePar = json::requiredText(object, "encodeePar");
    n.observation = json::optionalText(object, "observation");
    n.absent = json::optionalBool(object, "absent").value_or(false);
    return n;
}

Json NoteDto::toJson() const {
    Json out = Json::object();
    out["id"] = texteNote(id);
    out["eleveId"] = texteNote(eleveId);
    out["matiereClasseId"] = texteNote(matiereClasseId);
    out["periodeId"] = texteNote(periodeId);
    out["valeur"] = valeur;
    // Written by the counterpart of requiredPreciseDateTime, not as a plain QDateTime, so the
    // precise value goes out whole.
    out["dateAttribution"] = json::preciseDateTimeValue(dateAttribution);
    out["encodeePar"] = texteNote(encodeePar);
    out["observation"] = json::textValue(observation);
    out["absent"] = absent;
    return out;
}

} // namespace korvane
