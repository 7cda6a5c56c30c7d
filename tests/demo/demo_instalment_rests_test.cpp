// A sibling discount spread over a student's instalments (demo student 26-0020: 10 000 off a
// schedule of 70 000, paid instalment by instalment at what the service's account asked): the cash
// desk's lines, which the client works out from the schedule, the aids and the payments, leave on
// each instalment what the account leaves, and add up to the net due and the balance shown. A
// percentage aid whose amount falls on a fraction leaves the desk and the account the same balance.

#include "demo_app_fixture.h"

#include "core/routing/app_routes.h"
#include "core/utils/currency_formatter.h"
#include "demo-service/demo_comptes.h"
#include "demo-service/demo_frais.h"
#include "demo-service/demo_school.h"
#include "features/frais/caisse/presentation/pages/encaissement_page.h"
#include "features/frais/caisse/presentation/widgets/caisse_panes.h"
#include "features/frais/data/compte_eleve_data.h"
#include "features/frais/data/datasources/frais_local_data_source.h"
#include "features/frais/data/datasources/frais_remote_data_source.h"
#include "features/frais/data/repositories/frais_repository_impl.h"
#include "features/frais/recu/presentation/widgets/recu_paiement_dialog.h"

#include <QLabel>

#include <cmath>
#include <set>

using namespace korvane;
using namespace korvane::test;

namespace {

using DemoInstalmentRests = DemoStoreFixture;

// The student's file as the client's repository works it out and the account as the service
// returns it are read separately, then walked side by side, so an amount rounded or spread
// differently on one side shows up on the instalment concerned.
TEST_F(DemoInstalmentRests, EachInstalmentLeavesWhatTheAccountLeavesAndTheLinesAddUpToTheNet) {
    QString eleveId;
    // The student is found by matricule in the service's own records, since the id is not fixed
    // here; an empty id stops the test before anyone signs in.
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
    // The figures everything below rests on: 70 000 gross less 10 000 of discount gives the net of
    // 60 000 checked after the loop. If the demo data change, the test stops here instead of
    // failing on each line.
    ASSERT_EQ(dossier.montantTotalBrut(), Montant(70000));
    ASSERT_EQ(dossier.totalRemises(), Montant(10000));
    const CompteEleve compte = run(CompteEleveDataSource(shared).charger(eleveId));
    ASSERT_EQ(compte.echeances.size(), 4u);

    MontantSum lignes;
    MontantSum restes;
    // Counts the compulsory lines only: an optional line is skipped before it can take an
    // instalment. The pairing is by position, so both lists must keep the same order.
    std::size_t tranche = 0;
    for (const EtatLigneTarifaire& etat : dossier.etats()) {
        if (!etat.ligne.obligatoire)
            continue;
        // Checked before the index is used: a fifth compulsory line would otherwise read past the
        // four instalments.
        ASSERT_LT(tranche, compte.echeances.size());
        const EcheanceCompte& echeance = compte.echeances[tranche++];
        SCOPED_TRACE(echeance.libelle.toStdString());
        EXPECT_EQ(etat.remainingDue(), echeance.reste);
        EXPECT_EQ(etat.paye, echeance.paye);
        // Paid plus remaining is what a line costs once its share of the discount is off. Over the
        // compulsory lines this must give 60 000; a share left out would push the sum towards 70
        // 000.
        lignes += etat.paye;
        lignes += etat.remainingDue();
        restes += etat.remainingDue();
    }
    EXPECT_EQ(lignes.value(), dossier.montantNet());
    EXPECT_EQ(dossier.montantNet(), Montant(60000));
    EXPECT_EQ(restes.value(), dossier.soldeRestant());
    EXPECT_EQ(dossier.soldeRestant(), compte.reste);
}

using DemoAidRounding = DemoAppFixture;
using demo::Json;

// 33.33 % of the compulsory lines of a primary class (46 000) is 15 331.8: the cashier opens a
// student without payments or aids who was just granted it. The desk's balance is the service's
// account's, and "Solder tout" taken in cash leaves nothing owing on the service.
TEST_F(DemoAidRounding, APercentageAidOnAFractionLeavesTheDeskAndTheAccountTheSameBalance) {
    // The test works on the service's records directly, before the client starts, so the new aid
    // is already there when the desk first reads the student.
    demo::DemoSchool& school = service.school();
    const QString annee = demo::anneeAcademiqueDe(async::clock().nowUtc());
    constexpr double pourcentage = 33.33;
    std::set<QString> dejaVus;
    // Students with a payment or an aid of whatever year are set aside, which leaves the aid added
    // below as the only deduction.
    for (const QString collection : {QStringLiteral("paiements"), QStringLiteral("boursesRemises")})
        for (const demo::DemoRecord& r : school.records(collection))
            dejaVus.insert(QString::fromStdString(r.data.value("eleveId", std::string())));
    // Sums the compulsory lines; a line without the flag counts as optional and one without an
    // amount as 0. The schedule must not be null, which the caller checks first.
    const auto base = [&](const Json* grille) {
        qint64 total = 0;
        for (const Json& ligne : grille->value("lignes", Json::array()))
            total += ligne.value("obligatoire", false) ? ligne.value("montant", qint64(0)) : 0;
        return total;
    };
    // Holds a copy of the record, so adding the aid to the school later does not affect it.
    std::optional<demo::DemoRecord> eleve;
    for (const demo::DemoRecord& e : school.records(QStringLiteral("eleves"))) {
        const auto classeId = demo::textOf(e.data, "classeId");
        const Json* grille = classeId ? demo::grilleActive(school, *classeId, annee) : nullptr;
        const double part = grille ? double(base(grille)) * pourcentage / 100.0 : 0.0;
        // A fraction of at least 0.5 is wanted because rounding and truncating then differ: 15
        // 331.8 becomes 15 332 or 15 331, hence a balance of 30 668 or 30 669. With a smaller
        // fraction both would agree and the test would prove nothing.
        if (grille && !dejaVus.count(e.id()) && part - std::floor(part) >= 0.5 &&
            e.data.value("etablissementId", std::string()) == demo::DemoSchool::etablissementId.toStdString()) {
            eleve = e;
            break;
        }
    }
    ASSERT_TRUE(eleve) << "a student whose aid falls on a fraction";
    // The amount is null and only the percentage is given, so each side has to work out the amount
    // itself.
    school.putRecord(QStringLiteral("boursesRemises"),
                     {{"id", "aid_tiers"},
                      {"categorie", "bourse"},
                      {"type", "etat"},
                      {"eleveId", demo::utf8(eleve->id())},
                      {"etablissementId", eleve->data["etablissementId"]},
                      {"anneeAcademique", demo::utf8(annee)},
                      {"libelle", "Bourse d'un tiers"},
                      {"montant", nullptr},
                      {"pourcentage", pourcentage},
                      {"limitesAuxTypes", Json::array()},
                      {"organismeFinanceur", "État du Niger"},
                      {"observations", nullptr},
                      {"actif", true}},
                     async::clock().nowUtc());
    // The service's account of the student, as its account route works it out.
    const auto resteAuService = [&] {
        // The records are gathered again at each call, so the call made after the payment counts
        // it.
        std::vector<const Json*> aides, paiements;
        for (const demo::DemoRecord& r : school.records(QStringLiteral("boursesRemises")))
            if (demo::textOf(r.data, "eleveId") == eleve->id())
                aides.push_back(&r.data);
        for (const demo::DemoRecord& r : school.records(QStringLiteral("paiements")))
            if (demo::textOf(r.data, "eleveId") == eleve->id())
                paiements.push_back(&r.data);
        const Json* grille = demo::grilleActive(school, *demo::textOf(eleve->data, "classeId"), annee);
        return demo::compteDemo(grille, aides, paiements, annee, async::clock().nowUtc()).reste;
    };

    demarrer(QStringLiteral("caissier@korvane.test"));
    app()->router()->push(AppRoutes::fraisEncaissement + QStringLiteral("?eleve=") + eleve->id());
    EncaissementPage* caisse = nullptr;
    // The page is looked up at each turn, as it may not be current right after the push. Leaving
    // "chargement" only means the load has ended, perhaps in an error, hence the check for
    // "dossier" next.
    ASSERT_TRUE(spinUntil(
        [&] {
            caisse = qobject_cast<EncaissementPage*>(app()->routerView()->currentPage());
            return caisse && caisse->paiement() && caisse->paiement()->etat() != "chargement";
        },
        15000));
    PaiementPane* pane = caisse->paiement();
    ASSERT_EQ(pane->etat(), "dossier");
    PaiementFormWidget* form = pane->formulaire();
    ASSERT_TRUE(form);
    auto* solde = form->findChild<QLabel*>(QStringLiteral("solde"));
    ASSERT_TRUE(solde);
    EXPECT_EQ(solde->text(), CurrencyFormatter::format(resteAuService())) << "the desk's balance";

    // No amount is typed, so what is paid is the desk's own idea of the balance: one franc of
    // difference with the account would remain owing or be overpaid.
    QTest::mouseClick(form->boutonSolderTout(), Qt::LeftButton);
    QTest::mouseClick(form->boutonEncaisser(), Qt::LeftButton);
    RecuPaiementDialog* recu = nullptr;
    // The visible receipt marks the payment as done; the service's account is read only after it.
    ASSERT_TRUE(spinUntil(
        [&] { return (recu = caisse->findChild<RecuPaiementDialog*>()) && recu->isVisible(); }, 15000));
    EXPECT_EQ(resteAuService(), 0) << "owing on the service after \"Solder tout\"";
    QTest::mouseClick(recu->boutonFermer(), Qt::LeftButton);
}

} // namespace
