// A sibling discount spread over a student's instalments (demo student 26-0020: 10 000 off a
// schedule of 70 000, paid instalment by instalment at what the service's account asked): the cash
// desk's lines, which the client works out from the schedule, the aids and the payments, leave on
// each instalment what the account leaves, and add up to the net due and the balance shown.

#include "demo_app_fixture.h"

#include "demo-service/demo_school.h"
#include "features/frais/data/compte_eleve_data.h"
#include "features/frais/data/datasources/frais_local_data_source.h"
#include "features/frais/data/datasources/frais_remote_data_source.h"
#include "features/frais/data/repositories/frais_repository_impl.h"

using namespace korvane;
using namespace korvane::test;

namespace {

using DemoInstalmentRests = DemoStoreFixture;

TEST_F(DemoInstalmentRests, EachInstalmentLeavesWhatTheAccountLeavesAndTheLinesAddUpToTheNet) {
    QString eleveId;
    for (const demo::DemoRecord& e : service().school().records(QStringLiteral("eleves")))
        if (e.data.value("matricule", std::string()) == "26-0020")
            eleveId = e.id();
    ASSERT_FALSE(eleveId.isEmpty());
    signIn("comptable@korvane.test");
    FraisRepositoryImpl repository(std::make_shared<FraisRemoteDataSourceImpl>(shared),
                                   std::make_shared<FraisLocalDataSourceImpl>(db), connectivity, queue);
    const auto lu = run(repository.obtenirDossierEleve(anneeCourante(), eleveId));
    ASSERT_TRUE(lu.isSuccess()) << lu.failure()->message().toStdString();
    const DossierFinancier& dossier = lu.value();
    ASSERT_EQ(dossier.montantTotalBrut(), Montant(70000));
    ASSERT_EQ(dossier.totalRemises(), Montant(10000));
    const CompteEleve compte = run(CompteEleveDataSource(shared).charger(eleveId));
    ASSERT_EQ(compte.echeances.size(), 4u);

    MontantSum lignes;
    MontantSum restes;
    std::size_t tranche = 0;
    for (const EtatLigneTarifaire& etat : dossier.etats()) {
        if (!etat.ligne.obligatoire)
            continue;
        ASSERT_LT(tranche, compte.echeances.size());
        const EcheanceCompte& echeance = compte.echeances[tranche++];
        SCOPED_TRACE(echeance.libelle.toStdString());
        EXPECT_EQ(etat.remainingDue(), echeance.reste);
        EXPECT_EQ(etat.paye, echeance.paye);
        lignes += etat.paye;
        lignes += etat.remainingDue();
        restes += etat.remainingDue();
    }
    EXPECT_EQ(lignes.value(), dossier.montantNet());
    EXPECT_EQ(dossier.montantNet(), Montant(60000));
    EXPECT_EQ(restes.value(), dossier.soldeRestant());
    EXPECT_EQ(dossier.soldeRestant(), compte.reste);
}

} // namespace
