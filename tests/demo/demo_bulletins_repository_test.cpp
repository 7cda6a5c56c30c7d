// The grades repository, for real, against the demonstration service: the censor's subjects,
// terms, Tle C's assignments and grades; a batch saved online, one queued offline and pushed by
// a synchronisation run; the teacher saves grades, the parent is refused.

#include "demo_fixture.h"

#include "support/fake_connectivity.h"

#include "core/database/app_database.h"
#include "core/database/daos/sync_queue_dao.h"
#include "core/network/connectivity_service.h"
#include "core/sync/sync_engine.h"
#include "demo-service/demo_school.h"
#include "features/bulletins/data/datasources/bulletins_local_data_source.h"
#include "features/bulletins/data/datasources/bulletins_remote_data_source.h"
#include "features/bulletins/data/repositories/bulletins_repository_impl.h"

#include <QTemporaryDir>

#include <algorithm>
#include <set>

using namespace korvane;
using namespace korvane::test;

namespace {

// Runs the real repository over the fixture's HTTP client, a database in a temporary folder and a
// connectivity source that the tests switch on and off. A test signs in, then awaits repository
// calls through `valeurDe`, which unwraps the result. Offline, reads are answered from the
// database and saved grades wait in the queue; the second test then goes back online and lets a
// sync engine on the same database push them. Expected students are read straight from the
// service's records, so they do not depend on the code under test.
class DemoBulletinsRepository : public DemoFixture {
protected:
    DemoBulletinsRepository() {
        // The deleter does nothing because the fixture's `api` keeps ownership; an ordinary shared
        // pointer would destroy the client a second time.
        shared = std::shared_ptr<ApiClient>(api.get(), [](ApiClient*) {});
        repository = std::make_unique<BulletinsRepositoryImpl>(
            std::make_shared<BulletinsRemoteDataSourceImpl>(shared),
            std::make_shared<BulletinsLocalDataSourceImpl>(db), connectivity, nullptr, nullptr, queue);
    }
    ~DemoBulletinsRepository() override {
        // The repository goes first and pending events are drained while the database, the queue
        // and the connectivity service still exist, since members are destroyed only after this
        // body.
        repository.reset();
        drainEvents();
    }

    // A failure is recorded without stopping the test, and a default value comes back. Callers
    // therefore assert the size of a list before indexing it.
    template <typename T> T valeurDe(QCoro::Task<Result<T>> task) {
        const Result<T> result = run(std::move(task));
        EXPECT_FALSE(result.isFailure()) << (result.isFailure() ? result.failure()->message().toStdString() : "");
        return result.valueOrNull().value_or(T{});
    }
    QString debut() const { return anneeCourante().left(4); }
    QString mathTlc() const { return QStringLiteral("mc_lp_tlc_math_") + debut(); }
    QString trimestre(int n) const { return QStringLiteral("per_lp_%1_t%2").arg(debut()).arg(n); }
    // Enrolled or repeating students of Tle C, as grades are kept for them.
    std::vector<QString> elevesTlc() {
        std::vector<QString> ids;
        for (const auto& e : service().school().records(QStringLiteral("eleves"))) {
            // A missing status becomes an empty string and matches neither accepted value. The
            // class is read with a Json default, so a null or missing one simply compares unequal.
            const auto statut = e.data.value("statut", "");
            if (e.data.value("classeId", Json()) == "cls_lp_tlc" && (statut == "inscrit" || statut == "redoublant"))
                ids.push_back(QString::fromStdString(e.data["id"].get<std::string>()));
        }
        return ids;
    }
    // The id is left out on purpose: the tests check which kind of id a saved grade receives,
    // online and offline.
    Note note(const QString& eleveId, double valeur, const QString& periode) const {
        return Note{.eleveId = eleveId,
                    .matiereClasseId = mathTlc(),
                    .periodeId = periode,
                    .valeur = valeur,
                    .dateAttribution = json::PreciseDateTime{clock.nowUtc()},
                    .encodeePar = QStringLiteral("usr_censeur")};
    }
    std::optional<Note> noteDe(const std::vector<Note>& notes, const QString& eleveId) const {
        const auto it = std::find_if(notes.begin(), notes.end(), [&](const Note& n) { return n.eleveId == eleveId; });
        return it == notes.end() ? std::nullopt : std::optional<Note>(*it);
    }

    // Declared before the database so that the folder is removed only after the database member is
    // destroyed.
    QTemporaryDir dir;
    std::shared_ptr<ApiClient> shared;
    std::shared_ptr<AppDatabase> db = std::make_shared<AppDatabase>([folder = dir.path()] { return folder; });
    // Built from `*db`, so it must come after it in the declaration order.
    std::shared_ptr<SyncQueueDao> queue = std::make_shared<SyncQueueDao>(*db);
    std::shared_ptr<FakeConnectivitySource> source = std::make_shared<FakeConnectivitySource>();
    std::shared_ptr<ConnectivityService> connectivity = std::make_shared<ConnectivityService>(source);
    std::unique_ptr<BulletinsRepositoryImpl> repository;
};

TEST_F(DemoBulletinsRepository, TheCensorListsSubjectsTermsAssignmentsAndFirstTermGrades) {
    signIn("censeur@korvane.test");
    EXPECT_EQ(valeurDe(repository->listerMatieres()).size(), 10u);

    const auto periodes = valeurDe(repository->listerPeriodes(anneeCourante()));
    ASSERT_EQ(periodes.size(), 3u);
    EXPECT_EQ(periodes[0].codeAffichage(), QStringLiteral("T1 ") + anneeCourante());
    EXPECT_EQ(periodes[0].statut, StatutPeriode::cloturee);
    EXPECT_EQ(periodes[2].statut, StatutPeriode::ouverte);

    const auto affectations = valeurDe(repository->listerAffectationsClasse("cls_lp_tlc", anneeCourante()));
    ASSERT_EQ(affectations.size(), 9u);
    EXPECT_EQ(affectations[0].id, mathTlc());
    // The comparison is strict, so equal coefficients may follow each other in any order: 5, 4, 4,
    // 2 passes.
    EXPECT_TRUE(std::is_sorted(affectations.begin(), affectations.end(),
                               [](const MatiereClasse& a, const MatiereClasse& b) {
                                   return a.coefficient > b.coefficient;
                               }));

    const auto notes = valeurDe(repository->listerNotesParAffectation(mathTlc(), trimestre(1)));
    // A set ignores the order of the answer; equality then means that no student is missing and
    // none comes from elsewhere.
    std::set<QString> eleves;
    for (const Note& n : notes)
        eleves.insert(n.eleveId);
    const auto attendus = elevesTlc();
    EXPECT_EQ(eleves, std::set<QString>(attendus.begin(), attendus.end()));
    EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [](const Note& n) { return n.absent; }));

    // Offline the same grades come from the store.
    source->setOnline(false);
    // The temporary database started empty, so this answer depends on the online read of the same
    // assignment and term above.
    EXPECT_EQ(valeurDe(repository->listerNotesParAffectation(mathTlc(), trimestre(1))).size(), notes.size());
}

TEST_F(DemoBulletinsRepository, BatchesSavedOnlineAndQueuedOfflineLandInTheServicesRecords) {
    signIn("censeur@korvane.test");
    const auto eleves = elevesTlc();
    ASSERT_GE(eleves.size(), 4u);

    const auto enLigne = valeurDe(repository->enregistrerNotesEnLot({note(eleves[0], 14.5, trimestre(2)),
                                                                     note(eleves[1], 9, trimestre(2))}))
                             .notes;
    ASSERT_EQ(enLigne.size(), 2u);
    // The prefix n_ marks an id made on the client, as the offline save below shows; a grade saved
    // online comes back with another id.
    for (const Note& n : enLigne)
        EXPECT_FALSE(n.id.startsWith(QStringLiteral("n_"))) << n.id.toStdString();
    EXPECT_EQ(enLigne[0].valeur, 14.5);

    source->setOnline(false);
    const auto horsLigne =
        valeurDe(repository->enregistrerNotesEnLot({note(eleves[2], 17.25, trimestre(2))})).notes;
    ASSERT_EQ(horsLigne.size(), 1u);
    EXPECT_TRUE(horsLigne[0].id.startsWith(QStringLiteral("n_")));
    // Only the offline grade is waiting: the two saved online left nothing in the queue.
    EXPECT_EQ(run(queue->findPending()).size(), 1u);

    source->setOnline(true);
    // The engine shares the database with `queue`, which is how it finds the operation stored
    // while offline.
    SyncEngine engine(shared, connectivity, db, QStringLiteral("etab_lespalmiers"), std::chrono::hours(1));
    const SyncReport report = run(engine.synchronize());
    EXPECT_EQ(report.pushedCount, 1);
    run(engine.dispose());

    const auto t2 = valeurDe(repository->listerNotesParAffectation(mathTlc(), trimestre(2)));
    // Two grades saved online plus the pushed one; the term holds none for this assignment
    // beforehand.
    EXPECT_EQ(t2.size(), 3u);
    // Searched by student, so the test does not rely on the order of the list.
    const auto poussee = noteDe(t2, eleves[2]);
    ASSERT_TRUE(poussee);
    EXPECT_EQ(poussee->valeur, 17.25);
    EXPECT_EQ(noteDe(t2, eleves[0])->id, enLigne[0].id);
}

TEST_F(DemoBulletinsRepository, TheTeacherSavesGradesAndTheParentIsRefused) {
    signIn("enseignant@korvane.test");
    const auto eleves = elevesTlc();
    ASSERT_FALSE(eleves.empty());
    EXPECT_EQ(valeurDe(repository->enregistrerNotesEnLot({note(eleves[0], 12, trimestre(3))})).notes.size(),
              1u);

    signIn("parent@korvane.test");
    // Awaited directly, since `valeurDe` would report the expected refusal as a test failure. The
    // grade 3 is within range, so the refusal comes from the role.
    const auto refus = run(repository->enregistrerNotesEnLot({note(eleves[0], 3, trimestre(3))}));
    ASSERT_TRUE(refus.isFailure());
    EXPECT_TRUE(refus.failure()->is<ForbiddenFailure>());
    EXPECT_EQ(refus.failure()->message(), QStringLiteral("Accès réservé au personnel de l'établissement."));
}

} // namespace
