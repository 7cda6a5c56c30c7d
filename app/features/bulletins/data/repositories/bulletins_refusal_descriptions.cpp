/*
 * Builds the short French label of a refused grade, subject or period from the fields of the
 * refused change, completed by rows of the local store. A detail that cannot be found is left out,
 * so each label keeps at least its leading word, such as "Note".
 */
#include "features/bulletins/data/repositories/bulletins_refusal_descriptions.h"

#include "core/database/tables/notes_tables.h"

#include <QStringList>

namespace korvane {

namespace {

QString libelleMatiere(sql::Connection& c, const QString& matiereId) {
    if (matiereId.isEmpty())
        return {};
    const auto matiere = c.selectSingle<MatieresTable>(sql::eq(QStringLiteral("id"), matiereId));
    return matiere ? matiere->libelle() : QString();
}

QString libellePeriode(sql::Connection& c, const QString& periodeId) {
    if (periodeId.isEmpty())
        return {};
    const auto periode = c.selectSingle<PeriodesEvaluationTable>(sql::eq(QStringLiteral("id"), periodeId));
    return periode ? periode->libelle() : QString();
}

} // namespace

QString decrireNoteRefusee(sql::Connection& c, const RefusedChange& change) {
    QStringList parts{QStringLiteral("Note")};
    // The name joins the first part instead of being a part of its own, so no dash precedes it:
    // "Note de X — Algèbre — Trimestre 1".
    const QString eleve = storedStudentName(c, changeText(change, "eleveId"));
    if (!eleve.isEmpty())
        parts.front() += QStringLiteral(" de ") + eleve;
    const QString affectationId = changeText(change, "matiereClasseId");
    // The change names a class subject, not a subject, hence two lookups; if either row is
    // missing, the label goes on without the subject.
    if (!affectationId.isEmpty())
        if (const auto affectation =
                c.selectSingle<MatieresClassesTable>(sql::eq(QStringLiteral("id"), affectationId)))
            if (const QString matiere = libelleMatiere(c, affectation->matiereId()); !matiere.isEmpty())
                parts << matiere;
    if (const QString periode = libellePeriode(c, changeText(change, "periodeId")); !periode.isEmpty())
        parts << periode;
    return parts.join(QStringLiteral(" — "));
}

QString decrireMatiereRefusee(sql::Connection& c, const RefusedChange& change) {
    QString libelle = changeText(change, "libelle");
    QString code = changeText(change, "code");
    // Without a label in the change, label and code both come from the stored row, replacing even
    // a code the change carried, so the two always match.
    if (libelle.isEmpty())
        if (const auto matiere =
                c.selectSingle<MatieresTable>(sql::eq(QStringLiteral("id"), change.entityId))) {
            libelle = matiere->libelle();
            code = matiere->code();
        }
    if (libelle.isEmpty())
        return QStringLiteral("Matière");
    return QStringLiteral("Matière ") + libelle +
           (code.isEmpty() ? QString() : QStringLiteral(" (") + code + ')');
}

QString decrirePeriodeRefusee(sql::Connection& c, const RefusedChange& change) {
    QString libelle = changeText(change, "libelle");
    QString annee = changeText(change, "anneeAcademique");
    if (libelle.isEmpty())
        if (const auto periode =
                c.selectSingle<PeriodesEvaluationTable>(sql::eq(QStringLiteral("id"), change.entityId))) {
            libelle = periode->libelle();
            annee = periode->anneeAcademique();
        }
    if (libelle.isEmpty())
        return QStringLiteral("Période");
    // With label "Trimestre 1" and year "2024-2025" this gives "Période Trimestre 1 2024-2025"; an
    // empty year adds no trailing space.
    return QStringLiteral("Période ") + libelle + (annee.isEmpty() ? QString() : QStringLiteral(" ") + annee);
}

} // namespace korvane
