#include "features/eleves/data/repositories/eleve_refusal_descriptions.h"

#include "core/database/tables/classes_table.h"
#include "core/database/tables/eleves_tables.h"

namespace korvane {

namespace {

// "Awa DIALLO", as the change carries the name, else as the store has it.
QString nomDe(const RefusedChange& change, const QString& storeName) {
    const QString nom = payloadText(change, "nom");
    const QString prenoms = payloadText(change, "prenoms");
    if (nom.isEmpty() && prenoms.isEmpty())
        return storeName;
    return (prenoms + QLatin1Char(' ') + nom.toUpper()).trimmed();
}

} // namespace

QString decrireEleveRefuse(sql::Connection& c, const RefusedChange& change) {
    QString nom = nomDe(change, storedStudentName(c, change.entityId));
    if (nom.isEmpty())
        nom = change.entityId;
    const bool fiche = change.payload.is_object() && change.payload.contains("nom");
    // A change of the class alone is an assignment, or the student taken out of a class.
    if (!fiche && change.payload.is_object() && change.payload.contains("classeId")) {
        const QString classeId = payloadText(change, "classeId");
        if (classeId.isEmpty())
            return QStringLiteral("Retrait de classe de l'élève ") + nom;
        const auto classe = c.selectSingle<ClassesTable>(sql::eq(QStringLiteral("id"), classeId));
        return QStringLiteral("Affectation de l'élève ") + nom + QStringLiteral(" à la classe ") +
               (classe ? classe->nom() : classeId);
    }
    if (!fiche && change.payload.is_object() && change.payload.contains("statut"))
        return QStringLiteral("Statut de l'élève ") + nom;
    return QStringLiteral("Élève ") + nom;
}

QString decrireParentRefuse(sql::Connection& c, const RefusedChange& change) {
    QString nom = nomDe(change, QString());
    if (nom.isEmpty())
        if (const auto parent = c.selectSingle<ParentsTable>(sql::eq(QStringLiteral("id"), change.entityId)))
            nom = parent->prenoms() + QLatin1Char(' ') + parent->nom().toUpper();
    const QString eleve = storedStudentName(c, payloadText(change, "eleveId"));
    return QStringLiteral("Parent ") + (nom.isEmpty() ? change.entityId : nom) +
           (eleve.isEmpty() ? QString() : QStringLiteral(" de l'élève ") + eleve);
}

} // namespace korvane
