// The fees hub, offscreen with a fixed clock: the day filter set after the first frame, the day's
// figures, the error box, the grid's columns, and where the back arrow and the tiles lead.

#include "core/auth/record_access.h"
#include "core/routing/app_routes.h"
#include "core/utils/currency_formatter.h"
#include "core/widgets/page_parts.h"
#include "features/frais/hub/presentation/pages/frais_hub_page.h"
#include "features/frais/hub/presentation/widgets/frais_hub_widgets.h"
#include "features/frais/presentation/providers/frais_providers.h"
#include "framework/routing/router_view.h"
#include "framework/ui/app_bar.h"
#include "support/app_fixture.h"
#include "support/fake_frais_repository.h"
#include "support/paiements_du_jour.h"

#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;
using frais_hub::ActionTile;

namespace {

// The fixture's repository, read once the fixture is built.
std::vector<state::Override> avecDepot(const std::shared_ptr<FakeFraisRepository>* depot) {
    // Only the address is captured. The shared_ptr behind it is read when the provider is built,
    // so the fixture passed in must outlive the scope's use of this override.
    return {fraisRepositoryProvider.overrideWith(
        [depot](state::Ref&) { return std::shared_ptr<FraisRepository>(*depot); })};
}

// The hub on its own, as a window.
class HubSeul : public AppScopeFixture {
protected:
    // The base is built before depot, so only depot's address may be used here; copying the
    // shared_ptr at this point would read a member that does not exist yet.
    HubSeul()
        : AppScopeFixture(avecDepot(&depot)) {}
    // The page was built on the base fixture's scope, so it has to be gone before the base is torn
    // down.
    ~HubSeul() override { page.reset(); }

    // Each call builds a new page and then destroys the former one through the assignment, so a
    // reference from an earlier call dangles. The wait uses EXPECT because ASSERT cannot be used
    // in a function that returns a value. On a timeout the test goes on with a page that is still
    // loading.
    FraisHubPage& ouvrir(int largeur = 1024) {
        page = std::make_unique<FraisHubPage>(*scope);
        page->resize(largeur, 700);
        page->show();
        EXPECT_TRUE(spinUntil([&] { return page->etatChiffres() != "chargement"; }));
        return *page;
    }
    // The order is total, cash, mobile money, and the expected lists below rely on it. The first
    // entry is a formatted amount, the other two are numbers of payments.
    static std::vector<QString> chiffres(const FraisHubPage& p) {
        return {p.stats()->total()->valeur(), p.stats()->especes()->valeur(),
                p.stats()->mobileMoney()->valeur()};
    }

    std::shared_ptr<FakeFraisRepository> depot = std::make_shared<FakeFraisRepository>();
    std::unique_ptr<FraisHubPage> page;
};

// The page is built by hand instead of through ouvrir, which also shows it, so that the moment
// between construction and first display can be observed.
TEST_F(HubSeul, TheFilterTurnsToTodayOnceTheFirstFrameIsOut) {
    FiltrePaiements ancien;
    ancien.mode = ModePaiement::cheque;
    ancien.dateDebut = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::LocalTime);
    read(filtrePaiementsProvider.notifier()).definir(ancien);
    page = std::make_unique<FraisHubPage>(*scope);
    // Lets work queued by the constructor run first; the filter still being the old one then shows
    // that building the page does not touch it.
    drainEvents();
    EXPECT_EQ(read(filtrePaiementsProvider), ancien);

    page->show();
    // The fixture's clock stands still, so the end time computed here can be compared exactly with
    // the one the page set.
    const QDateTime maintenant = now().toLocalTime();
    // Mode and status are left unset: the expected filter holds the two dates and nothing of the
    // earlier cheque selection.
    FiltrePaiements aujourdhui;
    aujourdhui.dateDebut = maintenant.date().startOfDay();
    aujourdhui.dateFin = maintenant;
    ASSERT_TRUE(spinUntil([&] { return read(filtrePaiementsProvider) == aujourdhui; }));
    // The list follows: its last read was under today's filter.
    ASSERT_TRUE(spinUntil([&] { return !depot->filtres.empty() && depot->filtres.back() == aujourdhui; }));
}

// Validated and recorded payments count; refunded and cancelled ones do not. In the first case
// 10000 + 5000 gives 15000, and cash shows 1 although three payments are in cash, since "c" is
// refunded and "d" cancelled. In the third, 200000 + 50000 + 1500 gives 251500, with no cash and
// one mobile payment, the amanata one.
TEST_F(HubSeul, OnlyRecordedAndValidatedPaymentsMakeTheDaysFigures) {
    const struct {
        const char* cas;
        std::vector<Paiement> paiements;
        std::vector<QString> attendus;
    } cas[] = {
        {"the four statuses",
         {paiementDuJour("a", 10000, ModePaiement::especes, StatutPaiement::valide),
          paiementDuJour("b", 5000, ModePaiement::airtelMoney, StatutPaiement::enregistre),
          paiementDuJour("c", 3000, ModePaiement::especes, StatutPaiement::rembourse),
          paiementDuJour("d", 7000, ModePaiement::especes, StatutPaiement::annule)},
         {CurrencyFormatter::formatCompact(15000), "1", "1"}},
        {"only cancelled",
         {paiementDuJour("a", 10000, ModePaiement::especes, StatutPaiement::annule),
          paiementDuJour("b", 5000, ModePaiement::nitaTransfert, StatutPaiement::annule)},
         {CurrencyFormatter::formatCompact(0), "0", "0"}},
        {"cheques and transfers count only in the total",
         {paiementDuJour("a", 200000, ModePaiement::cheque, StatutPaiement::valide),
          paiementDuJour("b", 50000, ModePaiement::virement, StatutPaiement::enregistre),
          paiementDuJour("c", 1500, ModePaiement::amanata, StatutPaiement::valide)},
         {CurrencyFormatter::formatCompact(251500), "0", "1"}},
    };
    for (const auto& c : cas) {
        depot->paiements = c.paiements;
        // The scope is shared by all the rounds, so the list read in the previous round must be
        // dropped for the new payments to be read.
        scope->invalidate(paiementsListeProvider);
        FraisHubPage& p = ouvrir();
        // ouvrir only waits for the state to leave "chargement", so the figures themselves are
        // awaited here before being judged.
        EXPECT_TRUE(spinUntil([&] { return chiffres(p) == c.attendus; }))
            << c.cas << ": " << chiffres(p)[0].toStdString() << " " << chiffres(p)[1].toStdString() << " "
            << chiffres(p)[2].toStdString();
        EXPECT_EQ(p.etatChiffres(), "chiffres");
    }
    // page still holds the one opened in the last round.
    EXPECT_EQ(page->stats()->total()->label(), "Total encaissé");
    EXPECT_EQ(page->stats()->especes()->label(), "Espèces");
    EXPECT_EQ(page->stats()->mobileMoney()->label(), "Mobile Money");
}

// The repository can fail in two ways. With echec the page stays in its normal state with zero
// figures; with erreur it switches to the error box, whose message carries the raised text.
TEST_F(HubSeul, AStoreFailureShowsZeroFiguresAndARaisedErrorItsBox) {
    // A payment that would count is in place, so the zeros below come from the failure and not
    // from an empty day.
    depot->paiements = {paiementDuJour("a", 10000, ModePaiement::especes, StatutPaiement::valide)};
    depot->echec = true;
    FraisHubPage& p = ouvrir();
    EXPECT_EQ(p.etatChiffres(), "chiffres");
    EXPECT_EQ(chiffres(p), (std::vector<QString>{CurrencyFormatter::formatCompact(0), "0", "0"}));
    EXPECT_FALSE(p.refus()->isVisible());

    // echec is still on at this point; the raised error takes precedence over it.
    depot->erreur = QStringLiteral("disque illisible");
    p.boutonActualiser()->click();
    ASSERT_TRUE(spinUntil([&] { return p.etatChiffres() == "erreur"; }));
    EXPECT_TRUE(p.erreurBox()->message().contains(QStringLiteral("disque illisible")))
        << p.erreurBox()->message().toStdString();
    EXPECT_TRUE(p.erreurBox()->isVisible());

    // "Actualiser" reads the list again.
    depot->erreur.reset();
    depot->echec = false;
    // The fake records one filter per read, so the count taken before the click shows that one
    // press causes exactly one more read.
    const size_t lectures = depot->filtres.size();
    p.boutonActualiser()->click();
    ASSERT_TRUE(spinUntil([&] { return p.etatChiffres() == "chiffres"; }));
    EXPECT_EQ(depot->filtres.size(), lectures + 1);
    // The state alone would not prove the recovery, as it was also "chiffres" under echec; the
    // cash count of 1 does.
    EXPECT_EQ(chiffres(p)[1], "1");
}

// Zero figures for an account that may not read the payments say why they are zero.
TEST_F(HubSeul, ARefusedOrNeverOpenedListKeepsZeroFiguresAndSaysWhy) {
    // This payment would count if it could be read, so zeros below can only come from the refusal.
    depot->paiements = {paiementDuJour("a", 10000, ModePaiement::especes, StatutPaiement::valide)};
    // Each row pairs a failure with the icon expected for it; the text shown must be the failure's
    // own message, unchanged.
    const struct {
        FailurePtr refus;
        const char* icone;
    } cas[] = {
        {ForbiddenFailure::make(QStringLiteral("Accès réservé à la comptabilité de l'établissement.")),
         "lock"},
        {RecordAccess::notOpenedYet(), "cloud_off"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.icone);
        depot->refus = c.refus;
        // The refusal is set before the invalidation, so the next page's read meets this round's
        // failure and not the previous result.
        scope->invalidate(paiementsListeProvider);
        FraisHubPage& p = ouvrir();
        // A refused list ends in the same "chiffres" state as a readable one, so the notice is
        // what has to be awaited.
        ASSERT_TRUE(spinUntil([&] { return p.refus()->isVisible(); }));
        EXPECT_EQ(p.etatChiffres(), "chiffres");
        EXPECT_EQ(chiffres(p), (std::vector<QString>{CurrencyFormatter::formatCompact(0), "0", "0"}));
        EXPECT_EQ(p.refus()->texte(), c.refus->message());
        EXPECT_EQ(p.refus()->icone(), QString::fromLatin1(c.icone));
    }

    // Once the service grants the list, the figures speak for themselves.
    depot->refus = nullptr;
    // The same page is refreshed, not a new one opened, so the notice already on screen has to
    // disappear by itself.
    page->boutonActualiser()->click();
    ASSERT_TRUE(spinUntil([&] { return chiffres(*page)[1] == "1"; }));
    EXPECT_FALSE(page->refus()->isVisible());
}

// The limit belongs to the narrow side: 700 pixels give two columns, 701 give four. Going back to
// 700 on the same page checks that the grid is laid out again in both directions.
TEST_F(HubSeul, TheGridHasFourTilesPerRowAboveSevenHundredPixelsElseTwo) {
    FraisHubPage& p = ouvrir(700);
    EXPECT_EQ(p.colonnes(), 2);
    p.resize(701, 700);
    drainEvents();
    EXPECT_EQ(p.colonnes(), 4);
    const auto& tuiles = p.tuiles();
    ASSERT_EQ(tuiles.size(), 5u);
    // One row of four, the fifth below the first.
    EXPECT_EQ(tuiles[3]->y(), tuiles[0]->y());
    EXPECT_GT(tuiles[4]->y(), tuiles[0]->y());
    EXPECT_EQ(tuiles[4]->x(), tuiles[0]->x());
    // Sizes are whole pixels, so the 3:2 shape is met only approximately: a tile 221 wide and 147
    // high gives 1.503, within the tolerance.
    for (ActionTile* t : tuiles)
        EXPECT_NEAR(double(t->width()) / t->height(), 1.5, 0.02);

    p.resize(700, 700);
    drainEvents();
    EXPECT_EQ(p.colonnes(), 2);
    // With two columns the second tile stays beside the first and the third opens the next row.
    EXPECT_EQ(tuiles[1]->y(), tuiles[0]->y());
    EXPECT_GT(tuiles[2]->y(), tuiles[0]->y());

    const struct {
        const char* titre;
        const char* sousTitre;
        QColor couleur;
    } attendus[] = {{"Encaisser", "Saisir un paiement", QColor(0x00, 0x6B, 0x3C)},
                    {"Journal", "Historique des paiements", QColor(0x03, 0x69, 0xA1)},
                    {"Statistiques", "Recouvrement en %", QColor(0x00, 0x6B, 0x3C)},
                    {"Grilles tarifaires", "Frais par classe", QColor(0xB8, 0x91, 0x1F)},
                    {"Dossier élève", "Consulter une situation", QColor(0x00, 0x4D, 0x2A)}};
    // The order matters beyond this test, since the navigation test picks its tiles by the same
    // indexes. Comparing titreAffiche with the full title checks that at this width no title is
    // shortened.
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(tuiles[i]->titre(), QString::fromUtf8(attendus[i].titre));
        EXPECT_EQ(tuiles[i]->titreAffiche(), QString::fromUtf8(attendus[i].titre));
        EXPECT_EQ(tuiles[i]->sousTitre(), QString::fromUtf8(attendus[i].sousTitre));
        EXPECT_EQ(tuiles[i]->couleur(), attendus[i].couleur);
    }
}

TEST_F(HubSeul, TheDaysFiguresShareOneRowAtTheirFixedHeight) {
    FraisHubPage& p = ouvrir(1000);
    const KpiCard* cartes[] = {p.stats()->total(), p.stats()->especes(), p.stats()->mobileMoney()};
    for (const KpiCard* carte : cartes) {
        EXPECT_EQ(carte->shape(), KpiCard::Shape::Compact);
        EXPECT_EQ(carte->height(), 104);
        EXPECT_EQ(carte->y(), cartes[0]->y());
        // Three equal shares of a row can differ by a pixel when its width does not divide by
        // three.
        EXPECT_NEAR(carte->width(), cartes[0]->width(), 1);
        EXPECT_FALSE(carte->isTappable());
    }
}

TEST_F(HubSeul, ANarrowTileCutsItsTitleToOneLineAndItsSubtitleToTwo) {
    ActionTile tuile(QStringLiteral("grid"), QStringLiteral("Grilles tarifaires de l'établissement entier"),
                     QStringLiteral("Frais par classe, par niveau, par filière et par année académique"),
                     QColor(0xB8, 0x91, 0x1F), [] {});
    // 220 by 147 keeps the 3:2 shape tiles have in the grid. Both texts are too long for that
    // width, which forces the cut.
    tuile.resize(220, 147);
    tuile.show();
    drainEvents();
    // U+2026 is the ellipsis, expected at the end of a text that was cut.
    EXPECT_TRUE(tuile.titreAffiche().endsWith(QChar(0x2026))) << tuile.titreAffiche().toStdString();
    EXPECT_FALSE(tuile.titreAffiche().contains(QLatin1Char('\n')));
    // The displayed subtitle separates its lines with a newline, so the number of pieces is the
    // number of lines drawn.
    const QStringList lignes = tuile.sousTitreAffiche().split(QLatin1Char('\n'));
    EXPECT_EQ(lignes.size(), 2);
    EXPECT_TRUE(lignes.last().endsWith(QChar(0x2026))) << tuile.sousTitreAffiche().toStdString();
}

// The hub inside the application, for the router.
class HubNavigation : public AppFixture {
protected:
    HubNavigation()
        : AppFixture(avecDepot(&depot)) {}

    // Null whenever the page on top is of another type; the tests use that to wait for the hub
    // both to appear and to leave.
    FraisHubPage* hub() const { return qobject_cast<FraisHubPage*>(app->routerView()->currentPage()); }
    void allerAuHub() {
        router()->go(AppRoutes::frais);
        ASSERT_TRUE(spinUntil([&] { return hub() != nullptr; }));
    }

    std::shared_ptr<FakeFraisRepository> depot = std::make_shared<FakeFraisRepository>();
};

TEST_F(HubNavigation, BackGoesToTheDashboardWithNothingToPop) {
    ouvrir();
    allerAuHub();
    // go leaves the hub alone on the stack, so the back arrow has no page to return to and must
    // change the location itself.
    EXPECT_EQ(pile(), QStringList{"/frais"});
    EXPECT_EQ(hub()->appBar()->title(), "Frais de scolarité");
    hub()->boutonRetour()->click();
    ASSERT_TRUE(spinUntil([&] { return router()->location() == "/dashboard"; }));

    // Pushed above the dashboard, back pops to it.
    router()->push(AppRoutes::frais);
    ASSERT_TRUE(spinUntil([&] { return hub() != nullptr; }));
    hub()->boutonRetour()->click();
    // The whole stack is compared, not just the location: pushing the dashboard again would also
    // end on "/dashboard" but leave pages beneath it.
    ASSERT_TRUE(spinUntil([&] { return pile() == QStringList{"/dashboard"}; }));
}

TEST_F(HubNavigation, StatisticsArePushedAndTheOtherTilesReplaceTheLocation) {
    ouvrir();
    // The hub stands above the dashboard: pushing keeps both below, going replaces the stack with
    // the target's own chain of routes.
    const struct {
        int tuile;
        QStringList pile;
    } cas[] = {
        {0, {"/frais", "/frais/encaissement"}},
        {1, {"/frais", "/frais/journal"}},
        {2, {"/dashboard", "/frais", "/frais/statistiques"}},
        {3, {"/frais", "/frais/grilles"}},
        {4, {"/inscriptions"}},
    };
    // Every round starts again from the dashboard with the hub pushed on it. Tile 2 adds one page
    // to those two; tile 0 leaves "/frais" and its child, without the dashboard; tile 4 leaves the
    // fees altogether.
    for (const auto& c : cas) {
        router()->go(AppRoutes::dashboard);
        router()->push(AppRoutes::frais);
        ASSERT_TRUE(spinUntil([&] { return hub() != nullptr; }));
        ActionTile* tuile = hub()->tuiles()[size_t(c.tuile)];
        QTest::mouseClick(tuile, Qt::LeftButton, {}, tuile->rect().center());
        EXPECT_TRUE(spinUntil([&] { return pile() == c.pile; }))
            << tuile->titre().toStdString() << ": " << pile().join(' ').toStdString();
    }
}

// Payments taken on a page above the hub, and a period chosen in the journal, would leave
// "Aujourd'hui" stale: coming back sets the day again, up to the moment of return.
TEST_F(HubNavigation, ComingBackToTheHubShowsTodayUpToTheMomentOfReturn) {
    ouvrir();
    depot->selonLesDates = true;
    router()->push(AppRoutes::frais);
    ASSERT_TRUE(spinUntil([&] { return hub() != nullptr; }));
    // Kept to check that the return shows this same page, so the new filter cannot come from
    // building another hub.
    FraisHubPage* premier = hub();
    const QDateTime ouverture = now().toLocalTime();
    // The filter set at opening must have arrived before leaving, or it could be mistaken later
    // for the one set on return.
    ASSERT_TRUE(spinUntil([&] { return read(filtrePaiementsProvider).dateFin == ouverture; }));

    router()->push(AppRoutes::fraisStatistiques);
    ASSERT_TRUE(spinUntil([&] { return hub() == nullptr; }));
    clock.set(now().addSecs(3600));
    depot->paiements = {paiementDuJour("a", 10000, ModePaiement::especes, StatutPaiement::valide,
                                       QStringLiteral("eleve_1"), 0, 0)};
    // The clock has moved on by 3600 seconds, so this payment falls 3540 seconds after the
    // opening: outside the range set then, inside the one ending at the return.
    depot->paiements[0].datePaiement = now().addSecs(-60);
    FiltrePaiements mars;
    mars.dateDebut = QDateTime(QDate(2025, 2, 1), QTime(0, 0), Qt::LocalTime);
    mars.dateFin = QDateTime(QDate(2025, 2, 28), QTime(23, 59, 59), Qt::LocalTime);
    // The filter is shared between pages, so writing it here stands for a period chosen elsewhere,
    // which the hub must replace when it comes back.
    read(filtrePaiementsProvider.notifier()).definir(mars);

    ASSERT_TRUE(router()->pop());
    ASSERT_TRUE(spinUntil([&] { return hub() == premier; }));
    FiltrePaiements aujourdhui;
    aujourdhui.dateDebut = now().toLocalTime().date().startOfDay();
    aujourdhui.dateFin = now().toLocalTime();
    ASSERT_TRUE(spinUntil([&] { return read(filtrePaiementsProvider) == aujourdhui; }));
    EXPECT_TRUE(spinUntil([&] { return premier->stats()->especes()->valeur() == "1"; }));
    EXPECT_EQ(premier->stats()->total()->valeur(), CurrencyFormatter::formatCompact(10000));
}

} // namespace
