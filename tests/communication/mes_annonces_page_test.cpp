/*
 * Runs the own announcements page against a scripted server and checks its rows, its detail
 * dialog, the read mark, and its failure and empty states. The fixture answers the list and the
 * unread count from shared flags, and keeps the count's provider watched so that a reload shows up
 * as a new request. Tests set those flags or add replies, drive the page, then wait for the page,
 * the bell or the request counters to follow. Replies that a test needs from the first load must
 * be set before ouvrir().
 */
#include "core/theme/palette.h"
#include "features/communication/presentation/pages/mes_annonces_page.h"
#include "features/communication/presentation/providers/communication_providers.h"
#include "features/communication/presentation/widgets/cloche_annonces.h"
#include "framework/http/user_retry.h"
#include "framework/ui/snack_bar.h"
#include "support/dashboard_fixture.h"
#include "support/time_zone.h"
#include "sync_scope.h"

#include <QApplication>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace korvane;
using namespace korvane::test;

namespace {

// A stand-in that remembers the read mark of "a2", so the reloaded list and count follow it.
class MesAnnonces : public ScopeFixture {
protected:
    MesAnnonces()
        : ScopeFixture({sessionUserIdProvider.overrideWith(sessionUserIdOverride)}) {
        // Returning nullopt passes the request on to the other replies registered on the server,
        // which lets each test script the POST itself. The handler is in place before demarrer(),
        // so the first reads already meet it.
        server.handle([this](const RecordedRequest& r) -> std::optional<Reply> {
            // The figure is fixed here and not counted from the rows: it goes from 2 to 1 with the
            // mark, though a2 is the one row sent with "lu" false.
            if (r.method == "GET" && r.path == "/annonces/non-lues")
                return Reply::json({{"nonLues", lue ? 1 : 2}});
            if (r.method == "GET" && r.path == "/annonces")
                return liste ? *liste : Reply::json(annonces());
            return std::nullopt;
        });
        demarrer(utilisateur("u1", UserRole::parent));
        // Watched as the dashboard's bell watches it.
        compte = scope->listen(annoncesNonLuesProvider, [](const auto&) {});
    }

    // Each row covers a case: a1 has neither "lu" nor a type, a2 is complete and follows the flag,
    // a3 is read and has no date at all.
    Json annonces() const {
        return Json::array({
            {{"id", "a1"},
             {"titre", "Sans marque"},
             {"contenu", "Texte"},
             {"createdAt", "2026-03-01T08:00:00Z"}},
            {{"id", "a2"},
             {"titre", "Échéance des frais de scolarité"},
             {"contenu", "Ligne 1\nLigne 2"},
             {"type", "administrative"},
             {"auteurNom", "M. Issa"},
             {"publieeLe", "2026-03-05T23:30:00Z"},
             {"createdAt", "2026-03-01T08:00:00Z"},
             {"lu", lue.load()}},
            {{"id", "a3"}, {"titre", "Sans date"}, {"lu", true}},
        });
    }

    std::unique_ptr<MesAnnoncesPage> ouvrir() {
        auto page = std::make_unique<MesAnnoncesPage>(*scope);
        page->resize(1280, 720);
        page->show();
        // Waits for the end of loading whatever the outcome, so the failure tests can use it too.
        // It is an EXPECT because an ASSERT can't be used in a function that returns a value.
        EXPECT_TRUE(spinUntil([&] { return page->etatCorps() != "chargement"; }));
        return page;
    }

    QVariant donnee(MesAnnoncesPage& page, int row, int role) { return page.modele()->index(row).data(role); }

    // Dates are shown in local time, so the zone is fixed to keep the expected day the same on
    // each machine.
    ScopedTimeZone zone{"Africa/Lagos"};
    // Atomic because the server's handlers read and write it while the test body reads it too.
    std::atomic<bool> lue{false};
    // Empty, the list request gets annonces(); set, it gets this reply, failure or not, until it
    // is changed or reset.
    std::optional<Reply> liste;
    // Held as a member so that the count stays watched for the whole test; without a listener the
    // reloads counted below could not be relied on.
    state::Subscription compte;
};

} // namespace

TEST_F(MesAnnonces, RowsShowTheirTypeDateAndReadState) {
    const auto page = ouvrir();
    ASSERT_EQ(page->etatCorps(), "liste");
    ASSERT_EQ(page->modele()->rowCount(), 3);
    using M = MesAnnoncesModel;
    // No "lu" is drawn read.
    EXPECT_FALSE(donnee(*page, 0, M::NonLueRole).toBool());
    EXPECT_EQ(donnee(*page, 0, M::PointRole).toString(), "");
    // 23:30 UTC on 5 March is 00:30 on 6 March in Lagos, one hour ahead. The publication date also
    // wins over the creation date of 1 March.
    EXPECT_EQ(donnee(*page, 1, M::SousTitreRole).toString(), "Administrative · 06/03/2026");
    EXPECT_TRUE(donnee(*page, 1, M::NonLueRole).toBool());
    EXPECT_EQ(donnee(*page, 1, M::PointRole).toString(), "point_non_lu");
    EXPECT_EQ(donnee(*page, 1, M::IconeRole).toString(), "megaphone");
    EXPECT_EQ(donnee(*page, 1, M::CouleurRole).value<QColor>(), palette::green);
    // A missing type reads as "Information", and a missing date leaves the separator with nothing
    // after it.
    EXPECT_EQ(donnee(*page, 2, M::SousTitreRole).toString(), "Information · ");
    EXPECT_EQ(visuelTypeAnnonce("urgence").couleur, palette::red);
    EXPECT_EQ(visuelTypeAnnonce("inconnu").icone, "megaphone");
}

TEST_F(MesAnnonces, OpeningAnUnreadOneShowsItAtOnceThenTheRowAndTheBellFollowTheMark) {
    // The answer is delayed by 300 ms so that the dialog can be checked before the mark is
    // confirmed.
    server.on("POST", "/annonces/a2/lu", Reply::empty(204).after(std::chrono::milliseconds(300)));
    ClocheAnnonces cloche(*scope);
    const auto page = ouvrir();
    ASSERT_TRUE(spinUntil([&] { return cloche.nombre() == 2; }));

    // Without "lu": nothing sent.
    page->ouvrir(0);
    auto* detail = page->findChild<_Detail*>();
    ASSERT_NE(detail, nullptr);
    detail->close();
    // Gives a request sent by mistake the time to leave before the count of zero is checked.
    drainEvents();
    EXPECT_EQ(server.count("POST", "/annonces/a1/lu"), 0);

    // This handler only notes that the mark arrived. It returns nullopt, so the delayed 204 above
    // still answers, and the reads that follow see the new flag.
    server.handle([this](const RecordedRequest& r) -> std::optional<Reply> {
        if (r.path == "/annonces/a2/lu")
            lue = true;
        return std::nullopt;
    });
    page->ouvrir(1);
    detail = page->findChild<_Detail*>();
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(detail->isVisible());
    EXPECT_EQ(detail->ligneInfo(), "Administrative · 06/03/2026 · M. Issa");
    EXPECT_FALSE(lue); // the mark is still on its way
    ASSERT_TRUE(spinUntil([&] { return cloche.nombre() == 1; }));
    ASSERT_TRUE(spinUntil([&] { return page->etatCorps() == "liste"; }));
    EXPECT_FALSE(donnee(*page, 1, MesAnnoncesModel::NonLueRole).toBool());
}

TEST_F(MesAnnonces, AFailedMarkLeavesTheRowUnreadSilently) {
    server.on("POST", "/annonces/a2/lu", Reply::json(500, Json::object()));
    const auto page = ouvrir();
    page->ouvrir(1);
    ASSERT_TRUE(spinUntil([&] {
        // The second read of the count shows that the reload follows a failed mark as well; the
        // first one came from the fixture's own subscription.
        return server.count("POST", "/annonces/a2/lu") == 1 && server.count("GET", "/annonces/non-lues") == 2;
    }));
    ASSERT_TRUE(spinUntil([&] { return page->etatCorps() == "liste"; }));
    drainEvents();
    EXPECT_TRUE(donnee(*page, 1, MesAnnoncesModel::NonLueRole).toBool());
    EXPECT_EQ(ui::currentSnackBar(page.get()), nullptr);
}

TEST_F(MesAnnonces, AFailureOffersRetryAndTheRefreshKeyBothReloadingTheListAndTheCount) {
    liste = Reply::json(500, {{"message", "Service indisponible"}});
    const auto page = ouvrir();
    ASSERT_EQ(page->etatCorps(), "echec");
    EXPECT_EQ(page->texteMessage(), "Service indisponible");
    EXPECT_TRUE(page->boutonReessayer()->isVisible());

    // Both counters are taken as a pair, so a single comparison checks that the list and the count
    // moved together.
    const auto lectures = [&] {
        return std::pair(server.count("GET", "/annonces"), server.count("GET", "/annonces/non-lues"));
    };
    // The first read of the count must be over before avant is taken, or its request could be
    // mistaken for one caused by the retry.
    ASSERT_TRUE(spinUntil([&] { return !scope->read(annoncesNonLuesProvider).isLoading(); }));
    const auto avant = lectures();
    // The retry is the user's: whoever keeps the service's reach hears of it.
    int reprises = 0;
    const auto ecoute = http::onUserRetry([&] { ++reprises; });
    page->boutonReessayer()->click();
    // The listener has already run when click() returns; there is no wait here.
    EXPECT_EQ(reprises, 1);
    ASSERT_TRUE(spinUntil([&] { return lectures() == std::pair(avant.first + 1, avant.second + 1); }));

    liste.reset();
    // Key events need an active window and the focus, so both are set before F5 is sent.
    page->activateWindow();
    page->setFocus();
    QTest::keyClick(page.get(), Qt::Key_F5);
    ASSERT_TRUE(spinUntil([&] { return page->etatCorps() == "liste"; }));
    // One read for the retry and one for F5, so the key caused exactly one reload.
    EXPECT_EQ(lectures().first, avant.first + 2);

    // A successful but empty list has its own state, "message", apart from the "echec" of a failed
    // read.
    liste = Reply::json(Json::array());
    page->actualiser();
    ASSERT_TRUE(spinUntil([&] { return page->etatCorps() == "message"; }));
    EXPECT_EQ(page->texteMessage(), "Aucune annonce pour le moment.");
}
