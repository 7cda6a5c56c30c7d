/*
 * Builds the French label that names a refused change of a student or a parent. For a student, the
 * keys present in the payload choose the wording: record, class, status, or the plain student
 * label when none applies. Names come from the change or from the store behind the connection, and
 * a name that comes back empty is left out of the sentence.
 */
#include "features/eleves/data/repositories/eleve_refusal_descriptions.h"

#include "core/database/tables/classes_table.h"
#include "core/database/tables/eleves_tables.h"

namespace korvane {

namespace {

// What the change carries of its student: its before, the payload's fields over it (a refused
// edit names the student as the author typed it).
nlohmann::ordered_json champsPortes(const RefusedChange& change) {
    // A copy, so laying the payload over it leaves the change untouched; without a usable before
    // it starts as an empty object.
    nlohmann::ordered_json champs =
        change.before && change.before->is_object() ? *change.before : nlohmann::ordered_json::object();
    if (change.payload.is_object())
        for (const char* cle : {"nom", "prenoms", "matricule"})
            if (!payloadText(change, cle).isEmpty())
                champs[cle] = change.payload[cle];
    return champs;
}

// A class the store does not hold gives an empty string, and the callers then drop the class from
// the label.
QString nomClasse(sql::Connection& c, const QString& classeId) {
    const auto classe = c.selectSingle<ClassesTable>(sql::eq(QStringLiteral("id"), classeId));
    return classe ? classe->nom() : QString();
}

} // namespace

QString decrireEleveRefuse(sql::Connection& c, const RefusedChange& change) {
    QString nom = studentNamed(c, change.entityId, champsPortes(change));
    // A full record, as EleveDto::toJson writes it, also contains "classeId" and "statut". Testing
    // "nom" first keeps such an edit from being named an assignment or a status change.
    const bool fiche = change.payload.is_object() && change.payload.contains("nom");
    // A change of the class alone is an assignment, or the student taken out of a class.
    if (!fiche && change.payload.is_object() && change.payload.contains("classeId")) {
        const QString eleve =
            nom.isEmpty() ? QStringLiteral("d'un élève") : QStringLiteral("de l'élève ") + nom;
        const QString classeId = payloadText(change, "classeId");
        // The key is present but its text is empty: the student is leaving a class, not joining
        // one.
        if (classeId.isEmpty()) {
            // The class left is the one held before.
            const QString quittee = nomClasse(c, changeText(change, "classeId"));
            return QStringLiteral("Retrait de classe ") + eleve +
                   (quittee.isEmpty() ? QString() : QStringLiteral(" (classe ") + quittee + QLatin1Char(')'));
        }
        const QString classe = nomClasse(c, classeId);
        return QStringLiteral("Affectation ") + eleve +
               (classe.isEmpty() ? QString() : QStringLiteral(" à la classe ") + classe);
    }
    if (!fiche && change.payload.is_object() && change.payload.contains("statut"))
        return QStringLiteral("Statut de l'élève") + (nom.isEmpty() ? QString() : QLatin1Char(' ') + nom);
    return QStringLiteral("Élève") + (nom.isEmpty() ? QString() : QLatin1Char(' ') + nom);
}

QString decrireParentRefuse(sql::Connection& c, const RefusedChange& change) {
    // Trimming removes the joining space when one part is missing, and leaves an empty string when
    // both are, which triggers the store lookup below.
    QString nom =
        (changeText(change, "prenoms") + QLatin1Char(' ') + changeText(change, "nom").toUpper()).trimmed();
    if (nom.isEmpty())
        if (const auto parent = c.selectSingle<ParentsTable>(sql::eq(QStringLiteral("id"), change.entityId)))
            nom = parent->prenoms() + QLatin1Char(' ') + parent->nom().toUpper();
    const QString eleve = studentNamed(c, changeText(change, "eleveId"));
    return QStringLiteral("Parent") + (nom.isEmpty() ? QString() : QLatin1Char(' ') + nom) +
           (eleve.isEmpty() ? QString() : QStringLiteral(" de l'élève ") + eleve);
}

} // namespace korvane
