// A school office's shared computer against the demonstration service: the cashier takes a cash
// payment, signs out, and the parent who signs in next opens the fees hub, the journal and the fee
// schedules: none of the school's records kept in the local store reaches the parent.

#include "demo_app_fixture.h"

#include "core/routing/app_routes.h"
#include "core/utils/currency_formatter.h"
#include "features/dashboard/presentation/pages/dashboard_page.h"
#include "features/dashboard/presentation/widgets/avatar_button.h"
#include "features/eleves/presentation/providers/eleves_providers.h"
#include "features/frais/grilles/presentation/pages/grilles_liste_page.h"
#include "features/frais/hub/presentation/pages/frais_hub_page.h"
#include "features/frais/hub/presentation/widgets/frais_hub_widgets.h"
#include "features/frais/journal/presentation/pages/journal_caisse_page.h"
#include "features/frais/journal/presentation/widgets/paiement_tile.h"
#include "features/frais/presentation/providers/frais_providers.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QLabel>

using namespace korvane;
using namespace korvane::test;

namespace {

// Drives the whole application through two sessions in one run, so whatever the cashier's session
// left in the local store is still there when the parent signs in.
class DemoParentStore : public DemoAppFixture {
protected:
    // Gives null while another type of page is current, so it serves both as the condition of a
    // wait and, after that wait, as the way to reach the page.
    template <typename P> P* shown() const { return qobject_cast<P*>(app()->routerView()->currentPage()); }

    // Every text the page shows: its labels, and the rows of its lists.
    static QStringList textsOf(QWidget* page) {
        QStringList texts;
        for (QLabel* label : page->findChildren<QLabel*>())
            if (label->isVisibleTo(page))
                texts << label->text();
        // Reads the display text of column 0 for top-level rows. Models are read whether or not a
        // view shows them, so a row that is loaded but hidden would still be found.
        for (QAbstractItemModel* model : page->findChildren<QAbstractItemModel*>())
            for (int row = 0; row < model->rowCount(); ++row)
                texts << model->index(row, 0).data().toString();
        return texts;
    }
    static QStringList receiptsIn(const QStringList& texts) {
        return texts.filter(QStringLiteral("REC-2026-"));
    }
    // A value that is being reloaded does not count, since it may still be the one from before.
    template <typename P> bool settled(const P& provider) {
        const auto value = run_->scope().read(provider);
        return value.hasValue() && !value.isLoading();
    }
};

TEST_F(DemoParentStore, TheParentAfterTheCashierSeesNoneOfTheSchoolsPayments) {
    demarrer(QStringLiteral("caissier@korvane.test"));
    state::ProviderScope& scope = run_->scope();
    const auto eleve = run(scope.read(obtenirEleveUseCaseProvider)->call(QStringLiteral("eleve_lp_0014")));
    ASSERT_TRUE(eleve.isSuccess());
    // The payment goes through the repository, not the screens.
    const auto pris =
        run(scope.read(fraisRepositoryProvider)->enregistrerPaiement(paiementDemo(eleve.value(), 20000)));
    ASSERT_TRUE(pris.isSuccess()) << pris.failure()->message().toStdString();
    // The search for receipts later filters on this same prefix. With another numbering it would
    // find nothing and pass for the wrong reason.
    ASSERT_TRUE(pris.value().value.numeroRecu.startsWith(QStringLiteral("REC-2026-")))
        << pris.value().value.numeroRecu.toStdString();

    // The cashier's own hub shows it: what the parent must not see.
    app()->router()->go(AppRoutes::frais);
    ASSERT_TRUE(spinUntil([&] { return shown<FraisHubPage>() != nullptr; }));
    // Without this amount on the cashier's hub, the parent's zero below would prove nothing.
    ASSERT_TRUE(spinUntil([&] {
        return shown<FraisHubPage>()->stats()->total()->valeur() == CurrencyFormatter::formatCompact(20000);
    }));

    app()->router()->go(AppRoutes::dashboard);
    ASSERT_TRUE(spinUntil([&] { return shown<DashboardPage>() != nullptr; }));
    shown<DashboardPage>()->avatar()->actionDeconnexion()->trigger();
    // A fatal assertion inside a helper only leaves that helper, so the macro is needed to stop
    // the test when the sign-in fails.
    ASSERT_NO_FATAL_FAILURE(seConnecter(QStringLiteral("parent@korvane.test")));

    app()->router()->go(AppRoutes::frais);
    ASSERT_TRUE(spinUntil([&] { return shown<FraisHubPage>() != nullptr; }));
    FraisHubPage* hub = shown<FraisHubPage>();
    // Zero is also what an unloaded hub could show, so the provider must have answered before the
    // figures are read.
    ASSERT_TRUE(spinUntil([&] { return settled(paiementsListeProvider); }));
    drainEvents();
    EXPECT_EQ(hub->stats()->total()->valeur(), CurrencyFormatter::formatCompact(0));
    EXPECT_EQ(hub->stats()->especes()->valeur(), "0");

    // The tile is picked by position; the title check catches a change in their order before the
    // click.
    frais_hub::ActionTile* journal = hub->tuiles()[1];
    ASSERT_EQ(journal->titre(), "Journal");
    QTest::mouseClick(journal, Qt::LeftButton, {}, journal->rect().center());
    ASSERT_TRUE(spinUntil([&] { return shown<JournalCaissePage>() != nullptr; }));
    JournalCaissePage* page = shown<JournalCaissePage>();
    // The provider may still be settled from the hub, so the page's own state must have left
    // loading too.
    ASSERT_TRUE(
        spinUntil([&] { return settled(paiementsListeProvider) && page->etatCorps() != "chargement"; }));
    drainEvents();
    EXPECT_EQ(page->modele()->rowCount(), 0);
    EXPECT_TRUE(receiptsIn(textsOf(page)).isEmpty()) << receiptsIn(textsOf(page)).join(" | ").toStdString();
    EXPECT_EQ(page->texteCorps(), "Accès réservé au personnel de l'établissement.");

    app()->router()->go(AppRoutes::fraisGrilles);
    ASSERT_TRUE(spinUntil([&] { return shown<GrillesListePage>() != nullptr; }));
    GrillesListePage* grilles = shown<GrillesListePage>();
    // The same double wait as for the journal, on the fee schedules' provider.
    ASSERT_TRUE(
        spinUntil([&] { return settled(grillesListeProvider) && grilles->etatCorps() != "chargement"; }));
    drainEvents();
    EXPECT_TRUE(grilles->cartes().empty());
    EXPECT_EQ(grilles->texteErreur(), "Accès réservé au personnel de l'établissement.");
}

} // namespace
