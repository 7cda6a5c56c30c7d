// The payroll page through the route table against the demonstration service, signed in as the
// accountant: the month's batch, then one payment in cash.

#include "demo_app_fixture.h"

#include "core/routing/app_routes.h"
#include "features/rh/presentation/pages/rh_page.h"
#include "features/rh/presentation/widgets/fiche_paie_dialog.h"
#include "features/rh/presentation/widgets/rh_cards.h"
#include "core/widgets/page_parts.h"
#include "framework/ui/confirm_dialog.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>

using namespace korvane;
using namespace korvane::test;

namespace {

// Takes the page from a month without payslips to a paid one by clicking its buttons and
// confirming its dialogs. A snack bar message shows that an action was answered, and the cards
// show that the list caught up, so the test waits for both in turn.
class DemoRhPage : public DemoRoutedFixture {
protected:
    // This body runs before the base fixture is torn down. Handling an event may post another,
    // hence several passes.
    ~DemoRhPage() override {
        for (int i = 0; i < 5; ++i)
            drainEvents();
    }
};

} // namespace

TEST_F(DemoRhPage, TheAccountantRunsTheMonthsPayAndPaysOneInCash) {
    ouvrir("comptable@korvane.test", AppRoutes::paie);
    auto* p = page<RhPage>();
    ASSERT_TRUE(p);
    p->onglets()->setCurrentIndex(1);
    // Payslips and staff are waited for together, since both are checked next.
    ASSERT_TRUE(spinUntil([&] { return p->etatFiches() == "message" && p->etatEmployes() == "liste"; }, 15000));
    EXPECT_EQ(p->cartesEmployes().size(), 8u);
    EXPECT_EQ(p->messageFiches()->texte(),
              "Aucune fiche ce mois-ci.\nUtilisez « Paie du mois » pour tout le personnel.");

    p->boutonPaieDuMois()->click();
    ui::ConfirmDialog* confirmation = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (confirmation = p->findChild<ui::ConfirmDialog*>()) != nullptr; }));
    confirmation->actionButton()->click();
    // Eight employees less the one without a contract make seven payslips. The message ends with a
    // name, so only its start is compared.
    ASSERT_TRUE(spinUntil([&] { return snackBar().startsWith("7 fiche(s) générée(s) · sans contrat : "); }, 15000));
    ASSERT_TRUE(spinUntil([&] { return p->cartesFiches().size() == 7; }, 15000));

    p->cartesFiches()[0]->boutonVerser()->click();
    VerserFicheDialog* versement = nullptr;
    // The dialog must also be visible, because a child can exist before it is shown.
    ASSERT_TRUE(spinUntil([&] { return (versement = p->findChild<VerserFicheDialog*>()) && versement->isVisible(); }));
    // Cash is already selected, so the test confirms without touching the combo.
    EXPECT_EQ(versement->mode()->currentData().toString(), "especes");
    versement->boutonConfirmer()->click();
    ASSERT_TRUE(spinUntil([&] { return snackBar() == "Fiche versée."; }, 15000));
    ASSERT_TRUE(spinUntil([&] {
        // The cards are fetched again on each pass, and an empty list is tolerated, because a
        // reload may replace them.
        const auto cartes = p->cartesFiches();
        return !cartes.empty() && cartes[0]->badge()->text() == "Versée";
    }, 15000));
}
