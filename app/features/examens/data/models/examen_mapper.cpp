/*
 * Turns the JSON answers about exams and their look-ups into entities. Each record reader first
 * obtains its object through json::object with a label, then reads the keys one by one, using a
 * fallback where the entity has no way to say "absent" and an optional where it has. Small helpers
 * hold the shared rules for integers, flags, lists and decimals. The readers are static and keep
 * no state, so they can be passed as plain functions to json::mapObjects.
 */
#include "features/examens/data/models/examen_mapper.h"

#include "framework/json/json_error.h"
#include "framework/json/json_reading.h"
#include "framework/text/decimal_text.h"

namespace korvane {

namespace {

using Json = nlohmann::ordered_json;

// Range-checked before conversion: 1e300 fails the read instead of wrapping.
std::optional<qint64> entierExamenMapper(const Json& json, const char* key) {
    return json::optionalInt64(json, key, json::Fraction::Drop);
}

// An absent flag reads as false, so a missing key cannot be told apart from an explicit false.
bool drapeau(const Json& json, const char* key) {
    return json::optionalBool(json, key).value_or(false);
}

} // namespace

// More lenient than the other readers: a null pointer or a value that is not an array gives an
// empty list instead of an error, so "classesIds": "6A" yields no class.
QStringList ExamenMapper::_stringList(const Json* value) {
    QStringList liste;
    if (!value || !value->is_array())
        return liste;
    liste.reserve(static_cast<qsizetype>(value->size()));
    for (const Json& element : *value)
        liste.append(json::textForm(element));
    return liste;
}

// Accepts a decimal sent either as a number or as text: 1.5 and "1.5" both give 1.5, while "1,5"
// throws an error naming the key and the text received.
std::optional<double> ExamenMapper::_toDouble(const Json& object, const char* key) {
    const Json* value = json::optionalKey(object, key);
    if (!value)
        return std::nullopt;
    if (value->is_number())
        return json::optionalReal(object, key);
    const QString forme = json::textForm(*value);
    const auto lu = text::readDecimal(forme, text::DecimalSeparator::PointOnly);
    if (!lu)
        throw json::JsonShapeError(
            QStringLiteral("Clé « %1 » : nombre attendu, reçu « %2 »").arg(QLatin1String(key), forme));
    return lu;
}

// The result may refer into the argument, so the answer must stay alive while the list is being
// read.
const Json& ExamenMapper::_asList(const Json& json) {
    return json::arrayOrItems(json);
}

Examen ExamenMapper::fromJson(const Json& source) {
    const Json& json = json::object(source, "Examen");
    Examen e;
    e.id = json::textOr(json, "id");
    e.libelle = json::textOr(json, "libelle");
    e.type = json::textOr(json, "type");
    // A missing status is taken as "planifie", so later code always has one to compare.
    e.statut = json::optionalText(json, "statut").value_or(QStringLiteral("planifie"));
    e.classesIds = _stringList(json::optionalKey(json, "classesIds"));
    e.matiereId = json::optionalText(json, "matiereId");
    e.periodeId = json::optionalText(json, "periodeId");
    e.dateExamen = json::optionalText(json, "dateExamen");
    e.heureDebut = json::optionalText(json, "heureDebut");
    e.heureFin = json::optionalText(json, "heureFin");
    e.sallesIds = _stringList(json::optionalKey(json, "sallesIds"));
    // Coefficient and maximum mark stay optional: no default is made up when the service sends
    // none.
    e.coefficient = _toDouble(json, "coefficient");
    e.noteMax = _toDouble(json, "noteMax");
    e.notesSaisies = drapeau(json, "notesSaisies");
    e.notesPubliees = drapeau(json, "notesPubliees");
    e.consignes = json::optionalText(json, "consignes");
    e.etablissementId = json::optionalText(json, "etablissementId");
    e.anneeAcademique = json::optionalText(json, "anneeAcademique");
    e.nbConvocations = entierExamenMapper(json, "nbConvocations").value_or(0);
    // An absent key leaves the list empty, but a present one must hold an array. An error in one
    // element fails the whole exam.
    if (const Json* surveillances = json::optionalKey(json, "surveillances"))
        e.surveillances = json::mapObjects(json::array(*surveillances, "Surveillances"), "Surveillances",
                                           surveillanceFromJson);
    return e;
}

Surveillance ExamenMapper::surveillanceFromJson(const Json& source) {
    const Json& json = json::object(source, "Surveillance");
    Surveillance s;
    s.id = json::textOr(json, "id");
    s.enseignantId = json::textOr(json, "enseignantId");
    s.salleId = json::optionalText(json, "salleId");
    s.estPrincipal = drapeau(json, "estPrincipal");
    s.present = drapeau(json, "present");
    return s;
}

ConvocationExamen ExamenMapper::convocationFromJson(const Json& source) {
    const Json& json = json::object(source, "Convocation");
    ConvocationExamen c;
    c.id = json::textOr(json, "id");
    c.nomComplet = json::textOr(json, "nomComplet");
    c.matricule = json::optionalText(json, "matricule");
    c.classe = json::optionalText(json, "classe");
    c.salle = json::optionalText(json, "salle");
    // The seat stays optional so that "no seat assigned" is not confused with seat 0.
    c.numeroPlace = entierExamenMapper(json, "numeroPlace");
    c.statut = json::optionalText(json, "statut").value_or(QStringLiteral("convoque"));
    return c;
}

examens::EtablissementLeger ExamenMapper::etabFromJson(const Json& source) {
    const Json& json = json::object(source, "Établissement");
    examens::EtablissementLeger e;
    e.id = json::textOr(json, "id");
    // The id stands in for a missing name, which leaves something to show; the id must therefore
    // be read first.
    e.nom = json::optionalText(json, "nom").value_or(e.id);
    return e;
}

// The values are matched to the members by position. Several share a type, so a reordering of the
// struct could still compile and put a value in the wrong member. The same holds for the subject
// and period readers below.
examens::ClasseLegere ExamenMapper::classeFromJson(const Json& source) {
    const Json& json = json::object(source, "Classe");
    return {json::textOr(json, "id"), json::textOr(json, "nom"), json::optionalText(json, "etablissementId"),
            json::optionalText(json, "anneeAcademique")};
}

examens::MatiereLegere ExamenMapper::matiereFromJson(const Json& source) {
    const Json& json = json::object(source, "Matière");
    return {json::textOr(json, "id"), json::textOr(json, "libelle"), json::optionalText(json, "etablissementId")};
}

examens::PeriodeLegere ExamenMapper::periodeFromJson(const Json& source) {
    const Json& json = json::object(source, "Période");
    return {json::textOr(json, "id"), json::textOr(json, "libelle"), json::optionalText(json, "etablissementId"),
            json::optionalText(json, "anneeAcademique"), json::optionalText(json, "statut")};
}

examens::SalleLegere ExamenMapper::salleFromJson(const Json& source) {
    const Json& json = json::object(source, "Salle");
    examens::SalleLegere s;
    s.id = json::textOr(json, "id");
    // The code replaces a missing label. It is read even when the label is present, because the
    // argument of value_or is evaluated before the call.
    s.libelle = json::optionalText(json, "libelle").value_or(json::textOr(json, "code"));
    s.etablissementId = json::optionalText(json, "etablissementId");
    s.capacite = entierExamenMapper(json, "capacite");
    return s;
}

// The null check comes before json::object because an answer without a body is valid here, unlike
// in the other readers.
ConvocationRun ExamenMapper::convocationRunFromJson(const Json& json) {
    ConvocationRun run;
    if (json.is_null())
        return run;
    const Json& objet = json::object(json, "Convocations");
    run.generees = entierExamenMapper(objet, "generees").value_or(0);
    // Uses the count read just above, so the order matters: {"generees": 30} gives a total of 30
    // and 0 without a seat, while {"generees": 5, "total": 30} keeps 30.
    run.total = entierExamenMapper(objet, "total").value_or(run.generees);
    run.sansPlace = entierExamenMapper(objet, "sansPlace").value_or(0);
    return run;
}

} // namespace korvane
