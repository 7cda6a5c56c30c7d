#pragma once

#include "core/database/store_file.h"
#include "core/database/tables/classes_table.h"
#include "core/database/tables/eleves_tables.h"
#include "core/database/tables/grilles_tables.h"
#include "core/database/tables/notes_tables.h"
#include "core/database/tables/paiements_tables.h"
#include "core/database/tables/read_verdicts_table.h"
#include "core/database/tables/sync_metadata_table.h"
#include "core/database/tables/sync_queue_table.h"
#include "core/database/tables/users_tables.h"
#include "framework/sql/database.h"

#include <QString>

#include <functional>
#include <vector>

namespace korvane {

// The application's one local database: "korvane.sqlite" in the user's documents folder, its
// 18 tables at schema version 5, and beside them the service's read verdicts per account
// (read_verdicts) and the author of each queued change. Building it touches no file; the first
// statement opens (and creates or upgrades) the file on the database's worker. A file of a later
// version is left as it is: every statement then fails (SqlException::Kind::LaterVersion).
class AppDatabase : public sql::Database {
public:
    static constexpr int schemaVersion = 5;
    static constexpr const char* fileName = storeFileName;

    // Gives the documents folder; an empty text means it cannot be found. Called once, on the
    // worker, at the first statement.
    using DocumentsFolder = std::function<QString()>;

    AppDatabase();
    explicit AppDatabase(DocumentsFolder documentsFolder);
    ~AppDatabase() override;

    UsersTableTable& usersTable() { return usersTable_; }
    EtablissementsTableTable& etablissementsTable() { return etablissementsTable_; }
    SyncQueueTableTable& syncQueueTable() { return syncQueueTable_; }
    AuditLogsTableTable& auditLogsTable() { return auditLogsTable_; }
    ElevesTableTable& elevesTable() { return elevesTable_; }
    ParentsTableTable& parentsTable() { return parentsTable_; }
    ParentsElevesTableTable& parentsElevesTable() { return parentsElevesTable_; }
    ClassesTableTable& classesTable() { return classesTable_; }
    GrillesTarifairesTableTable& grillesTarifairesTable() { return grillesTarifairesTable_; }
    GrillesLignesTableTable& grillesLignesTable() { return grillesLignesTable_; }
    BoursesRemisesTableTable& boursesRemisesTable() { return boursesRemisesTable_; }
    PaiementsTableTable& paiementsTable() { return paiementsTable_; }
    ImputationsPaiementsTableTable& imputationsPaiementsTable() { return imputationsPaiementsTable_; }
    MatieresTableTable& matieresTable() { return matieresTable_; }
    MatieresClassesTableTable& matieresClassesTable() { return matieresClassesTable_; }
    PeriodesEvaluationTableTable& periodesEvaluationTable() { return periodesEvaluationTable_; }
    NotesTableTable& notesTable() { return notesTable_; }
    SyncMetadataTableTable& syncMetadataTable() { return syncMetadataTable_; }

    // Every schema entity, in creation order: the 18 tables and nothing else.
    static const std::vector<const sql::TableInfo*>& allTables();
    // Creation, the upgrade steps from versions 1 to 4; at every opening foreign keys off, and the
    // grades index, the read verdicts' table and the queue's author column created when missing.
    static sql::MigrationStrategy migration();
    // The platform's documents folder.
    static QString platformDocumentsFolder();

private:
    static sql::DatabaseOptions openConnection(DocumentsFolder documentsFolder);

    UsersTableTable usersTable_{*this};
    EtablissementsTableTable etablissementsTable_{*this};
    SyncQueueTableTable syncQueueTable_{*this};
    AuditLogsTableTable auditLogsTable_{*this};
    ElevesTableTable elevesTable_{*this};
    ParentsTableTable parentsTable_{*this};
    ParentsElevesTableTable parentsElevesTable_{*this};
    ClassesTableTable classesTable_{*this};
    GrillesTarifairesTableTable grillesTarifairesTable_{*this};
    GrillesLignesTableTable grillesLignesTable_{*this};
    BoursesRemisesTableTable boursesRemisesTable_{*this};
    PaiementsTableTable paiementsTable_{*this};
    ImputationsPaiementsTableTable imputationsPaiementsTable_{*this};
    MatieresTableTable matieresTable_{*this};
    MatieresClassesTableTable matieresClassesTable_{*this};
    PeriodesEvaluationTableTable periodesEvaluationTable_{*this};
    NotesTableTable notesTable_{*this};
    SyncMetadataTableTable syncMetadataTable_{*this};
};

} // namespace korvane
