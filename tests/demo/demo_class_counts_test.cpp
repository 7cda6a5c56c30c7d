// Head counts of classes with only part of the school on this computer: an offline assignment moves
// a class's count by the students it moves, the students without a class stay offered offline, and
// a run leaves the service's counts, or those from before a move it refused.

#include "demo_refusal_fixture.h"

#include "demo-service/demo_school.h"
#include "features/classes/data/datasources/classe_local_data_source.h"
#include "features/classes/domain/usecases/classes_usecases.h"
#include "features/classes/presentation/providers/classes_providers.h"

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
