#include "features/examens/data/models/examen_mapper.h"

#include "framework/json/json_error.h"
#include "framework/json/json_reading.h"
#include "framework/text/decimal_text.h"

namespace korvane {

namespace {

using Json = nlohmann::ordered_json;

QString texte(const Json& json, const char* key) {
    return json::optionalText(json, key).value_or(QString());
}

// Range-checked before conversion: 1e300 fails the read instead of wrapping.
std::optional<qint64> entier(const Json& json, const char* key) {
    return json::optionalInt64(json, key, json::Fraction::Drop);
}

bool drapeau(const Json& json, const char* key) {
    return json::optionalBool(json, key).value_or(false);
}

} // namespace

QStringList ExamenMapper::_stringList(const Json* value) {
    QStringList liste;
    if (!value || !value->is_array())
        return liste;
    liste.reserve(static_cast<qsizetype>(value->size()));
    for (const Json& element : *value)
        liste.append(json::textForm(element));
    return liste;
}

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

const Json& ExamenMapper::_asList(const Json& json) {
    return json::arrayOrItems(json);
}

Examen ExamenMapper::fromJson(const Json& source) {
    const Json& json = json::object(source, "Examen");
    Examen e;
    e.id = texte(json, "id");
    e.libelle = texte(json, "libelle");
    e.type = texte(json, "type");
    e.statut = json::optionalText(json, "statut").value_or(QStringLiteral("planifie"));
    e.classesIds = _stringList(json::optionalKey(json, "classesIds"));
    e.matiereId = json::optionalText(json, "matiereId");
    e.periodeId = json::optionalText(json, "periodeId");
    e.dateExamen = json::optionalText(json, "dateExamen");
    e.heureDebut = json::optionalText(json, "heureDebut");
    e.heureFin = json::optionalText(json, "heureFin");
    e.sallesIds = _stringList(json::optionalKey(json, "sallesIds"));
    e.coefficient = _toDouble(json, "coefficient");
    e.noteMax = _toDouble(json, "noteMax");
    e.notesSaisies = drapeau(json, "notesSaisies");
    e.notesPubliees = drapeau(json, "notesPubliees");
    e.consignes = json::optionalText(json, "consignes");
    e.etablissementId = json::optionalText(json, "etablissementId");
    e.anneeAcademique = json::optionalText(json, "anneeAcademique");
    e.nbConvocations = entier(json, "nbConvocations").value_or(0);
    if (const Json* surveillances = json::optionalKey(json, "surveillances"))
        e.surveillances = json::mapObjects(json::array(*surveillances, "Surveillances"), "Surveillances",
                                           surveillanceFromJson);
    return e;
}

Surveillance ExamenMapper::surveillanceFromJson(const Json& source) {
    const Json& json = json::object(source, "Surveillance");
    Surveillance s;
    s.id = texte(json, "id");
    s.enseignantId = texte(json, "enseignantId");
    s.salleId = json::optionalText(json, "salleId");
    s.estPrincipal = drapeau(json, "estPrincipal");
    s.present = drapeau(json, "present");
    return s;
}

ConvocationExamen ExamenMapper::convocationFromJson(const Json& source) {
    const Json& json = json::object(source, "Convocation");
    ConvocationExamen c;
    c.id = texte(json, "id");
    c.nomComplet = texte(json, "nomComplet");
    c.matricule = json::optionalText(json, "matricule");
    c.classe = json::optionalText(json, "classe");
    c.salle = json::optionalText(json, "salle");
    c.numeroPlace = entier(json, "numeroPlace");
    c.statut = json::optionalText(json, "statut").value_or(QStringLiteral("convoque"));
    return c;
}

examens::EtablissementLeger ExamenMapper::etabFromJson(const Json& source) {
    const Json& json = json::object(source, "Établissement");
    examens::EtablissementLeger e;
    e.id = texte(json, "id");
    e.nom = json::optionalText(json, "nom").value_or(e.id);
    return e;
}

examens::ClasseLegere ExamenMapper::classeFromJson(const Json& source) {
    const Json& json = json::object(source, "Classe");
    return {texte(json, "id"), texte(json, "nom"), json::optionalText(json, "etablissementId"),
            json::optionalText(json, "anneeAcademique")};
}

examens::MatiereLegere ExamenMapper::matiereFromJson(const Json& source) {
    const Json& json = json::object(source, "Matière");
    return {texte(json, "id"), texte(json, "libelle"), json::optionalText(json, "etablissementId")};
}

examens::PeriodeLegere ExamenMapper::periodeFromJson(const Json& source) {
    const Json& json = json::object(source, "Période");
    return {texte(json, "id"), texte(json, "libelle"), json::optionalText(json, "etablissementId"),
            json::optionalText(json, "anneeAcademique"), json::optionalText(json, "statut")};
}

examens::SalleLegere ExamenMapper::salleFromJson(const Json& source) {
    const Json& json = json::object(source, "Salle");
    examens::SalleLegere s;
    s.id = texte(json, "id");
    s.libelle = json::optionalText(json, "libelle").value_or(texte(json, "code"));
    s.etablissementId = json::optionalText(json, "etablissementId");
    s.capacite = entier(json, "capacite");
    return s;
}

ConvocationRun ExamenMapper::convocationRunFromJson(const Json& json) {
    ConvocationRun run;
    if (json.is_null())
        return run;
    const Json& objet = json::object(json, "Convocations");
    run.generees = entier(objet, "generees").value_or(0);
    run.total = entier(objet, "total").value_or(run.generees);
    run.sansPlace = entier(objet, "sansPlace").value_or(0);
    return run;
}

} // namespace korvane
