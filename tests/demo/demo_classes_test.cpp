// The class repository and use cases, for real, against the demonstration service: the demo
// classes, a class created and filled with students without class, its archive, the rights, and
// changes made offline then pushed by a synchronisation run.

#include "demo_app_fixture.h"

#include "core/sync/sync_engine.h"
#include "core/utils/clock_id_generator.h"
#include "demo-service/demo_school.h"
#include "features/classes/data/datasources/classe_local_data_source.h"
#include "features/classes/data/datasources/classe_remote_data_source.h"
#include "features/classes/data/repositories/classe_repository_impl.h"
#include "features/classes/domain/usecases/classes_usecases.h"
#include "features/eleves/data/datasources/eleve_local_data_source.h"
#include "features/eleves/data/datasources/eleve_remote_data_source.h"
#include "features/eleves/data/repositories/eleve_repository_impl.h"

#include <algorithm>

using namespace korvane;
using namespace korvane::test;

namespace {

// Runs the class use cases on a repository built from the real remote and local data sources. The
// repository shares the fixture's database, connectivity and queue with the engine that
// synchroniser() creates: a change made while source->up is false comes back as deferred, waits in
// the queue, and is pushed by the next run. Tests then read the service directly through client(),
// so that the repository's own view is not the only witness. Each test signs in first, since
// rights depend on the account.
class DemoClasses : public DemoStoreFixture {
protected:
    DemoClasses() {
        repository = std::make_shared<ClasseRepositoryImpl>(
            std::make_shared<ClasseRemoteDataSourceImpl>(shared),
            std::make_shared<ClasseLocalDataSourceImpl>(db), connectivity, queue);
    }
    // Lets go of the repository, then runs the events still pending while the fixture's database,
    // queue and connectivity exist: the base class is destroyed only after this body.
    ~DemoClasses() override {
        repository.reset();
        drainEvents();
    }

    // A failure is recorded with its message but does not end the test: the caller gets a default
    // T, such as an empty list. That is why a size is asserted before a list is indexed.
    template <typename T> T ok(Result<T> result) {
        EXPECT_FALSE(result.isFailure())
            << (result.isFailure() ? result.failure()->message().toStdString() : "");
        return result.valueOrNull().value_or(T{});
    }
    std::vector<Classe> lister(FiltreClasses filtre) {
        return ok(run(ListerClassesUseCase(repository).call(filtre)));
    }

    // One synchronisation run of the signed-in account.
    SyncReport synchroniser() {
        SyncEngine engine(shared, connectivity, db, QStringLiteral("etab_lespalmiers"),
                          std::chrono::hours(1));
        const SyncReport report = run(engine.synchronize());
        // The engine is a local variable, so it is disposed of before it goes out of scope; the
        // report is already held by then.
        run(engine.dispose());
        return report;
    }

    std::shared_ptr<ClasseRepositoryImpl> repository;
};

TEST_F(DemoClasses, TheDirectorCreatesAClassFillsItAndArchivesIt) {
    signIn("directeur@korvane.test");
    const auto annee = FiltreClasses{.anneeAcademique = anneeCourante(), .actif = true};
    const auto demo = lister(annee);
    ASSERT_EQ(demo.size(), 14u);
    EXPECT_TRUE(std::any_of(demo.begin(), demo.end(), [](const Classe& c) {
        return c.id == QStringLiteral("cls_lp_6a") && c.niveau == NiveauScolaire::sixieme &&
               c.effectifActuel > 0;
    }));
    EXPECT_EQ(lister({.actif = false}).size(), 2u);

    // The id is made on the client, so the later calls can name the class without reading it from
    // the creation's answer.
    const Classe nouvelle{.id = ClockIdGenerator::milliseconds(QStringLiteral("cls_")),
                          .nom = QStringLiteral("6e D"),
                          .niveau = NiveauScolaire::sixieme,
                          .anneeAcademique = anneeCourante(),
                          .etablissementId = QStringLiteral("etab_lespalmiers"),
                          .effectifMax = 40};
    ok(run(CreerClasseUseCase(repository).call(nouvelle)));

    const auto sansClasse =
        ok(run(ObtenirElevesSansClasseUseCase(repository).call(QStringLiteral("etab_lespalmiers"))));
    // The next line indexes the first three entries, hence an assertion that stops the test.
    ASSERT_GE(sansClasse.size(), 3u);
    const QStringList trois{sansClasse[0].id, sansClasse[1].id, sansClasse[2].id};
    ok(run(AffecterElevesClasseUseCase(repository).call({nouvelle.id, trois})));

    const auto apres = lister(annee);
    // nouvelle still holds the values it was built with. The search therefore relies on the
    // equality of Classe leaving out the headcount, now 3, and, in the archived list further down,
    // the active flag.
    const auto it = std::find(apres.begin(), apres.end(), nouvelle);
    ASSERT_NE(it, apres.end());
    EXPECT_EQ(it->effectifActuel, 3);
    const auto roster = ok(run(ObtenirElevesDeClasseUseCase(repository).call(nouvelle.id)));
    EXPECT_EQ(roster.size(), 3u);

    // Archiving moves the class from one list to the other: it must leave the active classes of
    // the year and appear among the inactive ones.
    ok(run(SupprimerClasseUseCase(repository).call({nouvelle.id, false})));
    const auto actives = lister(annee);
    EXPECT_EQ(std::find(actives.begin(), actives.end(), nouvelle), actives.end());
    const auto archivees = lister({.actif = false});
    EXPECT_NE(std::find(archivees.begin(), archivees.end(), nouvelle), archivees.end());
}

TEST_F(DemoClasses, TheTeacherReadsButCannotCreateAndTheParentCannotRead) {
    signIn("enseignant@korvane.test");
    EXPECT_FALSE(lister({}).empty());
    const auto refus = run(CreerClasseUseCase(repository)
                               .call(Classe{.id = QStringLiteral("cls_prof"),
                                            .nom = QStringLiteral("6e P"),
                                            .anneeAcademique = anneeCourante(),
                                            .etablissementId = QStringLiteral("etab_lespalmiers")}));
    ASSERT_TRUE(refus.isFailure());
    // In the service's own words.
    EXPECT_EQ(refus.failure()->message(),
              QStringLiteral("Vous n'avez pas le droit de modifier les classes."));

    // The raw client does not carry the teacher's session, so the service answers 401 although an
    // account is signed in.
    EXPECT_EQ(refusal(raw->get("/classes")).first, 401);
    signIn("parent@korvane.test");
    EXPECT_EQ(clientFailure(client().get("/classes")) != nullptr, true);
}

TEST_F(DemoClasses, AStudentOfAnotherEstablishmentIsRefusedAndNothingMoves) {
    signIn("admin@korvane.test");
    const auto avant = run(client().get("/classes/cls_lp_6a")).data;
    // The list mixes a student who has no class with one of another establishment. It is refused
    // whole: the class must compare equal to its record from before, and the first student must
    // still have no class.
    const auto [status, body] = refusal(client().post("/classes/cls_lp_6a/affecter-eleves",
                                                      {{"eleveIds", {"eleve_lp_0001", "eleve_ext_486"}}}));
    EXPECT_EQ(status, 422);
    EXPECT_EQ(run(client().get("/classes/cls_lp_6a")).data, avant);
    EXPECT_TRUE(run(client().get("/eleves/eleve_lp_0001")).data["classeId"].is_null());
}

// The head changes a class offline; the censor archives it online; the head's queued change,
// pushed at his next run, leaves it archived: an edit never brings a class back.
TEST_F(DemoClasses, AClassChangedOfflineThenArchivedOnlineStaysArchived) {
    signIn("directeur@korvane.test");
    Classe classe = ok(run(ObtenirClasseUseCase(repository).call(QStringLiteral("cls_lp_6a"))));
    // From here the repository takes itself to be offline, so the edit is queued. client() does
    // not go by this flag and still reaches the service, which lets the censor archive the class
    // in the meantime.
    source->up = false;
    classe.nom = QStringLiteral("6e A bilingue");
    EXPECT_TRUE(ok(run(ModifierClasseUseCase(repository).call({classe}))).deferred);

    signIn("censeur@korvane.test");
    run(client().del(QStringLiteral("/classes/cls_lp_6a")));
    EXPECT_EQ(run(client().get("/classes/cls_lp_6a")).data["actif"], false);

    // The run belongs to the signed-in account, so the head signs in again before the queued edit
    // is pushed.
    signIn("directeur@korvane.test");
    source->up = true;
    EXPECT_EQ(synchroniser().pushedCount, 1);
    const Json apres = run(client().get("/classes/cls_lp_6a")).data;
    // Both changes are kept: the name from the late edit, the inactive state from the archive made
    // before it arrived.
    EXPECT_EQ(apres["nom"], "6e A bilingue");
    EXPECT_EQ(apres["actif"], false);
    // The next read brings the service's record behind: archived.
    ok(run(ObtenirClasseUseCase(repository).call(QStringLiteral("cls_lp_6a"))));
    // A second data source on the same database reads what was stored. The test polls because the
    // record may be written after the read has answered.
    EXPECT_TRUE(spinUntil([&] {
        const auto locale = run(ClasseLocalDataSourceImpl(db).obtenirParId(QStringLiteral("cls_lp_6a")));
        return locale && !locale->actif;
    }));
}

// An edit's body carries no "actif": the service keeps the class archived or active as it was; a
// body that names it decides.
TEST_F(DemoClasses, AChangeWithoutTheActiveFlagKeepsTheServicesOwn) {
    signIn("directeur@korvane.test");
    run(client().del(QStringLiteral("/classes/cls_lp_4a")));
    // The whole record is fetched and sent back with only the name changed and the flag taken out,
    // so nothing else can account for the result.
    Json classe = run(client().get("/classes/cls_lp_4a")).data;
    classe.erase("actif");
    classe["nom"] = "4e A bis";
    EXPECT_EQ(run(client().put("/classes/cls_lp_4a", classe)).data["actif"], false);
    classe["actif"] = true;
    EXPECT_EQ(run(client().put("/classes/cls_lp_4a", classe)).data["actif"], true);
    // The same body without the flag now has to leave the class active. With the first case, which
    // left it archived, this shows that the stored value is kept and that no fixed default is
    // applied.
    classe.erase("actif");
    EXPECT_EQ(run(client().put("/classes/cls_lp_4a", classe)).data["actif"], true);
}

// Archiving and assigning offline are queued, survive a refresh, and reach the service at the
// next run.
TEST_F(DemoClasses, AnArchiveAndAnAssignmentMadeOfflineReachTheServiceAtTheNextRun) {
    signIn("directeur@korvane.test");
    // The classes, then the students, are read while still online, so that the offline changes
    // below have local records to work on.
    ASSERT_FALSE(lister({}).empty());
    // The student list read once: the store holds the students.
    EleveRepositoryImpl eleves(std::make_shared<EleveRemoteDataSourceImpl>(shared),
                               std::make_shared<EleveLocalDataSourceImpl>(db), connectivity, queue);
    ASSERT_FALSE(run(eleves.rechercher({})).isFailure());
    const auto sansClasse =
        ok(run(ObtenirElevesSansClasseUseCase(repository).call(QStringLiteral("etab_lespalmiers"))));
    ASSERT_GE(sansClasse.size(), 1u);
    const QString eleveId = sansClasse[0].id;

    source->up = false;
    EXPECT_TRUE(
        ok(run(SupprimerClasseUseCase(repository).call({QStringLiteral("cls_lp_5a"), false}))).deferred);
    EXPECT_TRUE(
        ok(run(AffecterElevesClasseUseCase(repository).call({QStringLiteral("cls_lp_6a"), {eleveId}})))
            .deferred);

    // Back online, a refresh leaves both as made here.
    source->up = true;
    // Nothing has been pushed yet: the service still holds cls_lp_5a as active and the student as
    // without class. The refreshed lists must show the queued changes over those older records.
    const auto actives = lister({.actif = true});
    EXPECT_TRUE(std::none_of(actives.begin(), actives.end(),
                             [](const Classe& c) { return c.id == QStringLiteral("cls_lp_5a"); }));
    const auto roster = ok(run(ObtenirElevesDeClasseUseCase(repository).call(QStringLiteral("cls_lp_6a"))));
    EXPECT_TRUE(std::any_of(roster.begin(), roster.end(), [&](const Eleve& e) { return e.id == eleveId; }));

    // The archive, the assignment, and the student's instalments behind it.
    EXPECT_EQ(synchroniser().pushedCount, 3);
    EXPECT_EQ(run(client().get("/classes/cls_lp_5a")).data["actif"], false);
    EXPECT_EQ(run(client().get(QStringLiteral("/eleves/") + eleveId)).data["classeId"], "cls_lp_6a");
    // The instalment record's id joins the student and the year: student X in year Y gives
    // ech_X_Y. No step above creates it by name; it comes with the assignment.
    EXPECT_TRUE(service().school().findRecord(QStringLiteral("echeanciers"),
                                              QStringLiteral("ech_%1_%2").arg(eleveId, anneeCourante())));
}

} // namespace
