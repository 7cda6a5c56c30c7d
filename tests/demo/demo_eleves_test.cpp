// The student repository, for real, against the demonstration service: the demo students and
// their parents, a search, an offline enrolment pushed by a synchronisation run, and the rights.

#include "demo_fixture.h"

#include "support/fake_connectivity.h"

#include "core/database/app_database.h"
#include "core/database/daos/sync_queue_dao.h"
#include "core/network/connectivity_service.h"
#include "core/sync/sync_engine.h"
#include "core/utils/clock_id_generator.h"
#include "features/eleves/data/datasources/eleve_local_data_source.h"
#include "features/eleves/data/datasources/eleve_remote_data_source.h"
#include "features/eleves/data/repositories/eleve_repository_impl.h"

#include <QTemporaryDir>

#include <algorithm>

using namespace korvane;
using namespace korvane::test;

namespace {

// Runs the student repository against the demonstration service, with a local database in a
// temporary folder and a connectivity source that the test switches by hand. The first test
// follows one enrolment from end to end: made offline, it waits until a synchronisation engine
// built on the same client and database pushes it, and a new search reads back its number. The
// other two check refusals, one through the repository and one through plain HTTP calls. Each test
// signs in before its first request, since the account decides what comes back.
class DemoEleves : public DemoFixture {
protected:
    DemoEleves() {
        // The empty deleter leaves ownership with the fixture's `api`: this pointer only lends the
        // client to code that wants a shared_ptr, and an ordinary deleter would destroy it a
        // second time.
        shared = std::shared_ptr<ApiClient>(api.get(), [](ApiClient*) {});
        repository = std::make_unique<EleveRepositoryImpl>(
            std::make_shared<EleveRemoteDataSourceImpl>(shared),
            std::make_shared<EleveLocalDataSourceImpl>(db), connectivity, queue);
    }
    // This body runs before the members are destroyed, so whatever the repository leaves pending
    // is drained while the database and the queue still exist.
    ~DemoEleves() override {
        repository.reset();
        drainEvents();
    }

    // A failure is recorded with its message, then an empty list is returned, so the caller goes
    // on and its own size check fails too.
    std::vector<Eleve> rechercher(FiltreEleves filtre = {}) {
        const auto result = run(repository->rechercher(std::move(filtre)));
        EXPECT_FALSE(result.isFailure())
            << (result.isFailure() ? result.failure()->message().toStdString() : "");
        return result.valueOrNull().value_or(std::vector<Eleve>{});
    }

    // Declared before the database, whose folder is this path: members are built in declaration
    // order and destroyed in reverse.
    QTemporaryDir dir;
    std::shared_ptr<ApiClient> shared;
    std::shared_ptr<AppDatabase> db = std::make_shared<AppDatabase>([folder = dir.path()] { return folder; });
    std::shared_ptr<SyncQueueDao> queue = std::make_shared<SyncQueueDao>(*db);
    // Kept beside the service that wraps it, so that a test can cut and restore the connection.
    std::shared_ptr<FakeConnectivitySource> source = std::make_shared<FakeConnectivitySource>();
    std::shared_ptr<ConnectivityService> connectivity = std::make_shared<ConnectivityService>(source);
    std::unique_ptr<EleveRepositoryImpl> repository;
};

TEST_F(DemoEleves, TheDirectorGetsTheDemoStudentsFindsAFamilyAndPushesAnOfflineEnrolment) {
    signIn("directeur@korvane.test");
    const auto tous = rechercher();
    ASSERT_EQ(tous.size(), 486u);
    EXPECT_TRUE(std::all_of(tous.begin(), tous.end(), [](const Eleve& e) {
        return !e.parents.empty() && e.parents.size() <= 2 &&
               e.etablissementId == QStringLiteral("etab_lespalmiers");
    }));
    EXPECT_EQ(std::count_if(tous.begin(), tous.end(), [](const Eleve& e) { return !e.classeId; }), 12);
    EXPECT_GT(std::count_if(tous.begin(), tous.end(),
                            [](const Eleve& e) { return e.statut == StatutEleve::abandon; }),
              0);

    // An empty result would satisfy all_of, hence the check that the family is not empty.
    const auto famille = rechercher({.recherche = QStringLiteral("Maïga")});
    ASSERT_FALSE(famille.empty());
    EXPECT_TRUE(std::all_of(famille.begin(), famille.end(),
                            [](const Eleve& e) { return e.nom == QStringLiteral("Maïga"); }));

    // Going offline must come before the enrolment, which is then deferred instead of sent.
    source->setOnline(false);
    // The id is made here from the clock, so the record has an identity before the service has
    // seen it.
    Eleve nouveau{.id = ClockIdGenerator::microseconds(QStringLiteral("eleve_")),
                  .nom = QStringLiteral("Zanguina"),
                  .prenoms = QStringLiteral("Nafissa"),
                  .dateNaissance = QDateTime(QDate(2013, 5, 4), QTime(0, 0)),
                  .sexe = Sexe::feminin,
                  .lieuNaissance = QStringLiteral("Dosso"),
                  .nationalite = QStringLiteral("Nigérienne"),
                  .etablissementId = QStringLiteral("etab_lespalmiers"),
                  .dateInscription = clock.nowLocal()};
    const auto inscrit = run(repository->inscrire(nouveau));
    ASSERT_FALSE(inscrit.isFailure());
    // No number yet: it appears only after the push. A null QString compares equal to an empty
    // one.
    EXPECT_EQ(inscrit.value().value.matricule, QString());
    EXPECT_TRUE(inscrit.value().deferred);

    source->setOnline(true);
    // Sharing the database is what lets the engine find the enrolment left there by the
    // repository.
    SyncEngine engine(shared, connectivity, db, QStringLiteral("etab_lespalmiers"), std::chrono::hours(1));
    const SyncReport report = run(engine.synchronize());
    EXPECT_EQ(report.pushedCount, 1);
    run(engine.dispose());

    const auto apres = rechercher({.recherche = QStringLiteral("Zanguina")});
    ASSERT_EQ(apres.size(), 1u);
    // Two digits of the starting year, then the rank after the 486 existing students: in
    // 2025-2026, mid(2, 2) gives "25" and the number is "25-0487".
    EXPECT_EQ(apres[0].matricule, anneeCourante().mid(2, 2) + QStringLiteral("-0487"));
}

TEST_F(DemoEleves, TheParentAccountIsRefused) {
    signIn("parent@korvane.test");
    Eleve eleve{.id = QStringLiteral("eleve_parent"),
                .nom = QStringLiteral("Essai"),
                .prenoms = QStringLiteral("Refus"),
                .dateNaissance = QDateTime(QDate(2013, 5, 4), QTime(0, 0)),
                .etablissementId = QStringLiteral("etab_lespalmiers"),
                .dateInscription = clock.nowLocal()};
    const auto refus = run(repository->inscrire(eleve));
    // Fatal on purpose, as the next lines dereference the failure.
    ASSERT_TRUE(refus.isFailure());
    EXPECT_TRUE(refus.failure()->is<ForbiddenFailure>());
    // In the service's own words.
    EXPECT_EQ(refus.failure()->message(), QStringLiteral("Accès réservé au personnel de l'établissement."));
}

TEST_F(DemoEleves, TheServiceKeepsEachEstablishmentToItselfAndChecksItsRecords) {
    const Json admin = signIn("admin@korvane.test");
    const QString token = QString::fromStdString(admin["tokens"]["accessToken"].get<std::string>());
    // The administrator's token is passed by hand on the raw client. The limit of 1000 exceeds the
    // 491 students expected, five more than the head sees.
    const auto tous = run(raw->get("/eleves", [&] {
        auto p = bearer(token);
        p.query = {{"limit", "1000"}};
        return p;
    }()));
    EXPECT_EQ(tous.data.size(), 491u);

    signIn("directeur@korvane.test");
    const auto [absent, corps] = refusal(client().get("/eleves/eleve_ext_486"));
    EXPECT_EQ(absent, 404);
    // The administrator's list supplies a record that already exists, so creating it again is a
    // conflict.
    const auto [doublon, conflit] = refusal(client().post("/eleves", tous.data[0]));
    EXPECT_EQ(doublon, 409);
    // A copy under a new id, so that the missing name is what gets refused and not a repeated id.
    Json sansNom = tous.data[0];
    sansNom["id"] = "eleve_sans_nom";
    sansNom.erase("nom");
    const auto [invalide, details] = refusal(client().post("/eleves", sansNom));
    EXPECT_EQ(invalide, 422);
    EXPECT_TRUE(details["details"].contains("nom"));
    const auto sansClasse = run(client().get("/eleves", {.query = {{"sansClasse", "true"}, {"q", "MAIGA"}}}));
    for (const Json& e : sansClasse.data)
        EXPECT_TRUE(e["classeId"].is_null());
}

} // namespace
