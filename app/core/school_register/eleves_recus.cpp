/*
 * Stores students received from the web service, with their parents and links, one by one so that
 * a refused student does not undo the others. The list function handles skipping, transactions and
 * refusals, and leaves the writing of each student to writeServiceStudent.
 */
#include "core/school_register/eleves_recus.h"

#include "core/school_register/eleve_mappers.h"
#include "core/school_register/etablissement_provisoire.h"

#include <QSet>

namespace korvane {

// Parents and student are written before the links that name them. Clearing the old links first
// drops those the service no longer lists; the parents' own rows stay. It opens no transaction, so
// the caller must provide one to make the steps succeed or fail together.
void writeServiceStudent(const ElevesDao& dao, sql::Connection& c, const EleveDto& eleve) {
    for (const ParentDto& parent : eleve.parents)
        dao.upsertParent(c, ParentDtoMapper::toCompanion(parent));
    dao.upsert(c, EleveDtoMapper::toCompanion(eleve));
    dao.deleteLiensOfEleve(c, eleve.id);
    for (const ParentDto& parent : eleve.parents) {
        ParentsElevesTableCompanion lien;
        lien.parentId = parent.id;
        lien.eleveId = eleve.id;
        lien.lien = parent.lien;
        lien.estPrincipal = parent.estPrincipal;
        dao.upsertLien(c, lien);
    }
}

std::vector<std::pair<QString, QString>> writeServiceStudents(const ElevesDao& dao, sql::Connection& c,
                                                              const std::vector<EleveDto>& eleves,
                                                              const SyncQueueDao::KeepLocal& keep) {
    std::vector<std::pair<QString, QString>> refuses;
    QSet<QString> etablissements;
    for (const EleveDto& eleve : eleves) {
        // `keep` may be empty, and then no student is skipped. It runs outside the try, so an
        // exception from it ends the whole call.
        if (keep && keep(c, SyncQueueDao::recordKey(QStringLiteral("eleve"), eleve.id)))
            continue;
        try {
            c.transaction([&](sql::Connection& inner) {
                if (!etablissements.contains(eleve.etablissementId))
                    inner.upsert(etablissementProvisoire(eleve.etablissementId));
                writeServiceStudent(dao, inner, eleve);
            });
            // Recorded only once the transaction has succeeded. If student A is refused, its
            // establishment's placeholder row is rolled back too, and student B of the same
            // establishment must write it again.
            etablissements.insert(eleve.etablissementId);
        } catch (const sql::SqlException& e) {
            // Only database errors are turned into refusals; any other exception leaves the
            // function and stops the remaining students.
            refuses.emplace_back(eleve.id, QString::fromUtf8(e.what()));
        }
    }
    return refuses;
}

} // namespace korvane
