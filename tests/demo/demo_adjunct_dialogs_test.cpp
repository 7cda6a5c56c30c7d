// The statement's paid-line and payment dialogs against the demonstration service.

#include "core/auth/session_providers.h"
#include "core/core_providers.h"
#include "demo_fixture.h"
#include "features/vacataires/presentation/providers/vacataires_providers.h"
#include "features/vacataires/presentation/widgets/etat_dialogs.h"
#include "framework/pdf/memory_print_sink.h"
#include "framework/state/provider_scope.h"
#include "framework/ui/busy_button.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace korvane;
using namespace korvane::test;
using namespace korvane::vacataires;

namespace {

// Works through the two dialogs on last month's statement: the receipt of the paid line is
// cancelled with a reason, then the same line is paid again in cash. The statement is read from
// the repository after each dialog, so the checks rest on what the service holds and not on what
// the dialog reports. Printing goes to a sink in memory, whose job name must carry the new
// receipt's number.
class DemoAdjunctDialogs : public DemoFixture {
protected:
    ~DemoAdjunctDialogs() override {
        // The scope goes while the members and the base fixture it was built over still exist;
        // pending events are run before those go too.
        scope.reset();
        drainEvents();
    }

    EtatVacation etat() {
        // addMonths keeps to the month's length: from 31 March it gives 28 or 29 February, so the
        // code is that of the previous month on whichever day the test runs.
        const auto lu = run(scope->read(vacatairesRepositoryProvider)
                                ->etatMensuel(moisCodeVacation(clock.nowLocal().date().addMonths(-1)), std::nullopt));
        EXPECT_TRUE(lu.isSuccess()) << (lu.isFailure() ? lu.failure()->message().toStdString() : "");
        // A failed read is recorded, and the empty statement returned then stops the test at its
        // check for one paid line.
        return lu.isSuccess() ? lu.value() : EtatVacation{};
    }

    static User directeur() {
        User u;
        u.id = QStringLiteral("directeur");
        u.email = QStringLiteral("directeur@korvane.test");
        u.role = UserRole::directeurEtablissement;
        return u;
    }

    // The empty deleter only lends the client: `api` keeps the ownership, and a usual deleter
    // would destroy it a second time.
    std::shared_ptr<ApiClient> shared{api.get(), [](ApiClient*) {}};
    std::unique_ptr<state::ProviderScope> scope = std::make_unique<state::ProviderScope>(std::vector<state::Override>{
        apiClientProvider.overrideWithValue(shared), currentUserProvider.overrideWithValue(std::optional<User>(directeur()))});
    // Declared before `sinkActif`, which is built from it: members are initialised in the order of
    // their declaration.
    std::shared_ptr<pdf::MemoryPrintSink> sink = std::make_shared<pdf::MemoryPrintSink>();
    pdf::ScopedPrintSink sinkActif{sink};
};

} // namespace

TEST_F(DemoAdjunctDialogs, TheDirectorCancelsTheReceiptThenPaysTheLineAgainInCash) {
    signIn("directeur@korvane.test");
    const EtatVacation avant = etat();
    ASSERT_EQ(avant.lignesPayees().size(), 1u);
    const LigneEtatVacation payee = avant.lignesPayees()[0];
    const QString ancien = payee.paiement->numeroQuittance;

    {
        QuittanceLigneDialog d(*scope, avant, payee);
        ASSERT_NE(d.boutonAnnulerQuittance(), nullptr);
        d.boutonAnnulerQuittance()->click();
        d.motif()->setText(QStringLiteral("Erreur de montant"));
        d.boutonConfirmer()->click();
        // Either ending stops the wait, so a refusal shows its text in the next check at once
        // instead of after 15 s.
        ASSERT_TRUE(spinUntil([&] { return d.result() == QDialog::Accepted || !d.texteErreur().isEmpty(); }, 15000));
        ASSERT_EQ(d.texteErreur(), QString());
    }
    const EtatVacation apres = etat();
    // Found by its contract, since a position in the earlier statement need not hold in the one
    // just read.
    const auto ligne = std::find_if(apres.lignes.begin(), apres.lignes.end(),
                                    [&](const LigneEtatVacation& l) { return l.contratId == payee.contratId; });
    ASSERT_NE(ligne, apres.lignes.end());
    EXPECT_FALSE(ligne->paiement.has_value());

    PayerEtatDialog d(*scope, apres, *ligne);
    d.modes()->setCurrentIndex(d.modes()->findData(QStringLiteral("especes")));
    d.boutonPayer()->click();
    // The printed receipt is the sign that the payment went through; an error text ends the wait
    // as well.
    ASSERT_TRUE(spinUntil([&] { return !sink->printed.empty() || !d.texteErreur().isEmpty(); }, 15000));
    ASSERT_EQ(d.texteErreur(), QString());
    ASSERT_EQ(sink->printed.size(), 1u);
    const EtatVacation repaye = etat();
    const auto nouvelle = std::find_if(repaye.lignes.begin(), repaye.lignes.end(),
                                       [&](const LigneEtatVacation& l) { return l.contratId == payee.contratId; });
    ASSERT_TRUE(nouvelle->paiement.has_value());
    EXPECT_NE(nouvelle->paiement->numeroQuittance, ancien);
    EXPECT_EQ(sink->printed[0].jobName, QStringLiteral("Quittance_") + nouvelle->paiement->numeroQuittance);
}
