#include "features/classes/data/repositories/classe_refusal_descriptions.h"

#include "core/database/tables/classes_table.h"

namespace korvane {

QString decrireClasseRefusee(sql::Connection& c, const RefusedChange& change) {
    QString nom = payloadText(change, "nom");
    if (nom.isEmpty())
        if (const auto classe = c.selectSingle<ClassesTable>(sql::eq(QStringLiteral("id"), change.entityId)))
            nom = classe->nom();
    return QStringLiteral("Classe ") + (nom.isEmpty() ? change.entityId : nom);
}

} // namespace korvane
