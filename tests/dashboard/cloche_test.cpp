/*
 * Checks the bell on the dashboard through the running application: its badge, its tooltip and the
 * moments when its count is loaded again. Replies are registered first, the application is opened,
 * and the tests then wait for requests and providers to settle before looking at the widgets. The
 * count reloads on an explicit invalidation, a change of user or the marking of an announcement as
 * read. The last of these must also refresh the dashboard's figures.
 */
#include "core/widgets/kpi_card.h"
#include "features/communication/presentation/providers/communication_providers.h"
#include "features/communication/presentation/widgets/cloche_annonces.h"
#include "support/app_fixture.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

class Cloche : public AppFixture {
protected:
    // Gives the dashboard an answer for its figures in every test here; a test that needs
    // particular figures registers its own.
    Cloche() { server.on("GET", "/dashboard/snapshot", Reply::json(Json::object())); }
    ClocheAnnonces* cloche() const { return page()->cloche(); }
};

} // namespace

TEST_F(Cloche, TheBadgeAndTooltipFollowTheCount) {
    struct Cas {
        Reply reponse;
        QString badge; // empty: no badge
        QString infoBulle;
    };
    // The badge is capped but the tooltip is not: 99 shows "99", while 100 shows "99+" beside "100
    // non lues". One takes the singular. A failed request looks the same as zero, with no badge
    // and the plain tooltip.
    const Cas cas[] = {
        {Reply::json({{"nonLues", 0}}), "", "Mes annonces"},
        {Reply::json({{"nonLues", 1}}), "1", "Mes annonces (1 non lue)"},
        {Reply::json({{"nonLues", 3}}), "3", "Mes annonces (3 non lues)"},
        {Reply::json({{"nonLues", 99}}), "99", "Mes annonces (99 non lues)"},
        {Reply::json({{"nonLues", 100}}), "99+", "Mes annonces (100 non lues)"},
        {Reply::json(500, {{"message", "panne"}}), "", "Mes annonces"},
    };
    ouvrir();
    // The opening load has to finish before the loop, otherwise its request could be counted as
    // the first case's.
    ASSERT_TRUE(spinUntil([&] { return scope->read(annoncesNonLuesProvider).isData(); }));
    for (const auto& c : cas) {
        SCOPED_TRACE(c.infoBulle.toStdString());
        server.clearRequests();
        server.once("GET", "/annonces/non-lues", c.reponse);
        scope->invalidate(annoncesNonLuesProvider);
        // Being in the data state is not proof of a reload, as the previous case ended there too.
        // The request count, cleared just above, shows that this case's reply was asked for.
        ASSERT_TRUE(spinUntil([&] {
            return server.count("GET", "/annonces/non-lues") == 1 &&
                   scope->read(annoncesNonLuesProvider).isData();
        }));
        // Lets the widgets catch up with the provider before they are inspected.
        drainEvents();
        EXPECT_EQ(cloche()->bouton()->toolTip(), c.infoBulle);
        EXPECT_EQ(cloche()->badge()->isVisible(), !c.badge.isEmpty());
        if (!c.badge.isEmpty()) {
            EXPECT_EQ(cloche()->badge()->text(), c.badge);
        }
    }
}

TEST_F(Cloche, SigningInAsAnotherUserReloadsTheCount) {
    // The first request takes the single-use 4, and later ones get 1, so the badge tells which
    // load it shows.
    server.once("GET", "/annonces/non-lues", Reply::json({{"nonLues", 4}}));
    server.on("GET", "/annonces/non-lues", Reply::json({{"nonLues", 1}}));
    ouvrir(utilisateur("u1"));
    ASSERT_TRUE(spinUntil([&] { return cloche()->badge()->text() == "4"; }));

    // Must be set before the login below, which is expected to bring in this user whatever the
    // credentials.
    auth->next = utilisateur("u2", UserRole::enseignant);
    run(scope->read(authNotifierProvider.notifier()).logout());
    run(scope->read(authNotifierProvider.notifier()).login("x", "y"));
    // The bell is reached through the page, so the page must exist again before the next wait
    // dereferences it.
    ASSERT_TRUE(spinUntil([&] { return router()->location() == "/dashboard" && page(); }));
    ASSERT_TRUE(spinUntil([&] { return cloche()->badge()->text() == "1"; }));
    EXPECT_EQ(cloche()->bouton()->toolTip(), "Mes annonces (1 non lue)");
    EXPECT_EQ(server.count("GET", "/annonces/non-lues"), 2);
}

// Opening an unread announcement lowers the bell and the "Alertes non lues" tile together.
TEST_F(Cloche, AReadMarkReloadsTheAlertsTileWithTheBell) {
    // Both endpoints answer 4 once and then 3, so a 3 on screen can only come from a second
    // request.
    server.once("GET", "/dashboard/snapshot", Reply::json({{"alertesNonLues", 4}}));
    server.on("GET", "/dashboard/snapshot", Reply::json({{"alertesNonLues", 3}}));
    server.once("GET", "/annonces/non-lues", Reply::json({{"nonLues", 4}}));
    server.on("GET", "/annonces/non-lues", Reply::json({{"nonLues", 3}}));
    server.on("POST", "/annonces/a1/lu", Reply::empty(204));
    ouvrir();
    KpiCard* alertes = page()->tuiles()[3];
    ASSERT_TRUE(spinUntil([&] { return alertes->valeur() == "4" && cloche()->badge()->text() == "4"; }));

    // An announcement already read must cause no reload: the figures' count stays at 1 after the
    // queued events have run.
    Annonce deja;
    deja.id = QStringLiteral("a0");
    deja.lu = true;
    run(marquerAnnonceLue(*scope, deja));
    drainEvents();
    EXPECT_EQ(server.count("GET", "/dashboard/snapshot"), 1) << "nothing sent, nothing to reload";

    Annonce nonLue;
    nonLue.id = QStringLiteral("a1");
    nonLue.lu = false;
    run(marquerAnnonceLue(*scope, nonLue));
    // Tile and bell are awaited together, since their two requests may finish in either order.
    ASSERT_TRUE(spinUntil([&] { return page()->tuiles()[3]->valeur() == "3" && cloche()->badge()->text() == "3"; }));
    // One request for the opening and one for the reload; the announcement already read added
    // none.
    EXPECT_EQ(server.count("GET", "/dashboard/snapshot"), 2);
}
