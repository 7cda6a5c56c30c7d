/*
 * Sets up tests of the class repository over the students' fixture, with a local and a remote data
 * source for classes. A test prepares records through the JSON and row helpers, calls
 * `classesRepo()` to build the repository, then reads the outcome back from the database as text.
 * The repository shares the base fixture's connectivity and, unless told otherwise, its queue, so
 * student and class changes meet in the same state.
 */
#pragma once

#include "support/eleves_fixture.h"

#include "core/database/daos/classes_dao.h"
#include "features/classes/data/datasources/classe_local_data_source.h"
#include "features/classes/data/datasources/classe_remote_data_source.h"
#include "features/classes/data/repositories/classe_repository_impl.h"

namespace korvane::test {

// The class record the service would send.
inline Json classeJson(const char* id, const char* nom = "6e A", const char* niveau = "college_6e",
                       const char* annee = "2025-2026", bool actif = true, qint64 effectif = 0) {
    return {{"id", id},
            {"nom", nom},
            {"niveau", niveau},
            {"filiere", nullptr},
            {"anneeAcademique", annee},
            {"etablissementId", "etab_1"},
            {"effectifMax", 45},
            {"effectifActuel", effectif},
            {"actif", actif}};
}

// The same default record as `classeJson`, as a value; `effectifActuel` is not set here and keeps
// the default of `Classe`.
inline Classe classe(const char* id, const char* nom = "6e A",
                     NiveauScolaire niveau = NiveauScolaire::sixieme, bool actif = true) {
    return Classe{.id = QString::fromLatin1(id),
                  .nom = QString::fromUtf8(nom),
                  .niveau = niveau,
                  .anneeAcademique = QStringLiteral("2025-2026"),
                  .etablissementId = QStringLiteral("etab_1"),
                  .effectifMax = 45,
                  .actif = actif};
}

// Keeps the order and the duplicates of `records`, so a test can compare a sorted list as it
// stands.
inline std::vector<QString> idsOf(const auto& records) {
    std::vector<QString> out;
    for (const auto& r : records)
        out.push_back(r.id);
    return out;
}

// The students' fixture with the class data sources and repository beside it.
class ClassesTest : public ElevesTest {
protected:
    ClassesTest() {
        classeRemote = std::make_shared<ClasseRemoteDataSourceImpl>(api);
        classeLocal = std::make_shared<ClasseLocalDataSourceImpl>(db);
    }
    ~ClassesTest() override {
        // The repository goes first, then queued calls and deferred deletes run while the data
        // sources and the base fixture still exist.
        classes.reset();
        drainEvents();
    }

    // Each call replaces the repository, so a reference from an earlier call dangles. With
    // `withQueue` false it gets a null queue.
    ClasseRepositoryImpl& classesRepo(std::chrono::milliseconds wait = 5000ms, bool withQueue = true) {
        classes = std::make_unique<ClasseRepositoryImpl>(classeRemote, classeLocal, connectivity,
                                                         withQueue ? queue : nullptr, wait, nullptr, settlements());
        return *classes;
    }
    // The students' and the classes' settlements of refusals, as the program registers them.
    std::shared_ptr<const RecordSettlements> settlements() {
        auto all = std::make_shared<RecordSettlements>();
        all->put(QStringLiteral("eleve"), eleveSettlement(remote, local));
        all->put(QStringLiteral("classe"), classeSettlement(classeRemote, classeLocal));
        return all;
    }
    // The student as the service holds it, for what a refusal reads again.
    void eleveServi(const char* id, std::optional<QString> classeId) {
        Json e = eleveJson(id, id, "Nom");
        // Without a class the key is sent as an explicit null rather than left out.
        e["classeId"] = classeId ? Json(classeId->toStdString()) : Json(nullptr);
        server.on("GET", QStringLiteral("/eleves/") + QString::fromLatin1(id), Reply::json(200, e));
    }

    // A local student in `classeId` (or none).
    void eleveLocal(const char* id, std::optional<QString> classeId) {
        Json e = eleveJson(id, id, "Nom");
        e["classeId"] = classeId ? Json(classeId->toStdString()) : Json(nullptr);
        // Waits for the write to end, so the row can be read as soon as this returns.
        run(local->cacherEleve(EleveDto::fromJson(e)));
    }
    // Gives "-" for a student whose class is null.
    std::string classeDe(const char* eleveId) {
        return scalar(std::string("SELECT IFNULL(classe_id, '-') FROM eleves WHERE id = '") + eleveId + "'");
    }
    // Reads the stored column, not a count of the students' rows, so the two can differ.
    std::string effectif(const char* classeId) {
        return scalar(std::string("SELECT effectif_actuel FROM classes WHERE id = '") + classeId + "'");
    }

    std::shared_ptr<ClasseRemoteDataSourceImpl> classeRemote;
    std::shared_ptr<ClasseLocalDataSourceImpl> classeLocal;
    std::unique_ptr<ClasseRepositoryImpl> classes;
};

} // namespace korvane::test
