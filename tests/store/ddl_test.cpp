// The exact creation text of every table, written by hand from the table definitions.
#include "core/database/app_database.h"
#include "schema_tables.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// SQLite accepts an expression as a column default when it is in parentheses, hence the outer
// pair. strftime('%s', ...) yields the seconds since 1970-01-01 UTC as text, and the CAST turns
// that into an integer: 1970-01-02 00:00:00 gives 86400. Being a string literal, the macro joins
// with the literals on either side of it, so no spaces or commas are added around it.
#define NOW "(CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))"
// The text starts at created_at and ends at NULL with no comma at either end, so an entry that
// uses it must write ", " before it and after it. The four columns stay together in this order.
// Tables that have just some of them, such as parents_eleves with created_at alone or
// grilles_lignes without version_locale, spell theirs out by hand instead.
#define SYNC_COLUMNS                                                                                         \
    "\"created_at\" INTEGER NOT NULL DEFAULT " NOW ", \"updated_at\" INTEGER NOT NULL DEFAULT " NOW          \
    ", \"version_locale\" INTEGER NOT NULL DEFAULT 0, \"derniere_synchronisation\" INTEGER NULL"

// Entry i is compared with table i of AppDatabase::allTables(), so a new table must go in at the
// same position here and in the list of names. A table named in a REFERENCES clause stands earlier
// in the array than the one that refers to it. The comma after an entry matters: without it two
// adjacent literals merge into one, the later entries shift up and the last element becomes a null
// pointer, which std::string cannot be built from. An entry beyond the eighteenth does not
// compile.
const char* const expected[18] = {
    // users
    "CREATE TABLE IF NOT EXISTS \"users\" (\"id\" TEXT NOT NULL, \"email\" TEXT NOT NULL UNIQUE, "
    "\"nom\" TEXT NOT NULL, \"prenom\" TEXT NOT NULL, \"role\" TEXT NOT NULL, \"etablissement_id\" TEXT "
    "NULL, "
    "\"telephone\" TEXT NULL, \"photo_url\" TEXT NULL, "
    "\"actif\" INTEGER NOT NULL DEFAULT 1 CHECK (\"actif\" IN (0, 1)), \"derniere_connexion\" INTEGER "
    "NULL, " SYNC_COLUMNS ", PRIMARY KEY (\"id\"));",
    // etablissements
    "CREATE TABLE IF NOT EXISTS \"etablissements\" (\"id\" TEXT NOT NULL, \"nom\" TEXT NOT NULL, "
    "\"sigle\" TEXT NULL, \"type\" TEXT NOT NULL, \"adresse\" TEXT NULL, \"ville\" TEXT NULL, \"region\" "
    "TEXT NULL, "
    "\"telephone\" TEXT NULL, \"email\" TEXT NULL, \"logo_path\" TEXT NULL, \"annee_academique_active\" TEXT "
    "NULL, "
    "\"code_ministere\" TEXT NULL UNIQUE, \"actif\" INTEGER NOT NULL DEFAULT 1 CHECK (\"actif\" IN (0, "
    "1)), " SYNC_COLUMNS ", PRIMARY KEY (\"id\"));",
    // sync_queue
    "CREATE TABLE IF NOT EXISTS \"sync_queue\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
    "\"entity_type\" TEXT NOT NULL, \"entity_id\" TEXT NOT NULL, \"operation\" TEXT NOT NULL, \"payload\" "
    "TEXT NULL, "
    "\"timestamp\" INTEGER NOT NULL, \"retry_count\" INTEGER NOT NULL DEFAULT 0, \"last_error\" TEXT NULL, "
    "\"status\" TEXT NOT NULL DEFAULT 'pending', \"author_id\" TEXT NULL, "
    "\"record_key\" TEXT NULL, \"held_before\" TEXT NULL, \"unanswered_sends\" INTEGER NOT NULL DEFAULT 0);",
    // audit_logs
    "CREATE TABLE IF NOT EXISTS \"audit_logs\" (\"id\" TEXT NOT NULL, \"user_id\" TEXT NULL, \"user_email\" "
    "TEXT NULL, "
    "\"user_role\" TEXT NULL, \"action\" TEXT NOT NULL, \"entity_type\" TEXT NOT NULL, \"entity_id\" TEXT "
    "NULL, "
    "\"description\" TEXT NOT NULL, \"metadata\" TEXT NULL, \"ip_address\" TEXT NULL, \"user_agent\" TEXT "
    "NULL, "
    "\"etablissement_id\" TEXT NULL, \"timestamp\" INTEGER NOT NULL DEFAULT " NOW ", PRIMARY KEY (\"id\"));",
    // eleves
    "CREATE TABLE IF NOT EXISTS \"eleves\" (\"id\" TEXT NOT NULL, \"matricule\" TEXT NOT NULL UNIQUE, "
    "\"nom\" TEXT NOT NULL, \"prenoms\" TEXT NOT NULL, \"date_naissance\" INTEGER NOT NULL, \"sexe\" TEXT "
    "NOT NULL, "
    "\"lieu_naissance\" TEXT NOT NULL, \"nationalite\" TEXT NOT NULL DEFAULT 'Nigérienne', "
    "\"etablissement_id\" TEXT NOT NULL REFERENCES etablissements (id), \"classe_id\" TEXT NULL, "
    "\"statut\" TEXT NOT NULL DEFAULT 'inscrit', \"date_inscription\" INTEGER NOT NULL DEFAULT " NOW ", "
    "\"parent_principal_id\" TEXT NULL, \"photo_url\" TEXT NULL, \"observations\" TEXT NULL, " SYNC_COLUMNS
    ", PRIMARY KEY (\"id\"));",
    // parents
    "CREATE TABLE IF NOT EXISTS \"parents\" (\"id\" TEXT NOT NULL, \"nom\" TEXT NOT NULL, \"prenoms\" TEXT "
    "NOT NULL, "
    "\"telephone\" TEXT NOT NULL, \"email\" TEXT NULL, \"profession\" TEXT NULL, \"adresse\" TEXT NULL, "
    "\"numero_piece\" TEXT NULL, " SYNC_COLUMNS ", PRIMARY KEY (\"id\"));",
    // parents_eleves
    "CREATE TABLE IF NOT EXISTS \"parents_eleves\" (\"parent_id\" TEXT NOT NULL REFERENCES parents (id), "
    "\"eleve_id\" TEXT NOT NULL REFERENCES eleves (id), \"lien\" TEXT NOT NULL, "
    "\"est_principal\" INTEGER NOT NULL DEFAULT 0 CHECK (\"est_principal\" IN (0, 1)), "
    "\"created_at\" INTEGER NOT NULL DEFAULT " NOW ", PRIMARY KEY (\"parent_id\", \"eleve_id\"));",
    // classes
    "CREATE TABLE IF NOT EXISTS \"classes\" (\"id\" TEXT NOT NULL, \"nom\" TEXT NOT NULL, \"niveau\" TEXT "
    "NOT NULL, "
    "\"filiere\" TEXT NULL, \"annee_academique\" TEXT NOT NULL, "
    "\"etablissement_id\" TEXT NOT NULL REFERENCES etablissements (id), "
    "\"effectif_max\" INTEGER NOT NULL DEFAULT 60, \"effectif_actuel\" INTEGER NOT NULL DEFAULT 0, "
    "\"actif\" INTEGER NOT NULL DEFAULT 1 CHECK (\"actif\" IN (0, 1)), " SYNC_COLUMNS
    ", PRIMARY KEY (\"id\"));",
    // grilles_tarifaires
    "CREATE TABLE IF NOT EXISTS \"grilles_tarifaires\" (\"id\" TEXT NOT NULL, "
    "\"classe_id\" TEXT NOT NULL REFERENCES classes (id), \"annee_academique\" TEXT NOT NULL, "
    "\"etablissement_id\" TEXT NOT NULL REFERENCES etablissements (id), "
    "\"actif\" INTEGER NOT NULL DEFAULT 1 CHECK (\"actif\" IN (0, 1)), \"observations\" TEXT "
    "NULL, " SYNC_COLUMNS ", PRIMARY KEY (\"id\"));",
    // grilles_lignes
    "CREATE TABLE IF NOT EXISTS \"grilles_lignes\" (\"id\" TEXT NOT NULL, "
    "\"grille_id\" TEXT NOT NULL REFERENCES grilles_tarifaires (id), \"type\" TEXT NOT NULL, "
    "\"libelle\" TEXT NOT NULL, \"montant\" INTEGER NOT NULL, \"date_echeance\" INTEGER NULL, "
    "\"obligatoire\" INTEGER NOT NULL DEFAULT 1 CHECK (\"obligatoire\" IN (0, 1)), "
    "\"ordre\" INTEGER NOT NULL DEFAULT 0, \"created_at\" INTEGER NOT NULL DEFAULT " NOW ", "
    "\"updated_at\" INTEGER NOT NULL DEFAULT " NOW ", PRIMARY KEY (\"id\"));",
    // bourses_remises
    "CREATE TABLE IF NOT EXISTS \"bourses_remises\" (\"id\" TEXT NOT NULL, \"categorie\" TEXT NOT NULL, "
    "\"type\" TEXT NOT NULL, \"eleve_id\" TEXT NOT NULL REFERENCES eleves (id), "
    "\"etablissement_id\" TEXT NOT NULL REFERENCES etablissements (id), \"annee_academique\" TEXT NOT NULL, "
    "\"libelle\" TEXT NULL, \"montant\" INTEGER NULL, \"pourcentage\" REAL NULL, \"limites_aux_types\" TEXT "
    "NULL, "
    "\"organisme_financeur\" TEXT NULL, \"observations\" TEXT NULL, "
    "\"actif\" INTEGER NOT NULL DEFAULT 1 CHECK (\"actif\" IN (0, 1)), " SYNC_COLUMNS
    ", PRIMARY KEY (\"id\"));",
    // paiements
    "CREATE TABLE IF NOT EXISTS \"paiements\" (\"id\" TEXT NOT NULL, \"numero_recu\" TEXT NOT NULL UNIQUE, "
    "\"eleve_id\" TEXT NOT NULL REFERENCES eleves (id), "
    "\"etablissement_id\" TEXT NOT NULL REFERENCES etablissements (id), \"annee_academique\" TEXT NOT NULL, "
    "\"montant_total\" INTEGER NOT NULL, \"mode\" TEXT NOT NULL, \"statut\" TEXT NOT NULL DEFAULT "
    "'enregistre', "
    "\"date_paiement\" INTEGER NOT NULL, \"encaisse_par\" TEXT NOT NULL REFERENCES users (id), "
    "\"cree_par\" TEXT NULL REFERENCES users (id), \"reference_transaction\" TEXT NULL, "
    "\"numero_telephone_emetteur\" TEXT NULL, \"observations\" TEXT NULL, \"date_validation\" INTEGER NULL, "
    "\"valide_par\" TEXT NULL REFERENCES users (id), \"date_annulation\" INTEGER NULL, "
    "\"motif_annulation\" TEXT NULL, " SYNC_COLUMNS ", PRIMARY KEY (\"id\"));",
    // imputations_paiements
    "CREATE TABLE IF NOT EXISTS \"imputations_paiements\" (\"id\" TEXT NOT NULL, "
    "\"paiement_id\" TEXT NOT NULL REFERENCES paiements (id), "
    "\"grille_ligne_id\" TEXT NOT NULL REFERENCES grilles_lignes (id), \"montant_impute\" INTEGER NOT NULL, "
    "\"ordre\" INTEGER NOT NULL DEFAULT 0, \"created_at\" INTEGER NOT NULL DEFAULT " NOW
    ", PRIMARY KEY (\"id\"));",
    // matieres
    "CREATE TABLE IF NOT EXISTS \"matieres\" (\"id\" TEXT NOT NULL, \"code\" TEXT NOT NULL, \"libelle\" TEXT "
    "NOT NULL, "
    "\"etablissement_id\" TEXT NOT NULL REFERENCES etablissements (id), "
    "\"actif\" INTEGER NOT NULL DEFAULT 1 CHECK (\"actif\" IN (0, 1)), \"observations\" TEXT "
    "NULL, " SYNC_COLUMNS ", PRIMARY KEY (\"id\"), UNIQUE (\"code\", \"etablissement_id\"));",
    // matieres_classes
    "CREATE TABLE IF NOT EXISTS \"matieres_classes\" (\"id\" TEXT NOT NULL, "
    "\"matiere_id\" TEXT NOT NULL REFERENCES matieres (id), \"classe_id\" TEXT NOT NULL REFERENCES classes "
    "(id), "
    "\"coefficient\" INTEGER NOT NULL, \"annee_academique\" TEXT NOT NULL, "
    "\"enseignant_id\" TEXT NULL REFERENCES users (id), "
    "\"actif\" INTEGER NOT NULL DEFAULT 1 CHECK (\"actif\" IN (0, 1)), " SYNC_COLUMNS
    ", PRIMARY KEY (\"id\"), UNIQUE (\"matiere_id\", \"classe_id\", \"annee_academique\"));",
    // periodes_evaluation
    "CREATE TABLE IF NOT EXISTS \"periodes_evaluation\" (\"id\" TEXT NOT NULL, \"type\" TEXT NOT NULL, "
    "\"ordre\" INTEGER NOT NULL, \"libelle\" TEXT NOT NULL, \"date_debut\" INTEGER NOT NULL, "
    "\"date_fin\" INTEGER NOT NULL, \"annee_academique\" TEXT NOT NULL, "
    "\"etablissement_id\" TEXT NOT NULL REFERENCES etablissements (id), "
    "\"statut\" TEXT NOT NULL DEFAULT 'ouverte', " SYNC_COLUMNS
    ", PRIMARY KEY (\"id\"), UNIQUE (\"type\", \"ordre\", \"annee_academique\", \"etablissement_id\"));",
    // notes
    "CREATE TABLE IF NOT EXISTS \"notes\" (\"id\" TEXT NOT NULL, \"eleve_id\" TEXT NOT NULL REFERENCES "
    "eleves (id), "
    "\"matiere_classe_id\" TEXT NOT NULL REFERENCES matieres_classes (id), "
    "\"periode_id\" TEXT NOT NULL REFERENCES periodes_evaluation (id), \"valeur\" REAL NOT NULL DEFAULT 0.0, "
    "\"date_attribution\" INTEGER NOT NULL DEFAULT " NOW
    ", \"encodee_par\" TEXT NOT NULL REFERENCES users (id), "
    "\"observation\" TEXT NULL, \"absent\" INTEGER NOT NULL DEFAULT 0 CHECK (\"absent\" IN (0, "
    "1)), " SYNC_COLUMNS
    ", PRIMARY KEY (\"id\"), UNIQUE (\"eleve_id\", \"matiere_classe_id\", \"periode_id\"));",
    // sync_metadata
    "CREATE TABLE IF NOT EXISTS \"sync_metadata\" (\"scope_id\" TEXT NOT NULL, \"last_sync_at\" INTEGER "
    "NULL, "
    "\"success_count\" INTEGER NOT NULL DEFAULT 0, \"failure_count\" INTEGER NOT NULL DEFAULT 0, "
    "\"last_error\" TEXT NULL, \"updated_at\" INTEGER NOT NULL, PRIMARY KEY (\"scope_id\"));",
};

} // namespace

// Walks the declared tables, the list of names and the expected texts with one index, so a table
// that has moved fails on its name as well as on its SQL. The comparison is on the whole string:
// spacing, quoting, column order and the closing semicolon all count.
TEST(Ddl, EveryTableIsCreatedExactlyAsDeclaredAndInSchemaOrder) {
    const auto& tables = AppDatabase::allTables();
    // Fatal on purpose: the loop is bounded by tables.size() but also indexes expected, which
    // holds 18 entries, so a nineteenth table would otherwise read past its end.
    ASSERT_EQ(tables.size(), 18u);
    const auto& names = test::kTablesInSchemaOrder;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        // Adds the table name to a failure inside the loop, which would otherwise show the two
        // strings without saying which position they came from.
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(tables[i]->sqlName().toStdString(), names[i]);
        // toStdString() gives UTF-8, so this source must be saved as UTF-8 for the accented
        // default of nationalite to match. A non-fatal check lets the loop go on, and one run
        // reports the differences in all the tables.
        EXPECT_EQ(tables[i]->createTableSql().toStdString(), std::string(expected[i]));
    }
}

// A column has to be supplied on insert when it is NOT NULL, has no DEFAULT and is not the
// autoincrement key. The expected lists can be derived from the creation texts above: a nullable
// column may be left out, and a default or AUTOINCREMENT fills in the value itself.
TEST(Ddl, RequiredOnInsertFollowsNotNullWithoutDefaultAndNotAutoincrement) {
    // Gathers the fields in column order under their camelCase names, not the SQL ones:
    // entity_type appears as entityType.
    auto required = [](const sql::TableInfo& t) {
        QStringList out;
        for (const auto& c : t.columns())
            if (c.requiredOnInsert())
                out << c.field();
        // Joining into one string lets a single comparison catch a missing field, an extra one and
        // a wrong order.
        return out.join(',');
    };
    // id is NOT NULL without a default, yet it is left out because it is the autoincrement key.
    // payload is nullable, and retry_count, status and unanswered_sends have defaults.
    EXPECT_EQ(required(SyncQueueTable::info()), "entityType,entityId,operation,timestamp");
    // Here updated_at has no default, unlike the column of the same name in SYNC_COLUMNS, so the
    // caller must supply it. The two counters default to 0.
    EXPECT_EQ(required(SyncMetadataTable::info()), "scopeId,updatedAt");
    // actif is NOT NULL but defaults to 1, and the synchronisation columns are either defaulted or
    // nullable, so none of them is listed.
    EXPECT_EQ(required(UsersTable::info()), "id,email,nom,prenom,role");
    EXPECT_EQ(required(EtablissementsTable::info()), "id,nom,type");
    // timestamp defaults to the current time in this table, whereas sync_queue declares it without
    // a default and therefore requires it.
    EXPECT_EQ(required(AuditLogsTable::info()), "id,action,entityType,description");
    // nationalite, statut and date_inscription are NOT NULL but have defaults, so they drop out
    // from between the listed fields.
    EXPECT_EQ(required(ElevesTable::info()),
              "id,matricule,nom,prenoms,dateNaissance,sexe,lieuNaissance,etablissementId");
    // statut drops out because it defaults to 'enregistre'. Of the three references to users,
    // encaisse_par is the one declared NOT NULL; cree_par and valide_par may stay empty.
    EXPECT_EQ(
        required(PaiementsTable::info()),
        "id,numeroRecu,eleveId,etablissementId,anneeAcademique,montantTotal,mode,datePaiement,encaissePar");
    // montant and pourcentage are both nullable, so this rule does not demand either of them.
    EXPECT_EQ(required(BoursesRemisesTable::info()),
              "id,categorie,type,eleveId,etablissementId,anneeAcademique");
    EXPECT_EQ(required(PeriodesEvaluationTable::info()),
              "id,type,ordre,libelle,dateDebut,dateFin,anneeAcademique,etablissementId");
    // valeur defaults to 0.0, absent to 0 and date_attribution to the current time, so a note can
    // be inserted without any of the three.
    EXPECT_EQ(required(NotesTable::info()), "id,eleveId,matiereClasseId,periodeId,encodeePar");
}
