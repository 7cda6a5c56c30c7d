// Payroll against the demonstration service: the real repository and action notifier.

#include "core/core_providers.h"
#include "demo-service/demo_school.h"
#include "demo_fixture.h"
#include "features/rh/data/repositories/rh_repository.h"
#include "features/rh/presentation/providers/rh_providers.h"
#include "framework/state/provider_scope.h"

using namespace korvane;
using namespace korvane::test;

namespace {

// Runs payroll without a page: data is read through the repository and actions go through the
// notifier, both taken from one provider scope whose API client is replaced by the fixture's. An
// action leaves its outcome in rhActionProvider, where message() picks it up, so a test reads it
// before starting the next action. Signing in as someone else changes the account behind the same
// scope.
class DemoRh : public DemoFixture {
protected:
    // The scope goes first, while the fixture's client still exists, and the events its teardown
    // left behind are then drained.
    ~DemoRh() override {
        scope.reset();
        drainEvents();
    }

    std::shared_ptr<RhRepository> repository() { return scope->read(rhRepositoryProvider); }
    RhActionNotifier& notifier() { return scope->read(rhActionProvider.notifier()); }
    // addMonths keeps the date valid by shortening the day, so 31 March gives the end of February
    // and January gives December of the year before.
    QString moisPrecedent() const { return moisCode(clock.nowLocal().date().addMonths(-1)); }
    // A state other than success yields a fixed text, so a failed action appears as a mismatch in
    // the comparison.
    QString message() {
        const RhActionState etat = scope->read(rhActionProvider);
        const auto* succes = etat.as<RhSuccess>();
        return succes ? succes->message : QStringLiteral("(pas de succès)");
    }

    // Borrowed from the fixture through an empty deleter. It must stay declared before scope,
    // whose initialiser uses it.
    std::shared_ptr<ApiClient> shared{api.get(), [](ApiClient*) {}};
    std::unique_ptr<state::ProviderScope> scope = std::make_unique<state::ProviderScope>(
        std::vector<state::Override>{apiClientProvider.overrideWithValue(shared)});
};

} // namespace

TEST_F(DemoRh, TheAccountantRunsTheMonthsPay) {
    signIn("comptable@korvane.test");
    const auto employes = run(repository()->listerEmployes());
    ASSERT_TRUE(employes.isSuccess()) << employes.failure()->message().toStdString();
    ASSERT_EQ(employes.value().size(), 8u);
    QStringList sansContrat;
    for (const Employe& e : employes.value())
        if (!e.contratActif)
            sansContrat << e.nomComplet();
    // Exactly one name is required, as the expected messages below insert sansContrat[0].
    ASSERT_EQ(sansContrat.size(), 1);

    const QString attendu = "7 fiche(s) générée(s) · sans contrat : " + sansContrat[0] + ".";
    EXPECT_FALSE(run(notifier().genererPaieDuMois(demo::DemoSchool::etablissementId)));
    EXPECT_EQ(message(), attendu);
    // Running the same month twice creates nothing more: the seven payslips are counted as already
    // made, and the employee without a contract is named again.
    EXPECT_FALSE(run(notifier().genererPaieDuMois(demo::DemoSchool::etablissementId)));
    EXPECT_EQ(message(), "0 fiche(s) générée(s) · 7 déjà faite(s) · sans contrat : " + sansContrat[0] + ".");

    const auto fiches = run(repository()->listerFiches(moisCode(scope->read(moisPaieProvider))));
    ASSERT_TRUE(fiches.isSuccess());
    ASSERT_EQ(fiches.value().size(), 7u);
    const FichePaie premiere = fiches.value()[0];
    EXPECT_TRUE(premiere.estPreparee());
    run(notifier().verser(premiere.id, "especes", ""));
    EXPECT_EQ(message(), "Fiche versée.");
    // The payslip is read again from the service, since the one held in premiere is a copy from
    // before the payment.
    const auto versee = run(repository()->detailFiche(premiere.id));
    ASSERT_TRUE(versee.isSuccess());
    EXPECT_EQ(versee.value().statut, "payee");
    EXPECT_EQ(versee.value().modeVersement, QString("especes"));
    // Paying it again is refused.
    run(notifier().verser(premiere.id, "especes", ""));
    // The second payment must leave the error state, replacing the success of the first.
    EXPECT_TRUE(scope->read(rhActionProvider).is<RhError>());

    // A second payslip for the same month is a conflict; a staff member without contract is refused.
    GenererFichePayload encore{premiere.employeId, premiere.moisPaie, demo::DemoSchool::etablissementId, {}};
    const auto doublon = run(repository()->genererFiche(encore));
    ASSERT_TRUE(doublon.isFailure());
    EXPECT_EQ(doublon.failure()->message(), "Fiche déjà générée pour ce mois.");
}

TEST_F(DemoRh, LastMonthsPayAndLedgerAgree) {
    signIn("comptable@korvane.test");
    const auto fiches = run(repository()->listerFiches(moisPrecedent(), true));
    ASSERT_TRUE(fiches.isSuccess());
    ASSERT_EQ(fiches.value().size(), 8u);
    int payees = 0;
    for (const FichePaie& f : fiches.value()) {
        payees += f.estPayee();
        ASSERT_TRUE(f.employe);
        // The number carries the month without its dash: 2026-01 gives the prefix FP-202601-.
        EXPECT_TRUE(f.numero.startsWith("FP-" + QString(moisPrecedent()).remove('-') + "-"))
            << f.numero.toStdString();
        // A cancelled payslip must carry a reason that is not empty.
        if (f.estAnnulee()) {
            EXPECT_TRUE(f.motifAnnulation && !f.motifAnnulation->isEmpty());
        }
    }
    EXPECT_EQ(payees, 7);

    const auto livre =
        run(repository()->livrePaie(moisPrecedent(), demo::DemoSchool::etablissementId, "declares"));
    ASSERT_TRUE(livre.isSuccess());
    // Five declared lines here and two undeclared ones at the end make seven, the number of
    // payslips counted as paid above.
    ASSERT_EQ(livre.value().lignes.size(), 5u);
    EXPECT_EQ(livre.value().etablissement.nom, "Complexe scolaire Les Palmiers");
    // Each column's total must equal the sum of its lines. The sums are whole numbers, so the
    // comparison is exact.
    for (const QString& colonne : LigneLivre::colonnes()) {
        qint64 somme = 0;
        for (const LigneLivre& ligne : livre.value().lignes)
            somme += ligne[colonne];
        EXPECT_EQ(somme, montantDe(livre.value().totaux, colonne)) << colonne.toStdString();
    }
    // Net pay is total salary less total deductions: 150000 with 20000 withheld must show 130000.
    for (const LigneLivre& ligne : livre.value().lignes)
        EXPECT_EQ(ligne["net"], ligne["salaireTotal"] - ligne["totalRetenues"])
            << ligne.nomComplet.toStdString();
    const auto autres =
        run(repository()->livrePaie(moisPrecedent(), demo::DemoSchool::etablissementId, "non_declares"));
    ASSERT_TRUE(autres.isSuccess());
    EXPECT_EQ(autres.value().lignes.size(), 2u);
}

TEST_F(DemoRh, OnlyTheDirectionAndTheAccountsMayReadThePay) {
    signIn("enseignant@korvane.test");
    const auto refus = run(repository()->listerEmployes());
    ASSERT_TRUE(refus.isFailure());
    // The failure's type is checked as well as its text, so the refusal is known to be about
    // rights and not another error.
    EXPECT_TRUE(refus.failure()->is<ForbiddenFailure>());
    EXPECT_EQ(refus.failure()->message(), "Accès réservé à la direction et à la comptabilité.");

    signIn("comptable@korvane.test");
    EXPECT_EQ(run(repository()->detailFiche("fp_inconnue")).failure()->message(),
              "Fiche de paie introuvable.");
    // Without contract: 422 with its detail.
    GenererFichePayload sansContrat{"emp_lp_08", "2026-01", demo::DemoSchool::etablissementId, {}};
    const auto sans = run(repository()->genererFiche(sansContrat));
    ASSERT_TRUE(sans.isFailure());
    EXPECT_EQ(sans.failure()->message(), "Aucun contrat actif pour cet employé.");
    EmployePayload vide;
    // The name holds two spaces, not an empty string, and the creation must still be refused as
    // missing a required field.
    vide.nom = "  ";
    EXPECT_EQ(run(repository()->creerEmploye(vide)).failure()->message(), "Ce champ est requis.");
}
