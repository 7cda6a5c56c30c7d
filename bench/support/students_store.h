// 50 000 local students with two parents each, written straight into a fresh store, and the
// offline student and class repositories over it: the data the student benchmarks measure against.
#pragma once

#include "bench/support/offline_client.h"
#include "core/auth/record_access.h"
#include "core/database/app_database.h"
#include "core/database/daos/read_verdicts_dao.h"
#include "core/database/daos/sync_queue_dao.h"
#include "features/classes/data/repositories/classe_repository_impl.h"
#include "features/eleves/data/datasources/eleve_local_data_source.h"
#include "features/eleves/data/datasources/eleve_remote_data_source.h"
#include "features/eleves/data/repositories/eleve_repository_impl.h"
#include "support/async_test.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace korvane::bench {

// Fills a temporary SQLite store with generated students, parents and links, then builds
// repositories that read it. The constructor works in a fixed order: the application layer creates
// the schema, a second raw connection writes the rows in one transaction, and the repositories
// follow once that connection is closed. They share one database and one API client. A fixed seed
// gives the same rows on every build.
constexpr int kEleves = 50000;

// The constructor indexes this list and the next with `% 20`, so both need at least 20 entries,
// and later ones would not be drawn.
const char* const kNoms[] = {"Abdou",    "Issa",    "Maïga",   "Zongo",     "Kaboré", "Diallo", "Moussa",
                             "Oumarou",  "Sani",    "Hama",    "Garba",     "Touré",  "Souley", "Adamou",
                             "Boubacar", "Yacouba", "Ibrahim", "Mahamadou", "Kané",   "Djibo"};
const char* const kPrenoms[] = {"Awa",      "Aïchatou", "Fatouma", "Hadiza",     "Mariama",
                                "Rakia",    "Zeinabou", "Ali",     "Amadou",     "Boureima",
                                "Ousmane",  "Salou",    "Hamidou", "Rabiou",     "Nafissa",
                                "Balkissa", "Safiatou", "Abdoul",  "Souleymane", "Moctar"};

struct StudentsStore {
    // Declared first so that it is destroyed last: the folder goes only after the members below
    // have released their hold on the database inside it.
    QTemporaryDir dir;
    std::shared_ptr<AppDatabase> db;
    std::shared_ptr<EleveRepositoryImpl> repository;
    // The same search as a head of the students' establishment reads it: the service's grant of
    // the students kept in the store, and the rows kept to that establishment.
    std::shared_ptr<EleveRepositoryImpl> headsRepository;
    // The class list the student pages read, over the same store.
    std::shared_ptr<ClasseRepositoryImpl> classes;

    StudentsStore() {
        db = std::make_shared<AppDatabase>([f = dir.path()] { return f; });
        // Running a statement makes the layer create the file and schema. The raw connection below
        // needs them: OPEN_READWRITE alone fails on a missing file.
        test::run(db->execute(QStringLiteral("SELECT 1")));
        {
            SQLite::Database raw(QDir(dir.path()).filePath(QStringLiteral("korvane.sqlite")).toStdString(),
                                 SQLite::OPEN_READWRITE);
            // One transaction covers 250 000 inserts (50 000 students, 100 000 parents, 100 000
            // links), sparing a commit per row.
            SQLite::Transaction tx(raw);
            SQLite::Statement eleve(
                raw, "INSERT INTO eleves (id, matricule, nom, prenoms, date_naissance, sexe, "
                     "lieu_naissance, etablissement_id, classe_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
            SQLite::Statement parent(raw,
                                     "INSERT INTO parents (id, nom, prenoms, telephone) VALUES (?, ?, ?, ?)");
            SQLite::Statement lien(
                raw,
                "INSERT INTO parents_eleves (parent_id, eleve_id, lien, est_principal) VALUES (?, ?, ?, ?)");
            quint32 seed = 12345;
            // Unsigned 32-bit wrap-around is the modulus. The first draw is 21562465348, wrapped
            // to 87628868, and 87628868 % 20 = 8 picks "Sani". Each student takes seven draws, so
            // adding or moving one changes the data after it.
            auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
            for (int i = 0; i < kEleves; ++i) {
                const std::string id = "el" + std::to_string(i);
                const char* nom = kNoms[next() % 20];
                eleve.bind(1, id);
                eleve.bind(2, "M" + std::to_string(100000 + i));
                eleve.bind(3, nom);
                eleve.bind(4, kPrenoms[next() % 20]);
                eleve.bind(5, static_cast<int64_t>(1262304000 + (next() % 100000000)));
                // Multiplier and increment are both odd, so draws alternate between even and odd;
                // with seven per student, the sexes alternate too, starting with M.
                eleve.bind(6, (next() % 2) ? "M" : "F");
                eleve.bind(7, "Niamey");
                eleve.bind(8, "e1");
                eleve.bind(9, "c" + std::to_string(next() % 200));
                eleve.exec();
                eleve.reset();
                for (int k = 0; k < 2; ++k) {
                    // Student 0 gets par_0_p, linked as pere with est_principal 1, and par_0_m,
                    // linked as mere with 0: one principal parent per student. Both share the
                    // student's nom and one telephone.
                    const std::string parentId = "par_" + std::to_string(i) + (k ? "_m" : "_p");
                    parent.bind(1, parentId);
                    parent.bind(2, nom);
                    parent.bind(3, kPrenoms[next() % 20]);
                    parent.bind(4, "9" + std::to_string(1000000 + i));
                    parent.exec();
                    parent.reset();
                    lien.bind(1, parentId);
                    lien.bind(2, id);
                    lien.bind(3, k ? "mere" : "pere");
                    lien.bind(4, k ? 0 : 1);
                    lien.exec();
                    lien.reset();
                }
            }
            // Without this the transaction's destructor would roll back every row.
            tx.commit();
        }
        auto api = unreachableApi();
        repository = std::make_shared<EleveRepositoryImpl>(
            std::make_shared<EleveRemoteDataSourceImpl>(api), std::make_shared<EleveLocalDataSourceImpl>(db),
            offlineConnectivity(), std::make_shared<SyncQueueDao>(*db));
        // The grant is stored beforehand because the API cannot be reached to ask for it. Its user
        // id must match the reader's below, whose "e1" is the establishment given to every
        // student.
        test::run(ReadVerdictsDao(*db).record(QStringLiteral("usr_head"), familyCode(RecordFamily::eleves),
                                              true, std::nullopt));
        auto head = std::make_shared<RecordAccess>(
            RecordReader{.userId = QStringLiteral("usr_head"), .etablissementId = QStringLiteral("e1")}, db,
            api, offlineConnectivity());
        headsRepository = std::make_shared<EleveRepositoryImpl>(
            std::make_shared<EleveRemoteDataSourceImpl>(api), std::make_shared<EleveLocalDataSourceImpl>(db),
            offlineConnectivity(), std::make_shared<SyncQueueDao>(*db), EleveRepositoryImpl::defaultWait,
            head);
        classes = std::make_shared<ClasseRepositoryImpl>(std::make_shared<ClasseRemoteDataSourceImpl>(api),
                                                         std::make_shared<ClasseLocalDataSourceImpl>(db),
                                                         offlineConnectivity(),
                                                         std::make_shared<SyncQueueDao>(*db));
    }
};

} // namespace korvane::bench
