/*
 * Drives the dashboard through the running application: a test scripts the HTTP answers, opens the
 * page, waits for a named body ("chargement", "blocErreur" or "zoneDonnees") and then reads the
 * widgets. PageTableau serves the tests of figures, years, navigation and user menu, feeding the
 * sync button by hand. PageAvecMoteur puts the real synchronisation engine over a temporary store,
 * so that queue rows and server answers decide what the button says. The plain tests at the end
 * and in the middle call formatting functions and single widgets without a page. Answers must be
 * registered before the page opens, since opening it already sends requests.
 */
#include "core/widgets/bloc_erreur.h"
#include "core/widgets/kpi_card.h"
#include "core/widgets/pull_to_refresh_area.h"
#include "features/communication/presentation/widgets/cloche_annonces.h"
#include "features/dashboard/presentation/widgets/avatar_button.h"
#include "features/dashboard/presentation/widgets/kpi_grid.h"
#include "features/dashboard/presentation/widgets/module_chip.h"
#include "features/dashboard/presentation/widgets/refused_changes_dialog.h"
#include "features/dashboard/presentation/widgets/sync_button.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/spinner.h"
#include "support/app_fixture.h"
#include "sync_scope.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// Built from code points because these spaces look like ordinary ones in an editor. Counts on the
// tiles are grouped with the narrow one (U+202F); amounts in FCFA and the percent sign take the
// wider one (U+00A0).
const QString nnbsp(QChar(0x202F));
const QString nbsp(QChar(0x00A0));

// The module entries in their order, with the route each opens.
const std::pair<QString, QString> modulesAttendus[] = {
    {"Inscriptions", "/inscriptions"},
    {"Classes", "/classes"},
    {"Bulletins", "/bulletins"},
    {"Frais", "/frais"},
    {"Caisse", "/frais/encaissement"},
    {"Examens", "/examens"},
    {"RH / Paie", "/paie"},
    {"Vacataires", "/vacataires"},
    {"Communication", "/communication"},
    {"Certificats", "/certificats"},
    {"LMD", "/lmd"},
};

// Adds to AppFixture a fixed date and helpers that read the page. The helpers go through page() at
// each call instead of keeping a pointer, because navigation in the tests replaces the dashboard.
class PageTableau : public AppFixture {
protected:
    // The date decides two expected texts: 14 December 2026 falls in the academic year 2026-2027,
    // and the year line prints the day itself. It is set in the constructor, so it holds before
    // any test body opens the page.
    PageTableau() { clock.set(QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC)); }

    // The name is a Qt object name, and the label must exist: the result of findChild is used
    // without a check. Hidden labels are found as well, so visibility needs its own expectation.
    QString texte(const char* nom) const { return page()->findChild<QLabel*>(nom)->text(); }
    // Keeps the order of the selector, because the tests check positions as well as contents.
    QStringList annees() const {
        QStringList out;
        for (int i = 0; i < page()->selecteurAnnee()->count(); ++i)
            out << page()->selecteurAnnee()->itemText(i);
        return out;
    }
    // Every module entry, in its order, shown under what stands in place of the figures.
    void expectEveryModuleEntryUnder(const QWidget* dessus) const {
        // The area is compared as a whole for its position, then entry by entry for text and
        // visibility.
        auto* zoneModules = page()->findChild<QWidget*>("modules");
        EXPECT_TRUE(zoneModules->isVisible());
        // The bottom edge of `dessus` is mapped into the parent of the module area, so that both y
        // values are in the same coordinates. mapTo() requires that parent to be an ancestor of
        // `dessus`.
        EXPECT_GE(zoneModules->y(),
                  dessus->mapTo(zoneModules->parentWidget(), QPoint(0, dessus->height())).y());
        // Guards the indexing below. In a void helper, ASSERT leaves the helper alone, so the
        // calling test goes on and ends as failed.
        ASSERT_EQ(page()->modules().size(), std::size(modulesAttendus));
        for (std::size_t i = 0; i < std::size(modulesAttendus); ++i) {
            // Names the entry in a failure message, which would otherwise show the same line for
            // all eleven.
            SCOPED_TRACE(modulesAttendus[i].first.toStdString());
            EXPECT_EQ(page()->modules()[i]->text(), modulesAttendus[i].first);
            EXPECT_TRUE(page()->modules()[i]->isVisible());
        }
    }
};

} // namespace

// The values are chosen to show the differences between formats: a grouped count, a rate with a
// decimal, a rate without one, a count left ungrouped and an amount that has to be rounded.
TEST_F(PageTableau, ShowsTheFiguresInTheFrenchFormats) {
    server.on("GET", "/dashboard/snapshot",
              Reply::json({{"elevesInscrits", 1234567},
                           {"tauxRecouvrement", 0.853},
                           {"tauxPresence", 0.5},
                           {"alertesNonLues", 12345},
                           {"recettesMois", 1500000},
                           {"resteARecouvrer", 250000.5}}));
    ouvrir();
    // ASSERT rather than EXPECT: until the data body is shown, the tiles do not hold the served
    // figures and the checks below would mean nothing.
    ASSERT_TRUE(attendreCorps("zoneDonnees"));

    const auto& tuiles = page()->tuiles();
    EXPECT_EQ(tuiles[0]->label(), "Élèves inscrits");
    // 1234567 is split by thousands from the right: 1, 234, 567.
    EXPECT_EQ(tuiles[0]->valeur(), "1" + nnbsp + "234" + nnbsp + "567");
    EXPECT_EQ(tuiles[1]->label(), "Recouvrement frais");
    EXPECT_EQ(tuiles[1]->valeur(), "85,3" + nbsp + "%");
    EXPECT_EQ(tuiles[2]->label(), "Taux de présence");
    // 0.5 gives "50", not "50,0": a zero decimal is dropped.
    EXPECT_EQ(tuiles[2]->valeur(), "50" + nbsp + "%");
    EXPECT_EQ(tuiles[3]->label(), "Alertes non lues");
    // Unlike the enrolled count, the alert count is shown without grouping, even at five digits.
    EXPECT_EQ(tuiles[3]->valeur(), "12345");
    EXPECT_EQ(tuiles[0]->accent(), QColor("#006B3C"));
    EXPECT_EQ(tuiles[1]->accent(), QColor("#B8911F"));
    EXPECT_EQ(tuiles[2]->accent(), QColor("#0369A1"));
    EXPECT_EQ(tuiles[3]->accent(), QColor("#D97706"));
    EXPECT_EQ(texte("recettesMois"), "1" + nbsp + "500" + nbsp + "000" + nbsp + "FCFA");
    // 250000.5 is rounded to a whole amount, the half going up to 250001; no decimals are shown.
    EXPECT_EQ(texte("resteARecouvrer"), "250" + nbsp + "001" + nbsp + "FCFA");
    EXPECT_EQ(texte("titreBienvenue"), "Bienvenue dans KORVANE");
    EXPECT_EQ(texte("ligneAnnee"), "Année académique 2026-2027 — 14 décembre 2026");
    EXPECT_EQ(page()->appBar()->title(), "Tableau de bord");
}

// Calls the formatter directly, with fractions of 1 as the service sends them. The result is the
// number with a decimal comma, a no-break space and the percent sign.
TEST(FormatsTableau, PercentagesKeepAtMostOneDecimal) {
    const QString nbsp(QChar(0x00A0));
    // 0.12345 is 12.345 % and keeps one decimal, "12,3". 0.9999 is 99.99 %, which rounds to 100.0
    // and loses its zero. -0.0001 is -0.01 %, which rounds to zero and must not keep a minus sign.
    const std::pair<double, QString> cas[] = {
        {0.853, "85,3"},   {0.5, "50"},     {0, "0"},       {1, "100"},
        {0.12345, "12,3"}, {0.9999, "100"}, {-0.0001, "0"},
    };
    for (const auto& [fraction, attendu] : cas)
        EXPECT_EQ(DashboardPage::formaterPourcentage(fraction), attendu + nbsp + "%") << fraction;
}

// Checks the threshold first on a grid standing alone, where the width can be set to the pixel,
// then in the real page, where the window's width decides.
TEST_F(PageTableau, TheGridHasFourColumnsOnlyAboveElevenHundredPixels) {
    KpiGrid grille;
    grille.show();
    for (int i = 0; i < 4; ++i)
        grille.ajouter(new KpiCard("x", "groups", Qt::red));
    // 1100 and 1101 are the two sides of the threshold: at exactly 1100 the grid still has two
    // columns.
    for (const auto& [largeur, colonnes] : {std::pair{1100, 2}, {1101, 4}, {600, 2}}) {
        // The height is the one the grid asks for at that width, so the tile proportions measured
        // below are those of its own layout and not of a stretched one.
        grille.resize(largeur, grille.heightForWidth(largeur));
        EXPECT_EQ(grille.colonnes(), colonnes) << largeur;
        const QSize tuile = grille.tuiles()[0]->size();
        // The tiles are 1.55 times as wide as they are high. The tolerance absorbs the rounding of
        // widths and heights to whole pixels.
        EXPECT_NEAR(double(tuile.width()) / tuile.height(), 1.55, 0.02) << largeur;
        // QRect::bottom() is the last pixel row inside the rectangle, hence the + 1. The last tile
        // must end exactly where the grid does, with nothing cut off or left over.
        EXPECT_EQ(grille.tuiles()[3]->geometry().bottom() + 1, grille.height());
    }

    server.on("GET", "/dashboard/snapshot", Reply::json(Json::object()));
    ouvrir();
    ASSERT_TRUE(attendreCorps("zoneDonnees"));
    drainEvents();
    // Confirms the precondition of the next check: the default window must leave the grid more
    // than 1100 pixels.
    EXPECT_GT(page()->grille()->width(), 1100);
    EXPECT_EQ(page()->grille()->colonnes(), 4);
    // Kept for comparison after the resize: an equal y means the same row, a greater one a later
    // row.
    const int y = page()->tuiles()[0]->y();
    for (KpiCard* tuile : page()->tuiles())
        EXPECT_EQ(tuile->y(), y); // one row
    // The grid inside a window 1000 pixels wide cannot pass the threshold, so with two columns the
    // third tile has to start a second row.
    app->resize(1000, 720);
    drainEvents();
    EXPECT_EQ(page()->grille()->colonnes(), 2);
    EXPECT_GT(page()->tuiles()[2]->y(), y);
}

// The served list deliberately lacks 2026-2027, the year of the fixed clock, so the page has to
// insert it. The figures depend on the year asked, which shows what the page really requested.
TEST_F(PageTableau, TheYearSelectorPutsTheCurrentYearFirstAndShowsTheChosenYear) {
    server.on("GET", "/annees-academiques",
              Reply::json(Json::array({{{"id", "a1"},
                                        {"etablissementId", "e"},
                                        {"libelle", "2024-2025"},
                                        {"dateDebut", "2024-09-01"},
                                        {"dateFin", "2025-07-31"}},
                                       {{"id", "a2"},
                                        {"etablissementId", "e"},
                                        {"libelle", "2025-2026"},
                                        {"dateDebut", "2025-09-01"},
                                        {"dateFin", "2026-07-31"}}})));
    // The enrolled count returned is taken from the year parameter: for "2024-2025", mid(2, 2) is
    // "24". A tile showing 24 therefore proves that the request carried that year. Other paths get
    // nullopt and fall to the answers registered elsewhere.
    server.handle([](const RecordedRequest& r) -> std::optional<Reply> {
        if (r.path != "/dashboard/snapshot")
            return std::nullopt;
        return Reply::json(
            {{"elevesInscrits", r.queryItems.queryItemValue("anneeAcademique").mid(2, 2).toInt()}});
    });
    ouvrir();
    ASSERT_TRUE(attendreCorps("zoneDonnees"));
    // The year list is a request of its own and may arrive after the figures, so it is waited for
    // separately. Three entries are the two served plus the inserted current year.
    ASSERT_TRUE(spinUntil([&] { return annees().size() == 3; }));
    EXPECT_EQ(annees(), QStringList({"2026-2027", "2024-2025", "2025-2026"}));
    EXPECT_EQ(page()->selecteurAnnee()->currentText(), "2026-2027");
    EXPECT_EQ(page()->tuiles()[0]->valeur(), "26");

    page()->selecteurAnnee()->setCurrentIndex(1);
    // QComboBox does not emit activated() when the index is changed from code, only on a user's
    // choice, so the signal is sent by hand to stand for the click.
    emit page()->selecteurAnnee()->activated(1);
    EXPECT_EQ(page()->anneeSelectionnee(), "2024-2025");
    // Waits on the value and not on the body, because the data body may still be the one of the
    // previous year.
    ASSERT_TRUE(spinUntil([&] { return page()->tuiles()[0]->valeur() == "24"; }));
    // The year in the line follows the selection, while the date remains that of the clock.
    EXPECT_EQ(texte("ligneAnnee"), "Année académique 2024-2025 — 14 décembre 2026");
    // The selected year is in the list now: nothing more is inserted.
    EXPECT_EQ(annees(), QStringList({"2024-2025", "2025-2026"}));
    EXPECT_EQ(page()->selecteurAnnee()->currentText(), "2024-2025");
}

// The failure of the list must stay apart from the figures: the data body is shown all the same,
// and the selector falls back on the clock's year.
TEST_F(PageTableau, AFailedYearListLeavesOnlyTheCurrentYear) {
    server.on("GET", "/annees-academiques", Reply::json(500, {{"message", "panne"}}));
    server.on("GET", "/dashboard/snapshot", Reply::json(Json::object()));
    ouvrir();
    ASSERT_TRUE(attendreCorps("zoneDonnees"));
    // The count tells that the request reached the server, not that the page has handled the
    // answer; drainEvents() then lets the failure be processed before the list is read.
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/annees-academiques") == 1; }));
    drainEvents();
    EXPECT_EQ(annees(), QStringList({"2026-2027"}));
}

// Follows one load through error, waiting and data, with the answers consumed in the order in
// which the page asks.
TEST_F(PageTableau, AFailureShowsItsTextAndReessayerLoadsAgain) {
    // The single answer is served first and then gives way to the lasting one below. The delay of
    // 100 ms on the second keeps the loading state up long enough to be observed.
    server.once("GET", "/dashboard/snapshot", Reply::json(500, {{"message", "Base indisponible"}}));
    server.on("GET", "/dashboard/snapshot", Reply::json({{"alertesNonLues", 2}}).after(100ms));
    ouvrir();
    ASSERT_TRUE(attendreCorps("blocErreur"));
    // The text shown is the kind of exception followed by the `message` field of the answer.
    EXPECT_EQ(page()->blocErreur()->message(), "ServerException: Base indisponible");

    QTest::mouseClick(page()->blocErreur()->reessayer(), Qt::LeftButton);
    ASSERT_TRUE(attendreCorps("chargement"));
    EXPECT_TRUE(page()->etatChiffres()->spinner()->isVisible());
    ASSERT_TRUE(attendreCorps("zoneDonnees"));
    EXPECT_EQ(page()->tuiles()[3]->valeur(), "2");
    // The figures take the error's place again.
    EXPECT_TRUE(page()->grille()->isVisible());
    EXPECT_FALSE(page()->blocErreur()->isVisible());
}

// The server is closed before the page opens, so even the first request fails to connect. The
// module entries do not depend on the figures and have to stay usable.
TEST_F(PageTableau, WithTheServiceDownTheErrorStandsAboveEveryModuleEntry) {
    server.close();
    ouvrir();
    ASSERT_TRUE(attendreCorps("blocErreur"));
    BlocErreur* erreur = page()->blocErreur();
    EXPECT_TRUE(erreur->isVisible());
    // With no answer at all there is no server message to quote, so the error has a text of its
    // own and another exception name than for a 500.
    EXPECT_EQ(erreur->message(), "NetworkException: Impossible de joindre le serveur.");
    EXPECT_TRUE(erreur->reessayer()->isVisible());
    // In place of the figures and the finance card.
    EXPECT_FALSE(page()->grille()->isVisible());
    EXPECT_FALSE(page()->findChild<QLabel*>("recettesMois")->isVisible());
    expectEveryModuleEntryUnder(erreur);

    // Entry 1 is "Classes". It has to navigate while the error is shown, and the dashboard must
    // leave the stack.
    QTest::mouseClick(page()->modules()[1], Qt::LeftButton);
    EXPECT_EQ(router()->location(), "/classes");
    EXPECT_FALSE(pile().contains("/dashboard"));
}

// Answers are held behind gates instead of delayed, so that the waiting state lasts as long as the
// checks need, whatever the speed of the machine.
TEST_F(PageTableau, WhileTheServiceDoesNotAnswerOnlyTheFiguresWaitAboveEveryModuleEntry) {
    const auto premiere = std::make_shared<AnswerGate>();
    const auto seconde = std::make_shared<AnswerGate>();
    server.once("GET", "/dashboard/snapshot",
                Reply::json(500, {{"message", "Base indisponible"}}).heldBy(premiere));
    server.on("GET", "/dashboard/snapshot", Reply::json({{"alertesNonLues", 4}}).heldBy(seconde));
    // Run twice, on the first load and on the retry after an error, because both must look the
    // same: spinner visible, figures, finance card and error hidden, year line and module entries
    // in place.
    const auto enAttente = [&] {
        SCOPED_TRACE("chiffres en attente");
        EXPECT_TRUE(page()->etatChiffres()->spinner()->isVisible());
        EXPECT_FALSE(page()->grille()->isVisible());
        EXPECT_FALSE(page()->findChild<QLabel*>("recettesMois")->isVisible());
        EXPECT_FALSE(page()->blocErreur()->isVisible());
        EXPECT_EQ(texte("ligneAnnee"), "Année académique 2026-2027 — 14 décembre 2026");
        expectEveryModuleEntryUnder(page()->etatChiffres());
    };

    ouvrir();
    // One waiting request means that the server has it and is holding it, so the loading body
    // cannot end before release().
    ASSERT_TRUE(spinUntil([&] { return premiere->waiting() == 1; }));
    ASSERT_EQ(corps(), "chargement");
    enAttente();

    premiere->release();
    ASSERT_TRUE(attendreCorps("blocErreur"));
    // The retry is answered through the second gate, since the single 500 has been used up by the
    // first load.
    QTest::mouseClick(page()->blocErreur()->reessayer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return seconde->waiting() == 1; }));
    ASSERT_EQ(corps(), "chargement");
    enAttente();

    seconde->release();
    ASSERT_TRUE(attendreCorps("zoneDonnees"));
    EXPECT_EQ(page()->tuiles()[3]->valeur(), "4");
    // The entries must also stand below the figures once these are back, and not just below the
    // spinner.
    expectEveryModuleEntryUnder(page()->etatChiffres());

    // An entry opens its page while the figures are asked again.
    const auto troisieme = std::make_shared<AnswerGate>();
    server.on("GET", "/dashboard/snapshot", Reply::json(Json::object()).heldBy(troisieme));
    page()->rafraichir();
    ASSERT_TRUE(attendreCorps("chargement"));
    QTest::mouseClick(page()->modules()[2], Qt::LeftButton);
    EXPECT_EQ(router()->location(), "/bulletins");
    // Released only after the click, which guarantees that the navigation took place with the load
    // still pending.
    troisieme->release();
}

// Figures the service left without an answer are read again at its return, as the lists are; an
// answer of the service's own (a 404) waits for the user's retry.
TEST_F(PageTableau, FiguresLeftUnansweredAreReadAgainAtTheServicesReturn) {
    // A 500 counts here among the failures that are read again by themselves, unlike the 404
    // further down.
    server.once("GET", "/dashboard/snapshot", Reply::json(500, {{"message", "Base indisponible"}}));
    server.on("GET", "/dashboard/snapshot", Reply::json({{"alertesNonLues", 3}}));
    ouvrir();
    ASSERT_TRUE(attendreCorps("blocErreur"));
    // Taken once the error is shown, so the checks below count exactly the loads that follow.
    const int avant = server.count("GET", "/dashboard/snapshot");

    // The service silent, then a probe's answer ending the spell.
    api()->reach()->noteUnanswered(false);
    // The two notes go together: the end of a silent spell sets off the new reading, so a spell
    // has to be opened first. No click on the retry button is involved.
    api()->reach()->noteAnswered();
    ASSERT_TRUE(attendreCorps("zoneDonnees")) << "still " << corps().toStdString();
    EXPECT_EQ(page()->tuiles()[3]->valeur(), "3");
    EXPECT_EQ(server.count("GET", "/dashboard/snapshot"), avant + 1);

    server.once("GET", "/dashboard/snapshot", Reply::json(404, {{"message", "Année inconnue"}}));
    page()->rafraichir();
    ASSERT_TRUE(attendreCorps("blocErreur"));
    api()->reach()->noteUnanswered(false);
    api()->reach()->noteAnswered();
    // Gives a reload the chance to start, so that the unchanged count below proves that none was
    // sent.
    drainEvents();
    EXPECT_EQ(corps(), "blocErreur");
    // Two more than at the start: the automatic reading after the 500 and the explicit
    // rafraichir(). The service's return after the 404 added none.
    EXPECT_EQ(server.count("GET", "/dashboard/snapshot"), avant + 2);
}

// The pull is made with wheel notches while the area is already at its top. The number of requests
// on the server tells whether a reload was sent.
TEST_F(PageTableau, PullingPastTheTopReloads) {
    server.on("GET", "/dashboard/snapshot", Reply::json(Json::object()));
    ouvrir();
    ASSERT_TRUE(attendreCorps("zoneDonnees"));
    auto* zone = page()->zoneDonnees();
    // `delta` is the vertical angle in eighths of a degree, as Qt gives it: 120 is one usual
    // notch, and a positive value scrolls towards the top. The event goes straight to the
    // viewport, and sendEvent() delivers it before returning.
    const auto tirer = [&](int delta) {
        const QPointF centre = zone->viewport()->rect().center();
        QWheelEvent roue(centre, zone->viewport()->mapToGlobal(centre), {}, {0, delta}, Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(zone->viewport(), &roue);
    };
    tirer(120);
    drainEvents();
    EXPECT_EQ(server.count("GET", "/dashboard/snapshot"), 1); // one notch is not a pull
    // The second notch adds to the first: 120 was not enough, 240 is. Exactly one more request is
    // expected.
    tirer(120);
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/dashboard/snapshot") == 2; }));
    ASSERT_TRUE(attendreCorps("zoneDonnees"));
}

// The statuses are pushed into the stream by the test, with no engine behind it, so the button's
// display is checked apart from any run.
TEST_F(PageTableau, TheSyncButtonFollowsTheStatusAndDoesNothingWithoutAnEngine) {
    server.on("GET", "/dashboard/snapshot", Reply::json(Json::object()));
    ouvrir();
    // The page's own first load, so that it is not taken for one the button sent.
    ASSERT_TRUE(server.waitForRequests(1));
    SyncButton* bouton = page()->boutonSync();
    // No status yet: idle.
    EXPECT_EQ(bouton->toolTip(), "Synchronisé");
    // `pressable` stands for three checks: a button that can be pressed shows its icon and no
    // spinner, and one that is syncing shows the reverse.
    struct Cas {
        SyncStatus statut;
        const char* infoBulle;
        bool pressable;
    };
    // Idle comes last on purpose: it leaves the button enabled for the click made after the loop.
    const Cas cas[] = {
        {SyncStatus::syncing, "Synchronisation…", false},
        {SyncStatus::offline, "Hors ligne", true},
        {SyncStatus::error, "Erreur de synchronisation", true},
        {SyncStatus::idle, "Synchronisé", true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.infoBulle);
        statuts->add(c.statut);
        // The status reaches the button through the stream, not within add(), so it has to be
        // waited for before the other properties are read.
        ASSERT_TRUE(spinUntil([&] { return bouton->status() == c.statut; }));
        EXPECT_EQ(bouton->toolTip(), c.infoBulle);
        EXPECT_EQ(bouton->isEnabled(), c.pressable);
        EXPECT_EQ(bouton->spinner()->isVisible(), !c.pressable);
        EXPECT_EQ(bouton->icon().isNull(), !c.pressable);
    }
    // All requests are counted, whatever their path, so that anything the press might send would
    // show.
    const auto requetes = server.requests().size();
    QTest::mouseClick(bouton, Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(server.requests().size(), requetes);
    EXPECT_EQ(router()->location(), "/dashboard");
}

// Opens the entries one after the other from a fresh dashboard, comparing label and route with the
// table at the top.
TEST_F(PageTableau, EveryModuleEntryReplacesTheDashboardWithItsPage) {
    server.on("GET", "/dashboard/snapshot", Reply::json(Json::object()));
    ouvrir();
    ASSERT_EQ(page()->modules().size(), std::size(modulesAttendus));
    for (std::size_t i = 0; i < std::size(modulesAttendus); ++i) {
        const auto& [label, route] = modulesAttendus[i];
        SCOPED_TRACE(label.toStdString());
        // Waited for in each round, because the previous click removed the dashboard and go()
        // brought it back. For the same reason the chip is fetched anew and not kept between
        // rounds.
        ASSERT_TRUE(attendreCorps("zoneDonnees"));
        ModuleChip* chip = page()->modules()[i];
        EXPECT_EQ(chip->text(), label);
        EXPECT_TRUE(chip->isVisible());
        QTest::mouseClick(chip, Qt::LeftButton);
        EXPECT_EQ(router()->location(), route);
        // Replaced, not stacked; "/frais/encaissement" nests under "/frais".
        EXPECT_FALSE(pile().contains("/dashboard"));
        router()->go("/dashboard");
    }
}

// Tells pushed pages from replacing ones by the whole stack: the collection tile and the bell
// leave the dashboard underneath, while the gear takes its place.
TEST_F(PageTableau, TheCollectionTileTheBellAndTheGearLeadToTheirPages) {
    server.on("GET", "/dashboard/snapshot", Reply::json(Json::object()));
    ouvrir();
    ASSERT_TRUE(attendreCorps("zoneDonnees"));
    EXPECT_TRUE(page()->tuiles()[1]->isTappable());
    EXPECT_FALSE(page()->tuiles()[0]->isTappable());
    // A tile that is not tappable must ignore the click, so the stack remains the dashboard alone.
    QTest::mouseClick(page()->tuiles()[0], Qt::LeftButton);
    EXPECT_EQ(pile(), QStringList({"/dashboard"}));

    QTest::mouseClick(page()->tuiles()[1], Qt::LeftButton);
    EXPECT_EQ(pile(), QStringList({"/dashboard", "/frais/statistiques"}));
    // The page was pushed, so pop() is enough to return to the dashboard; after the gear, go() is
    // needed instead.
    router()->pop();

    QTest::mouseClick(page()->cloche()->bouton(), Qt::LeftButton);
    EXPECT_EQ(pile(), QStringList({"/dashboard", "/annonces"}));
    EXPECT_EQ(pageCourante(), "korvane::MesAnnoncesPage");
    router()->pop();

    EXPECT_EQ(page()->boutonParametres()->toolTip(), "Paramètres");
    QTest::mouseClick(page()->boutonParametres(), Qt::LeftButton);
    EXPECT_EQ(pile(), QStringList({"/parametres"}));

    // "Voir les frais" is there and pressable, and goes nowhere.
    router()->go("/dashboard");
    ASSERT_TRUE(attendreCorps("zoneDonnees"));
    QTest::mouseClick(page()->findChild<QPushButton*>("voirLesFrais"), Qt::LeftButton);
    EXPECT_EQ(pile(), QStringList({"/dashboard"}));
}

// The names are given in lower case to show what the page changes: the initials and the family
// name are put in capitals, the first name is left as typed.
TEST_F(PageTableau, TheUserMenuNamesTheUserAndSignsOut) {
    server.on("GET", "/dashboard/snapshot", Reply::json(Json::object()));
    User directrice = utilisateur("u1");
    directrice.prenom = "aïcha";
    directrice.nom = "moussa";
    ouvrir(directrice);
    AvatarButton* avatar = page()->avatar();
    EXPECT_EQ(avatar->initiales(), "AM");
    EXPECT_EQ(avatar->nomAffiche()->text(), "aïcha MOUSSA");
    EXPECT_EQ(avatar->roleAffiche()->text(), "Directeur d'établissement");
    const auto actions = avatar->menuUtilisateur()->actions();
    // The first action is a disabled heading, the second a separator, so the sign-out is the one
    // entry that can be chosen.
    ASSERT_EQ(actions.size(), 3);
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), "Se déconnecter");

    // trigger() runs the action without opening the menu. The sign-out finishes later, so the
    // route is waited for before the call count is read.
    actions[2]->trigger();
    ASSERT_TRUE(spinUntil([&] { return router()->location() == "/login"; }));
    EXPECT_EQ(auth->logouts, 1);
    EXPECT_EQ(pageCourante(), "korvane::LoginPage");
}

// The page is built directly on the scope, not reached through the router, since this checks the
// avatar alone. renderNow() is called because nothing here runs the event loop before the labels
// are read.
TEST_F(PageTableau, WithNobodySignedInTheAvatarShowsAQuestionMark) {
    demarrer(std::nullopt);
    DashboardPage seule(*scope);
    seule.renderNow();
    EXPECT_EQ(seule.avatar()->initiales(), "?");
    EXPECT_EQ(seule.avatar()->nomAffiche()->text(), "");
    EXPECT_EQ(seule.avatar()->roleAffiche()->text(), "");
}

namespace {

// The application with the signed-in user's real synchronisation engine over a temporary store.
class PageAvecMoteur : public ScopeFixture {
protected:
    // The three overrides tie the synchronisation to the signed-in account and its store. The
    // answers registered here are defaults, which a test can replace before it calls ouvrir().
    PageAvecMoteur()
        : ScopeFixture({syncScopeIdProvider.overrideWith(syncScopeOverride),
                        sessionUserIdProvider.overrideWith(sessionUserIdOverride),
                        recordReaderProvider.overrideWith(recordReaderOverride)}) {
        server.on("GET", "/dashboard/snapshot", Reply::json(Json::object()));
        // Without the delay a run could begin and end between two looks at the button, and the
        // syncing status would be missed.
        server.on("GET", "/sync/changes", Reply::json(Json::object()).after(150ms));
    }
    // The application signed in as `id`, once its dashboard is shown; null if it never is.
    DashboardPage* ouvrir(const QString& id) {
        // Session and token are put in place before the application is built, so that it starts
        // already signed in.
        auth->session = utilisateur(id);
        // The session's own token: a run's requests go under its account's only.
        storeSession(tokenFor(id.toUtf8().constData()));
        app = std::make_unique<KorvaneApp>(*scope);
        app->resize(1280, 720);
        app->show();
        DashboardPage* page = nullptr;
        // The assignment inside the condition keeps the page found; if the wait runs out, `page`
        // is still null, and callers assert on it.
        spinUntil([&] { return (page = app->findChild<DashboardPage*>()) != nullptr; });
        return page;
    }
    // The application goes before the scope it was built on, and the events are drained once both
    // are gone, so that deferred work does not run into the next test. `courant` belongs to the
    // class and not to the fixture, so it would otherwise keep its value from one test to the
    // next.
    ~PageAvecMoteur() override {
        app.reset();
        scope.reset();
        drainEvents();
        EnTeteEtablissement::courant.reset();
    }

    std::unique_ptr<KorvaneApp> app;
};

} // namespace

// Goes through a whole run with an empty queue: the button is blocked while the changes are
// fetched, and returns to idle once they have arrived.
TEST_F(PageAvecMoteur, APressStartsARunThatTheButtonFollows) {
    DashboardPage* page = ouvrir("u1");
    ASSERT_TRUE(page);
    // Makes sure that there is an engine, without which the press would do nothing.
    ASSERT_TRUE(scope->read(syncEngineProvider));
    SyncButton* bouton = page->boutonSync();
    EXPECT_EQ(bouton->toolTip(), "Synchronisé");

    QTest::mouseClick(bouton, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return bouton->status() == SyncStatus::syncing; }));
    EXPECT_FALSE(bouton->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/sync/changes") == 1; }));
    ASSERT_TRUE(spinUntil([&] { return bouton->status() == SyncStatus::idle; }));
    EXPECT_TRUE(bouton->isEnabled());
    EXPECT_EQ(bouton->toolTip(), "Synchronisé");
}

// Changes of other accounts waiting on the machine: one line in the button's tooltip, which the
// signed-in account's runs leave as it is.
TEST_F(PageAvecMoteur, TheButtonSaysHowManyChangesOfOtherAccountsWaitOnThisComputer) {
    server.applyEveryPush();
    // One change for u1 and two for u2, all in the same database. Seen by u1, that makes two
    // changes of a single other account.
    for (const char* auteur : {"u1", "u2", "u2"}) {
        // The queue object is bound to an author, and what it enqueues is counted under that
        // account.
        SyncQueueDao file(*database(), QString::fromLatin1(auteur));
        run(file.enqueue({.entityId = QStringLiteral("el-1"),
                          .entityType = QStringLiteral("eleve"),
                          .operation = QStringLiteral("update"),
                          .payload = QStringLiteral("{}")}));
    }
    DashboardPage* page = ouvrir("u1");
    ASSERT_TRUE(page);
    SyncButton* bouton = page->boutonSync();
    const QString ligne = QStringLiteral("2 modifications d'un autre compte attendent sur cet ordinateur.");
    // The sign-in sends the account's own change at once; the others' wait.
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/sync/changes") == 1; }));
    // The tooltip is the status, a line break, then the extra lines. The line is waited for
    // because the count does not arrive together with the status.
    ASSERT_TRUE(spinUntil([&] { return bouton->toolTip() == QStringLiteral("Synchronisé\n") + ligne; }))
        << bouton->toolTip().toStdString();
    // For assistive tools the same text is split: the status is the name, the lines below it are
    // the description.
    EXPECT_EQ(bouton->accessibleDescription(), ligne);
    EXPECT_EQ(bouton->accessibleName(), "Synchronisé");
    // Just one push, for u1's change; u2's two changes must not leave under u1's session.
    EXPECT_EQ(server.requestsTo("POST", "/sync/push").size(), 1u);

    const auto moteur = scope->read(syncEngineProvider);
    // The engine has to be at rest, so that the press starts a run of its own and the number of
    // pulls goes to two.
    ASSERT_TRUE(spinUntil([&] { return !moteur->isBusy(); }));
    QTest::mouseClick(bouton, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/sync/changes") == 2; }));
    ASSERT_TRUE(spinUntil([&] { return bouton->status() == SyncStatus::idle; }));
    // Still one push: u1's queue was emptied by the first run, and u2's changes were not taken up
    // by the second.
    EXPECT_EQ(server.requestsTo("POST", "/sync/push").size(), 1u);
    drainEvents();
    EXPECT_EQ(bouton->toolTip(), QStringLiteral("Synchronisé\n") + ligne);
}

// A refusal found while the button's status stays as it was, in the words and count of one seen
// before: the dashboard tells it all the same, since it was not told yet.
TEST_F(PageAvecMoteur, ARefusalInTheWordsAndCountOfOneSeenBeforeIsToldAllTheSame) {
    DashboardPage* page = ouvrir("u1");
    ASSERT_TRUE(page);
    SyncButton* bouton = page->boutonSync();
    const QString une = QStringLiteral("Le serveur a refusé une modification faite sur ce poste.");
    // Returns an empty string when no message is shown, so it can be polled before the bar
    // appears.
    const auto barre = [&] {
        const ui::SnackBar* b = ui::currentSnackBar(app.get());
        return b ? b->text() : QString();
    };
    SyncQueueDao file(*database(), QStringLiteral("u1"));
    // Two different records with the same reason give the same sentence and the same count of one.
    // A check that merely compared texts or counts would miss the second.
    for (const char* eleve : {"el-1", "el-2"}) {
        SCOPED_TRACE(eleve);
        // As a run marks the change it sent and the service refused.
        const qint64 id = run(file.enqueue({.entityId = QString::fromLatin1(eleve),
                                            .entityType = QStringLiteral("eleve"),
                                            .operation = QStringLiteral("update"),
                                            .payload = QStringLiteral("{}")}));
        // The refusal is written straight to the store, without a run, so the engine's status does
        // not move and cannot be what brings the message.
        run(file.markFailed(id, QStringLiteral("Élève archivé"), true));
        ASSERT_TRUE(spinUntil([&] { return barre() == une; })) << barre().toStdString();
        ui::SnackBar* message = ui::currentSnackBar(app.get());
        ASSERT_TRUE(message->action());
        QTest::mouseClick(message->action(), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return page->dialogueRefus() != nullptr; }));
        // One refusal in both passes: the one shown and closed in the first pass must not return
        // in the second.
        EXPECT_EQ(page->dialogueRefus()->refusals().size(), 1u);
        QTest::mouseClick(page->dialogueRefus()->boutonFermer(), Qt::LeftButton);
        // Closing the dialog is what brings the count back to zero. The second pass has to start
        // from there for its refusal to count as one again.
        ASSERT_TRUE(spinUntil([&] { return bouton->refusees() == 0; }));
        // Hides the old message, whose text is identical; otherwise the next pass would take it
        // for the new one.
        ui::hideSnackBar(app.get());
        drainEvents();
    }
}

// The account's own changes: the button never says everything is synchronised while one waits or
// was refused, and counts a change queued while the dashboard is shown.
TEST_F(PageAvecMoteur, TheButtonNeverSaysSynchronisedWhileThisAccountsChangesWaitOrWereRefused) {
    bool refuser = false;
    // Two kinds of failure, switched by `refuser`, which is captured by reference. A 503 takes
    // nothing, and the change goes on waiting. A 200 whose results carry "error" judges each
    // operation, and the change becomes refused.
    server.handle([&refuser](const RecordedRequest& r) -> std::optional<Reply> {
        if (r.method != "POST" || r.path != "/sync/push")
            return std::nullopt;
        if (!refuser)
            return Reply::json(503, {{"message", "Service indisponible"}});
        // The body is answered operation by operation, each result tied to its change by
        // localOpId.
        Json results = Json::array();
        const Json body = r.json();
        for (const auto& op : body["operations"])
            results.push_back({{"localOpId", op["localOpId"]},
                               {"status", "error"},
                               {"error", "Vous n'avez pas le droit de modifier les élèves."}});
        return Reply::json(200, {{"results", results}});
    });
    SyncQueueDao file(*database(), QStringLiteral("u1"));
    const auto enFile = [&file](const char* id) {
        run(file.enqueue({.entityId = QString::fromLatin1(id),
                          .entityType = QStringLiteral("eleve"),
                          .operation = QStringLiteral("update"),
                          .payload = QStringLiteral("{}")}));
    };
    // Queued before the application opens, so that the change is already waiting at sign-in.
    enFile("el-1");
    DashboardPage* page = ouvrir("u1");
    ASSERT_TRUE(page);
    SyncButton* bouton = page->boutonSync();
    // The sign-in sends the waiting change at once; the service does not take it, and the button
    // says so with the service's words. The page's own reads, answered, may end the spell the 503
    // began: the change then goes again at once, refused the same way, so the button is read once
    // the engine rests.
    const auto moteur = scope->read(syncEngineProvider);
    // At least one, not exactly one, because the change may already have been sent again.
    ASSERT_TRUE(spinUntil([&] { return server.count("POST", "/sync/push") >= 1; }));
    // The three conditions are tested in the same turn, so that a text seen in the middle of a
    // second run is not accepted.
    EXPECT_TRUE(spinUntil([&] {
        return !moteur->isBusy() && bouton->accessibleName() == "Erreur de synchronisation" &&
               bouton->accessibleDescription() ==
                   "Service indisponible\n1 modification de ce compte attend d'être envoyée.";
    })) << bouton->toolTip().toStdString();

    refuser = true;
    // The press comes once the engine rests, so that it starts a run answered by the new rule.
    ASSERT_TRUE(spinUntil([&] { return !moteur->isBusy(); }));
    QTest::mouseClick(bouton, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return bouton->accessibleName() == "Modifications refusées"; }))
        << bouton->toolTip().toStdString() << " " << server.count("POST", "/sync/push");
    // The waiting line has gone: a refused change is no longer counted among those to send.
    EXPECT_EQ(bouton->toolTip(), "Modifications refusées\n1 modification refusée par le service : « Vous n'avez "
                                 "pas le droit de modifier les élèves. »");

    // The waiting line comes back above the refusal, which stays: the two counts are kept apart.
    enFile("el-2");
    ASSERT_TRUE(spinUntil([&] {
        return bouton->accessibleDescription() ==
               "1 modification de ce compte attend d'être envoyée.\n1 modification refusée par le service : « "
               "Vous n'avez pas le droit de modifier les élèves. »";
    }));
    // With both a waiting and a refused change, the refusal decides the title.
    EXPECT_EQ(bouton->accessibleName(), "Modifications refusées");
}

// A run that failed before the dashboard listened (the sign-in's run, while another page was shown)
// is where the engine stands: the button says so at once, with the reason, without being pressed.
TEST_F(PageAvecMoteur, ARunThatFailedBeforeTheDashboardListenedShowsAtOnceWithItsReason) {
    server.on("POST", "/sync/push", Reply::json(503, {{"message", "Service indisponible"}}));
    SyncQueueDao file(*database(), QStringLiteral("u1"));
    run(file.enqueue({.entityId = QStringLiteral("el-1"),
                      .entityType = QStringLiteral("eleve"),
                      .operation = QStringLiteral("update"),
                      .payload = QStringLiteral("{}")}));
    // Signs in without any window: the session is laid down as ouvrir() does, then reading the
    // provider starts it. The failing run therefore takes place before a dashboard exists.
    storeSession(tokenFor("u1"));
    auth->session = utilisateur("u1");
    scope->read(authNotifierProvider);
    ASSERT_TRUE(spinUntil([&] { return scope->read(currentUserProvider).has_value(); }));
    const auto moteur = scope->read(syncEngineProvider);
    ASSERT_TRUE(moteur);
    // lastStatus() is what the engine keeps after the run. Waiting for rest as well makes sure
    // that the failure is over before the page opens.
    ASSERT_TRUE(spinUntil([&] { return moteur->lastStatus() == SyncStatus::error && !moteur->isBusy(); }));

    DashboardPage* page = ouvrir("u1");
    ASSERT_TRUE(page);
    SyncButton* bouton = page->boutonSync();
    // The page's own reads, answered, end the spell the 503 began: the change is sent again at once
    // and refused the same way.
    EXPECT_TRUE(spinUntil([&] { return !moteur->isBusy() && bouton->status() == SyncStatus::error; }));
    EXPECT_EQ(bouton->accessibleName(), "Erreur de synchronisation");
    // The account's count comes from the store, a job later.
    EXPECT_TRUE(spinUntil([&] {
        return bouton->toolTip() ==
               "Erreur de synchronisation\nService indisponible\n1 modification de ce compte attend d'être envoyée.";
    })) << bouton->toolTip().toStdString();
    // One push is certain; a second depends on whether the page's own reads caused the change to
    // be sent again.
    EXPECT_GE(server.count("POST", "/sync/push"), 1);
}

// Started with no interface up, the button says "Hors ligne" before anything happens; a press asks
// the service all the same, and when it answers, the run goes as any other.
TEST_F(PageAvecMoteur, OfflineFromTheStartTheButtonSaysSoAndAPressStillAsksTheService) {
    // Set before the application starts, so that the engine finds no interface from its first
    // look.
    connectivity->kinds = {ConnectivityKind::none};
    DashboardPage* page = ouvrir("u1");
    ASSERT_TRUE(page);
    SyncButton* bouton = page->boutonSync();
    ASSERT_TRUE(spinUntil([&] { return bouton->status() == SyncStatus::offline; }));
    EXPECT_EQ(bouton->accessibleName(), "Hors ligne");
    // Being offline, nothing was asked of the service yet; the request that follows can come only
    // from the press.
    EXPECT_EQ(server.count("GET", "/sync/changes"), 0);

    QTest::mouseClick(bouton, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/sync/changes") == 1; }));
    ASSERT_TRUE(spinUntil([&] { return bouton->status() == SyncStatus::idle; }));
    EXPECT_EQ(bouton->accessibleName(), "Synchronisé");
}

// A press with nothing queued whose pull fails: never "Synchronisé", but the error and its reason.
TEST_F(PageAvecMoteur, APressWhosePullFailsShowsTheErrorAndWhy) {
    // Replaces the fixture's empty answer for the pull. The wording differs from the other tests,
    // so the reason shown is known to come from this answer.
    server.on("GET", "/sync/changes", Reply::json(503, {{"message", "Service indisponible (relais)"}}));
    DashboardPage* page = ouvrir("u1");
    ASSERT_TRUE(page);
    SyncButton* bouton = page->boutonSync();
    QTest::mouseClick(bouton, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return bouton->status() == SyncStatus::error; }))
        << bouton->toolTip().toStdString();
    EXPECT_EQ(bouton->accessibleName(), "Erreur de synchronisation");
    // The reason stands alone, with no count below it, because nothing is queued; for the same
    // reason no push is sent.
    EXPECT_EQ(bouton->accessibleDescription(), "Service indisponible (relais)");
    EXPECT_EQ(server.count("POST", "/sync/push"), 0);
}

// Compares the lines built from the two counts and the first refusal's reason, covering singular,
// plural, both together and a missing reason.
TEST(LignesPropres, CountWaitingAndRefusedChangesWithTheServicesWords) {
    struct Cas {
        qint64 enAttente;
        qint64 refusees;
        const char* premier;
        const char* lignes;
    };
    // With nothing to say the result is empty. For 2 waiting and 3 refused, the waiting line comes
    // first, and "la première" tells that the quoted reason is that of one refusal among three.
    // Without a reason, the colon and the quotation marks are left out too.
    const Cas cas[] = {
        {0, 0, "", ""},
        {1, 0, "", "1 modification de ce compte attend d'être envoyée."},
        {4, 0, "", "4 modifications de ce compte attendent d'être envoyées."},
        {0, 1, "Note refusée", "1 modification refusée par le service : « Note refusée »"},
        {2, 3, "Doublon", "2 modifications de ce compte attendent d'être envoyées.\n3 modifications refusées par le "
                          "service ; la première : « Doublon »"},
        {0, 1, "", "1 modification refusée par le service"},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(SyncButton::lignesPropres(c.enAttente, c.refusees, QString::fromUtf8(c.premier)),
                  QString::fromUtf8(c.lignes));
}

// The number of accounts concerns the waiting changes alone; the refused ones get their own line,
// with no number of accounts.
TEST(LigneAutresComptes, CountsTheWaitingChangesAndTheAccountsApartFromTheRefusedOnes) {
    struct Cas {
        qint64 modifications;
        qint64 comptes;
        qint64 refusees;
        const char* ligne;
    };
    // 3 changes from 1 account give "d'un autre compte", from 2 accounts "de 2 autres comptes". In
    // the last case the 1 applies to the 2 waiting changes, while the 4 refused ones are said to
    // be of "d'autres comptes".
    const Cas cas[] = {
        {0, 0, 0, ""},
        {1, 1, 0, "1 modification d'un autre compte attend sur cet ordinateur."},
        {3, 1, 0, "3 modifications d'un autre compte attendent sur cet ordinateur."},
        {3, 2, 0, "3 modifications de 2 autres comptes attendent sur cet ordinateur."},
        {0, 0, 1, "1 modification d'un autre compte a été refusée par le service."},
        {2, 1, 4,
         "2 modifications d'un autre compte attendent sur cet ordinateur.\n4 modifications d'autres comptes ont "
         "été refusées par le service."},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(SyncButton::ligneAutresComptes(c.modifications, c.comptes, c.refusees), QString::fromUtf8(c.ligne));
}

// The name given is that of the account whose change must leave first, not of the one signed in.
TEST(LigneRetenues, NamesTheAccountThisAccountsChangesWaitBehind) {
    struct Cas {
        qint64 retenues;
        const char* compte;
        const char* ligne;
    };
    // With no change held, the line is empty even though a name is given. With an empty name, the
    // sentence says "d'un autre compte" instead.
    const Cas cas[] = {
        {0, "Zeinabou HAMANI", ""},
        {1, "Zeinabou HAMANI",
         "1 modification de ce compte partira après l'envoi d'une modification de Zeinabou HAMANI faite sur "
         "ce "
         "poste, à sa prochaine connexion."},
        {3, "",
         "3 modifications de ce compte partiront après l'envoi d'une modification d'un autre compte faite "
         "sur ce "
         "poste, à sa prochaine connexion."},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(SyncButton::ligneRetenues(c.retenues, QString::fromUtf8(c.compte)),
                  QString::fromUtf8(c.ligne));
}

// Changes held behind a refusal whose service copy is still to be read say why in the tooltip,
// under the count of the account's waiting changes; none, no line.
TEST(LigneDerriereRefus, TheTooltipSaysWhichChangesWaitForARefusalToBeRead) {
    // The ending is common to singular and plural; only the count, the noun and the verb before it
    // change.
    const QString raison = QStringLiteral(" quand le serveur répondra de nouveau : une modification précédente du "
                                          "même enregistrement a été refusée, et la version du serveur doit "
                                          "d'abord être relue.");
    EXPECT_EQ(SyncButton::ligneDerriereRefus(0), QString());
    EXPECT_EQ(SyncButton::ligneDerriereRefus(1), QStringLiteral("1 modification de ce compte partira") + raison);
    EXPECT_EQ(SyncButton::ligneDerriereRefus(3), QStringLiteral("3 modifications de ce compte partiront") + raison);

    // A button standing alone is enough here: the setters rebuild its tooltip without a page or an
    // engine.
    SyncButton bouton;
    bouton.setModificationsPropres(3, 0, QString());
    // Three changes wait, two of them behind a refusal. The two are not taken off the three: the
    // second line explains part of the first.
    bouton.setRetenuesDerriereRefus(2);
    EXPECT_EQ(bouton.toolTip(), QStringLiteral("Modifications en attente\n3 modifications de ce compte attendent "
                                               "d'être envoyées.\n2 modifications de ce compte partiront") +
                                    raison);
    // Back to zero, the line must vanish and leave the waiting count untouched.
    bouton.setRetenuesDerriereRefus(0);
    EXPECT_EQ(bouton.toolTip(),
              QStringLiteral("Modifications en attente\n3 modifications de ce compte attendent d'être envoyées."));
}

// The gradient's end colour is compared in HSL, where lighter and greyer are separate numbers.
TEST(KpiCardTile, ALongValueShrinksToFitAndTheGradientEndsLighterAndGreyer) {
    KpiCard tuile("Élèves inscrits", "groups", QColor("#006B3C"));
    // At this size the short value fits, so it is drawn at the full size of 24.
    tuile.resize(300, 190);
    tuile.setValeur("1 248");
    EXPECT_EQ(tuile.tailleValeur(), 24);
    tuile.resize(140, 90);
    tuile.setValeur("1 234 567 890 123");
    // The exact size depends on the font of the machine, so the check only asks for less than the
    // full one.
    EXPECT_LT(tuile.tailleValeur(), 24);

    const QColor accent("#006B3C");
    const QColor clair = KpiCard::teinteClaire(accent);
    // For this accent the lightness is about 0.21 and must reach about 0.33, while the saturation
    // falls from 1 to 0.92. The tolerance covers the rounding of colour components.
    EXPECT_NEAR(clair.toHsl().lightnessF(), accent.toHsl().lightnessF() + 0.12, 0.01);
    EXPECT_NEAR(clair.toHsl().hslSaturationF(), accent.toHsl().hslSaturationF() - 0.08, 0.01);
    // White already has lightness 1, and adding 0.12 would give 1.12, so the sum has to be capped.
    EXPECT_EQ(KpiCard::teinteClaire(Qt::white).toHsl().lightnessF(), 1.0); // kept within 0 to 1
}
