// Head counts of classes with only part of the school on this computer: an offline assignment moves
// a class's count by the students it moves, the students without a class stay offered offline, and
// a run leaves the service's counts, or those from before a move it refused. A student moved
// through his own record (enrolled into a class, moved, taken out) counts as an assignment does.

#include "demo_refusal_fixture.h"

#include "demo-service/demo_school.h"
#include "features/classes/data/datasources/classe_local_data_source.h"
#include "features/classes/domain/usecases/classes_usecases.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "features/eleves/presentation/providers/eleves_providers.h"

using namespace korvane;
using namespace korvane::test;

namespace {

class ClassCounts : public DemoRefusalFixture {
protected:
    qint64 ici(const QString& classeId) {
        const std::optional<Classe> c = run(ClasseLocalDataSourceImpl(db).obtenirParId(classeId));
        return c ? c->effectifActuel : -1;
    }
    qint64 auService(const QString& classeId) {
        const demo::DemoRecord* c = service().school().findRecord(QStringLiteral("classes"), classeId);
        return c ? c->data.value("effectifActuel", qint64(-1)) : -1;
    }
    std::vector<Eleve> candidats() {
        const auto lus = run(scope->read(obtenirElevesSansClasseUseCaseProvider)->call(kEtablissement));
        EXPECT_TRUE(lus.isSuccess()) << (lus.isFailure() ? lus.failure()->message().toStdString() : "");
        settle();
        return lus.isSuccess() ? lus.value() : std::vector<Eleve>{};
    }
};

} // namespace

// The classes' list and the add list read online, none of the two classes' students: two students
// assigned offline, one to each; the service refuses the one whose class it no longer holds.
TEST_F(ClassCounts, AnOfflineAssignmentMovesTheCountsByItsStudentsAndARunLeavesTheServicesOrTheFormerOnes) {
    const QString accepte = QStringLiteral("cls_lp_6a");
    const QString refuse = QStringLiteral("cls_lp_5a");
    signInAs("directeur@korvane.test");
    ASSERT_TRUE(run(scope->read(listerClassesUseCaseProvider)->call(FiltreClasses{})).isSuccess());
    settle();
    const qint64 accepteAvant = auService(accepte);
    const qint64 refuseAvant = auService(refuse);
    ASSERT_GT(accepteAvant, 2);
    ASSERT_EQ(ici(accepte), accepteAvant);
    ASSERT_EQ(ici(refuse), refuseAvant);
    const std::vector<Eleve> enLigne = candidats();
    ASSERT_GE(enLigne.size(), 3u);

    source->up = false;
    for (const auto& [classeId, eleve] :
         {std::pair{accepte, enLigne[0].id}, std::pair{refuse, enLigne[1].id}}) {
        const auto affectation =
            run(scope->read(affecterElevesClasseUseCaseProvider)->call({classeId, QStringList{eleve}}));
        ASSERT_TRUE(affectation.isSuccess());
        EXPECT_TRUE(affectation.value().deferred);
    }
    settle();
    EXPECT_EQ(ici(accepte), accepteAvant + 1);
    EXPECT_EQ(ici(refuse), refuseAvant + 1);
    EXPECT_EQ(candidats().size(), enLigne.size() - 2) << "the add list offline";

    ASSERT_TRUE(service().school().removeRecord(QStringLiteral("classes"), refuse));
    source->up = true;
    const SyncReport rapport = synchronize();
    EXPECT_EQ(rapport.failedCount, 1) << "the refused assignment";
    EXPECT_EQ(auService(accepte), accepteAvant + 1);
    EXPECT_EQ(ici(accepte), auService(accepte));
    EXPECT_EQ(ici(refuse), refuseAvant);
}

// Two new classes of 40; a student enrolled into the first through the enrolment, then moved to the
// second and taken out of it through his edit: after each save and a read of the classes, each
// class counts him where he is, on the service and here.
TEST_F(ClassCounts, AStudentMovedThroughHisOwnRecordCountsInHisClassAfterARead) {
    signInAs("directeur@korvane.test");
    const QString premiere = QStringLiteral("cls_nouvelle_a");
    const QString seconde = QStringLiteral("cls_nouvelle_b");
    for (const QString& id : {premiere, seconde}) {
        const Classe classe{.id = id,
                            .nom = QStringLiteral("6e ") + id.right(1).toUpper(),
                            .niveau = NiveauScolaire::sixieme,
                            .anneeAcademique = anneeCourante(),
                            .etablissementId = kEtablissement,
                            .effectifMax = 40};
        ASSERT_TRUE(run(scope->read(creerClasseUseCaseProvider)->call(classe)).isSuccess());
    }
    Eleve eleve;
    eleve.id = QStringLiteral("eleve_nouveau");
    eleve.nom = QStringLiteral("Bako");
    eleve.prenoms = QStringLiteral("Aïcha");
    eleve.dateNaissance = QDateTime(QDate(2014, 3, 2), QTime(0, 0), Qt::UTC);
    eleve.lieuNaissance = QStringLiteral("Niamey");
    eleve.sexe = Sexe::feminin;
    eleve.etablissementId = kEtablissement;
    eleve.dateInscription = async::clock().nowUtc();
    eleve.parents = {ParentEleve{.id = QStringLiteral("par_nouveau"),
                                 .nom = QStringLiteral("Bako"),
                                 .prenoms = QStringLiteral("Issa"),
                                 .lien = LienParente::pere,
                                 .telephone = QStringLiteral("96 00 11 22"),
                                 .estPrincipal = true}};

    struct Move {
        const char* what;
        bool inscription;
        std::optional<QString> classeId;
        qint64 premiere;
        qint64 seconde;
    };
    for (const Move& move : {Move{"enrolled into the first", true, premiere, 1, 0},
                             Move{"moved to the second", false, seconde, 0, 1},
                             Move{"taken out", false, std::nullopt, 0, 0}}) {
        SCOPED_TRACE(move.what);
        eleve.classeId = move.classeId;
        const auto saved = move.inscription
                               ? run(scope->read(inscrireEleveUseCaseProvider)->call(eleve))
                               : run(scope->read(modifierEleveUseCaseProvider)->call(eleve));
        ASSERT_TRUE(saved.isSuccess()) << saved.failure()->message().toStdString();
        ASSERT_FALSE(saved.value().deferred);
        eleve = saved.value().value;
        settle();
        ASSERT_TRUE(run(scope->read(listerClassesUseCaseProvider)->call(FiltreClasses{})).isSuccess());
        settle();
        EXPECT_EQ(auService(premiere), move.premiere);
        EXPECT_EQ(auService(seconde), move.seconde);
        EXPECT_EQ(ici(premiere), move.premiere);
        EXPECT_EQ(ici(seconde), move.seconde);
    }
}
