// The grades hub offscreen: the year, the period chips in their states, the empty and error
// areas, and the tiles' routes.

#include "core/auth/record_access.h"
#include "core/errors/failures.h"
#include "core/widgets/page_parts.h"
#include "features/bulletins/presentation/pages/bulletins_hub_page.h"
#include "features/bulletins/presentation/providers/bulletins_providers.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/state/provider_scope.h"
#include "framework/ui/app_bar.h"
#include "support/async_test.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace korvane;
using namespace korvane::test;

namespace {

using Periodes = Result<std::vector<PeriodeEvaluation>>;

// Opens the grades hub inside a real router and checks what it shows for each outcome of reading
// the periods, and where its buttons lead. Each test hands ouvrir() a coroutine that plays the
// period read; it replaces the real provider, and the page picks up its answer asynchronously.
// Tests therefore wait with spinUntil on etatPeriodes() before looking at any widget. The scope,
// router and view belong to the fixture, and the view has to go before the scope and router it
// relies on are replaced.
PeriodeEvaluation periode(int ordre, StatutPeriode statut) {
    PeriodeEvaluation p;
    p.id = QStringLiteral("p%1").arg(ordre);
    p.ordre = ordre;
    p.libelle = QStringLiteral("Trimestre %1").arg(ordre);
    p.anneeAcademique = QStringLiteral("2025-2026");
    p.statut = statut;
    return p;
}

class HubBulletins : public ::testing::Test {
protected:
    // The view holds a pointer to the router, and the page a reference to the scope, so they are
    // released in the reverse order of their creation. Draining comes last, once all three are
    // gone.
    ~HubBulletins() override {
        view.reset();
        router.reset();
        scope.reset();
        drainEvents();
    }

    // Builds scope, router and view in that order and returns the page on show, or null if it is
    // not the hub. The read may still be pending on return. A test that calls this again resets
    // the view first.
    BulletinsHubPage* ouvrir(std::function<QCoro::Task<Periodes>()> lire) {
        // The year is fixed along with the period read, so the expected texts do not depend on the
        // day the tests run.
        scope = std::make_unique<state::ProviderScope>(std::vector<state::Override>{
            periodesListeProvider.overrideWith([lire](state::Ref&) { return lire(); }),
            anneeAcademiqueBulletinsProvider.overrideWithValue(QStringLiteral("2025-2026"))});
        // Makes a page builder for a destination. A bare label is enough, because the tests check
        // the location and the stack, not the page reached.
        auto ailleurs = [](const QString& nom) {
            return [nom](const routing::RouteMatch&) -> QWidget* {
                auto* l = new QLabel(nom);
                l->setObjectName(nom);
                return l;
            };
        };
        std::vector<routing::Route> enfants;
        // Names relative to the parent route: "periodes" is reached as "/bulletins/periodes", with
        // the hub kept beneath it on the stack.
        for (const char* r : {"saisie-notes", "consultation", "releves-modules", "matieres", "periodes"})
            enfants.emplace_back(QString::fromLatin1(r), ailleurs(QString::fromLatin1(r)));
        router = std::make_unique<routing::Router>(routing::RouterConfig{
            .routes = {routing::Route(QStringLiteral("/bulletins"),
                                      [this](const routing::RouteMatch&) -> QWidget* {
                                          // Reads the scope when the page is built, not when the
                                          // route is declared, so the scope must exist before the
                                          // router shows its first location.
                                          return new BulletinsHubPage(*scope);
                                      },
                                      std::move(enfants))},
            .initialLocation = QStringLiteral("/bulletins")});
        view = std::make_unique<routing::RouterView>(router.get());
        view->resize(1280, 720);
        view->show();
        drainEvents();
        return qobject_cast<BulletinsHubPage*>(view->currentPage());
    }

    // Declared in order of dependency, since members are destroyed from last to first.
    std::unique_ptr<state::ProviderScope> scope;
    std::unique_ptr<routing::Router> router;
    std::unique_ptr<routing::RouterView> view;
};

} // namespace

TEST_F(HubBulletins, ChipsShowEachPeriodInItsStatusColour) {
    auto* hub = ouvrir([]() -> QCoro::Task<Periodes> {
        co_return Periodes::success({periode(1, StatutPeriode::ouverte), periode(2, StatutPeriode::verrouillee),
                                     periode(3, StatutPeriode::cloturee)});
    });
    ASSERT_TRUE(hub);
    // The read completes through the event loop; before this wait the chips may not exist yet.
    ASSERT_TRUE(spinUntil([&] { return hub->etatPeriodes() == "periodes"; }));
    EXPECT_EQ(hub->appBar()->title(), QStringLiteral("Bulletins & Évaluation"));
    EXPECT_EQ(hub->annee(), QStringLiteral("2025-2026"));
    const auto puces = hub->puces();
    ASSERT_EQ(puces.size(), 3);
    // Label and colour per status, in the order of the periods returned above.
    const std::pair<const char*, QRgb> attendus[] = {{"Trimestre 1 · Ouverte", 0x15803D},
                                                     {"Trimestre 2 · Verrouillée", 0xD97706},
                                                     {"Trimestre 3 · Clôturée", 0x4B5563}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(puces[i]->texte(), QString::fromUtf8(attendus[i].first));
        // rgb() carries an alpha byte on top; the mask leaves the bare 0xRRGGBB to compare.
        EXPECT_EQ(puces[i]->couleur().rgb() & 0xFFFFFF, attendus[i].second);
        EXPECT_TRUE(puces[i]->isVisible());
        // The pill is painted on the 12 % tint of its colour: never plain white.
        const QImage image = puces[i]->grab().toImage();
        // Sampled six pixels from the right edge at mid-height, to read the background and not the
        // text.
        const QColor milieu = image.pixelColor(image.width() - 6, image.height() / 2);
        EXPECT_NE(milieu.rgb() & 0xFFFFFF, 0xFFFFFFu) << attendus[i].first;
    }
}

TEST_F(HubBulletins, FailureOrNoPeriodShowsTheWarningTileWhoseButtonOpensThePeriods) {
    // A failed read of this kind and an empty list must look the same: the warning tile with its
    // button.
    for (bool echec : {true, false}) {
        SCOPED_TRACE(echec);
        auto* hub = ouvrir([echec]() -> QCoro::Task<Periodes> {
            if (echec)
                co_return Periodes::failure(CacheFailure::standard());
            co_return Periodes::success({});
        });
        ASSERT_TRUE(spinUntil([&] { return hub->etatPeriodes() == "vide"; }));
        EXPECT_TRUE(hub->findChild<QLabel*>("titreVide")->isVisible());
        EXPECT_EQ(hub->findChild<QLabel*>("titreVide")->text(), QStringLiteral("Aucune période créée"));
        QTest::mouseClick(hub->boutonCreer(), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return router->location() == QStringLiteral("/bulletins/periodes"); }));
        // Two entries mean that the periods page was pushed over the hub and did not replace it.
        EXPECT_EQ(router->stack().size(), 2u);
        // The page must go before the next turn's ouvrir() replaces the scope it refers to.
        view.reset();
    }
}

// Periods the account may not read are not missing: the reason, and no invitation to create them.
TEST_F(HubBulletins, ARefusedOrNeverOpenedReadSaysWhyInsteadOfInvitingToCreate) {
    // Each refusal has its own icon, while the text is the failure's own message.
    const struct {
        FailurePtr echec;
        const char* icone;
    } cas[] = {
        {ForbiddenFailure::make(QStringLiteral("Accès réservé au personnel de l'établissement.")), "lock"},
        {RecordAccess::notOpenedYet(), "cloud_off"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.icone);
        auto* hub =
            ouvrir([echec = c.echec]() -> QCoro::Task<Periodes> { co_return Periodes::failure(echec); });
        // Waits only for the loading state to end, so a wrong state shows up in the comparison
        // below with its name and not as a bare timeout.
        ASSERT_TRUE(spinUntil([&] { return hub->etatPeriodes() != "chargement"; }));
        EXPECT_EQ(hub->etatPeriodes(), "refus");
        EXPECT_TRUE(hub->refus()->isVisible());
        EXPECT_EQ(hub->refus()->texte(), c.echec->message());
        EXPECT_EQ(hub->refus()->icone(), QString::fromLatin1(c.icone));
        // The button still exists in this state and is merely hidden, hence a check on visibility
        // and not on null.
        EXPECT_FALSE(hub->boutonCreer()->isVisible());
        EXPECT_FALSE(hub->findChild<QLabel*>("titreVide")->isVisible());
        // The tiles do not depend on the periods and stay available.
        EXPECT_EQ(hub->tuiles().size(), 5);
        view.reset();
    }
}

TEST_F(HubBulletins, ProviderErrorShowsItInRed) {
    auto* hub = ouvrir([]() -> QCoro::Task<Periodes> {
        throw std::runtime_error("base illisible");
        // Never reached, but the co_return makes this lambda a coroutine. Without it the exception
        // would leave the call itself and not travel through the task, as a failing read does.
        co_return Periodes::success({});
    });
    ASSERT_TRUE(spinUntil([&] { return hub->etatPeriodes() == "erreur"; }));
    EXPECT_TRUE(hub->texteErreur().startsWith(QStringLiteral("Erreur : ")));
    EXPECT_TRUE(hub->texteErreur().contains(QStringLiteral("base illisible")));
}

TEST_F(HubBulletins, TilesInOrderEachPushItsRoute) {
    const std::tuple<const char*, const char*, QRgb> attendus[] = {
        {"Saisir des notes", "/bulletins/saisie-notes", 0x006B3C},
        {"Consulter un bulletin", "/bulletins/consultation", 0x0369A1},
        {"Relevés par modules", "/bulletins/releves-modules", 0x6A1B9A},
        {"Matières & coefficients", "/bulletins/matieres", 0xB8911F},
        {"Trimestres", "/bulletins/periodes", 0x15803D},
    };
    for (int i = 0; i < 5; ++i) {
        // A click leaves the hub, so each tile starts from a fresh one at "/bulletins".
        auto* hub = ouvrir([]() -> QCoro::Task<Periodes> { co_return Periodes::success({}); });
        const auto tuiles = hub->tuiles();
        ASSERT_EQ(tuiles.size(), 5);
        auto [titre, route, accent] = attendus[i];
        SCOPED_TRACE(titre);
        EXPECT_EQ(tuiles[i]->titre(), QString::fromUtf8(titre));
        // Masked to drop the alpha byte, as for the chips.
        EXPECT_EQ(tuiles[i]->accent().rgb() & 0xFFFFFF, accent);
        QTest::mouseClick(tuiles[i], Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return router->location() == QString::fromUtf8(route); }));
        EXPECT_EQ(router->stack().size(), 2u);
        view.reset();
    }
}

TEST_F(HubBulletins, LongSubtitleKeepsTwoLinesEndingWithAnEllipsis) {
    auto* hub = ouvrir([]() -> QCoro::Task<Periodes> { co_return Periodes::success({}); });
    // Narrow enough for the subtitle to need more than two lines. The events are drained so that
    // the new width is laid out before the text is read.
    view->resize(330, 720);
    drainEvents();
    const _ActionTile* releves = hub->tuiles().at(2);
    // The displayed subtitle comes with a line break between its painted lines, so splitting it
    // counts them.
    const QStringList lignes = releves->sousTitreAffiche().split(QLatin1Char('\n'));
    EXPECT_EQ(lignes.size(), 2);
    EXPECT_TRUE(lignes.last().endsWith(QStringLiteral("…")));
}
