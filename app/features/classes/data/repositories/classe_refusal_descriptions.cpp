/*
 * Builds the label of a refused class change, taking the name from the change itself and, when
 * that gives none, from the stored row.
 */
#include "features/classes/data/repositories/classe_refusal_descriptions.h"

#include "core/database/tables/classes_table.h"

namespace korvane {

QString decrireClasseRefusee(sql::Connection& c, const RefusedChange& change) {
    QString nom = changeText(change, "nom");
    if (nom.isEmpty())
        if (const auto classe = c.selectSingle<ClassesTable>(sql::eq(QStringLiteral("id"), change.entityId)))
            nom = classe->nom();
    // An archive carries the flag alone.
    const bool archivage = !change.payload.contains("nom") && change.payload.contains("actif") &&
                           change.payload["actif"].is_boolean() && !change.payload["actif"].get<bool>();
    // A payload of "id" and "actif": false gives the archive label; one that also has "nom" stays
    // "Classe", even with "actif" false.
    const QString quoi = archivage ? QStringLiteral("Archivage de la classe") : QStringLiteral("Classe");
    return nom.isEmpty() ? quoi : quoi + QLatin1Char(' ') + nom;
}

} // namespace korvane
