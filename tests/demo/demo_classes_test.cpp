// The class repository and use cases, for real, against the demonstration service: the demo
// classes, a class created and filled with students without class, its archive, and the rights.

#include "demo_app_fixture.h"

#include "core/utils/clock_id_generator.h"
#include "features/classes/data/datasources/classe_local_data_source.h"
#include "features/classes/data/datasources/classe_remote_data_source.h"
#include "features/classes/data/repositories/classe_repository_impl.h"
#include "features/classes/domain/usecases/classes_usecases.h"

#include <algorithm>

using namespace korvane;
using namespace korvane::test;

namespace {

class DemoClasses : public DemoStoreFixture {
protected:
    DemoClasses() {
        repository = std::make_shared<ClasseRepositoryImpl>(
            std::make_shared<ClasseRemoteDataSourceImpl>(shared),
            std::make_shared<ClasseLocalDataSourceImpl>(db), connectivity, queue);
    }
    ~DemoClasses() override {
        repository.reset();
        drainEvents();
    }

    template <typename T> T ok(Result<T> result) {
        EXPECT_FALSE(result.isFailure())
            << (result.isFailure() ? result.failure()->message().toStdString() : "");
        return result.valueOrNull().value_or(T{});
    }
    std::vector<Classe> lister(FiltreClasses filtre) {
        return ok(run(ListerClassesUseCase(repository).call(filtre)));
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

    const Classe nouvelle{.id = ClockIdGenerator::milliseconds(QStringLiteral("cls_")),
                          .nom = QStringLiteral("6e D"),
                          .niveau = NiveauScolaire::sixieme,
                          .anneeAcademique = anneeCourante(),
                          .etablissementId = QStringLiteral("etab_lespalmiers"),
                          .effectifMax = 40};
    ok(run(CreerClasseUseCase(repository).call(nouvelle)));

    const auto sansClasse =
        ok(run(ObtenirElevesSansClasseUseCase(repository).call(QStringLiteral("etab_lespalmiers"))));
    ASSERT_GE(sansClasse.size(), 3u);
    const QStringList trois{sansClasse[0].id, sansClasse[1].id, sansClasse[2].id};
    ok(run(AffecterElevesClasseUseCase(repository).call({nouvelle.id, trois})));

    const auto apres = lister(annee);
    const auto it = std::find(apres.begin(), apres.end(), nouvelle);
    ASSERT_NE(it, apres.end());
    EXPECT_EQ(it->effectifActuel, 3);
    const auto roster = ok(run(ObtenirElevesDeClasseUseCase(repository).call(nouvelle.id)));
    EXPECT_EQ(roster.size(), 3u);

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
    EXPECT_EQ(refus.failure()->message(), QStringLiteral("Vous n'avez pas les permissions nécessaires."));

    EXPECT_EQ(refusal(raw->get("/classes")).first, 401);
    signIn("parent@korvane.test");
    EXPECT_EQ(clientFailure(client().get("/classes")) != nullptr, true);
}

TEST_F(DemoClasses, AStudentOfAnotherEstablishmentIsRefusedAndNothingMoves) {
    signIn("admin@korvane.test");
    const auto avant = run(client().get("/classes/cls_lp_6a")).data;
    const auto [status, body] = refusal(client().post("/classes/cls_lp_6a/affecter-eleves",
                                                      {{"eleveIds", {"eleve_lp_0001", "eleve_ext_486"}}}));
    EXPECT_EQ(status, 422);
    EXPECT_EQ(run(client().get("/classes/cls_lp_6a")).data, avant);
    EXPECT_TRUE(run(client().get("/eleves/eleve_lp_0001")).data["classeId"].is_null());
}

} // namespace
