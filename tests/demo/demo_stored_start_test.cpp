// A restart with the session saved on this computer, the service behind a relay that answers late or
// never: the main window opens from the account stored here once the lists' few seconds have passed,
// saying it shows what this computer stored, while the session's check goes on; the service's
// answer ends that, and its refusal of the session brings the sign-in page with the reason.

#include "demo_app_fixture.h"

#include "core/auth/session_providers.h"
#include "core/auth/token_storage.h"
#include "core/routing/app_routes.h"
#include "demo-service/demo_school.h"
#include "features/dashboard/presentation/pages/dashboard_page.h"
#include "framework/ui/stale_line.h"
#include "service-relay/service_relay.h"

#include <QLabel>

using namespace korvane;
using namespace korvane::test;
using relay::RelayMode;

namespace {

class DemoStoredStart : public DemoAppFixture {
protected:
    DemoStoredStart() {
        if (relais.listen() == 0)
            throw std::runtime_error("relay: cannot listen");
        config.baseUrl = ApiBaseUrl::check(relais.baseUrl());
        config.probeInterval = std::chrono::minutes(10);
    }
    // The program ends before the relay: its requests held there are let through first.
    ~DemoStoredStart() override {
        relais.setMode(RelayMode::Pass);
        run_.reset();
        drainEvents();
    }

    // Starts the program again over what the earlier run stored, a list waiting `attente` for the
    // service where the store holds its rows.
    void relancer(std::chrono::milliseconds attente) {
        run_.reset();
        run_ = startKorvane({secureStorageProvider.overrideWithValue(secureStorage),
                             documentsFolderProvider.overrideWithValue([d = dir.path()] { return d; }),
                             connectivitySourceProvider.overrideWithValue(reseau),
                             apiClientConfigProvider.overrideWithValue(config),
                             listWaitProvider.overrideWithValue(attente)});
        app()->resize(1280, 720);
        app()->show();
    }
    DashboardPage* tableau() const {
        return qobject_cast<DashboardPage*>(app()->routerView()->currentPage());
    }
    // The dashboard's line saying it shows what this computer stored, when it shows.
    bool ligneSession() const {
        const DashboardPage* page = tableau();
        return page && page->ligneSession()->isVisible();
    }
    bool verificationEnCours() const { return run_->scope().read(sessionCheckPendingProvider); }
    // KORVANE_CAPTURE: a folder where the window is saved at each step.
    void saisir(const char* nom) const {
        const QString dossier = qEnvironmentVariable("KORVANE_CAPTURE");
        if (dossier.isEmpty())
            return;
        drainEvents();
        app()->grab().save(dossier + QLatin1Char('/') + QString::fromLatin1(nom));
    }

    relay::ServiceRelay relais{QUrl(service.baseUrl())};
};

} // namespace

// A service that answers at once restores as before: the dashboard without the line. Every answer
// coming 4 s late, the dashboard opens after the second a list waits, its line saying the service is
// slow, the session's check going on; the service's answer takes the line away, the user staying
// on the dashboard.
TEST_F(DemoStoredStart, ASlowServiceLeavesTheStoredSessionOpenWhileItIsChecked) {
    demarrer(QStringLiteral("directeur@korvane.test"));
    relancer(std::chrono::seconds(1));
    ASSERT_TRUE(spinUntil([&] { return tableau() != nullptr; }, 15000));
    EXPECT_FALSE(verificationEnCours());
    EXPECT_FALSE(ligneSession());

    relais.setMode(RelayMode::Delay, std::chrono::seconds(4));
    relancer(std::chrono::seconds(1));
    ASSERT_TRUE(spinUntil([&] { return tableau() != nullptr; }, 15000))
        << app()->router()->location().toStdString();
    EXPECT_TRUE(verificationEnCours());
    EXPECT_TRUE(ligneSession());
    EXPECT_EQ(tableau()->ligneSession()->findChild<QLabel*>()->text(),
              QStringLiteral("Données enregistrées sur ce poste : le service tarde à répondre."));
    EXPECT_EQ(run_->scope().read(currentUserProvider)->email, QStringLiteral("directeur@korvane.test"));
    saisir("demarrage_lent_tableau.png");

    ASSERT_TRUE(spinUntil([&] { return !verificationEnCours(); }, 20000));
    drainEvents();
    EXPECT_FALSE(ligneSession());
    EXPECT_EQ(app()->router()->location(), AppRoutes::dashboard);
    saisir("demarrage_lent_verifie.png");
}

// The service never answers: the dashboard opens from the stored account long before the session's
// request waits its minute.
TEST_F(DemoStoredStart, ASilentServiceLeavesTheStoredSessionOpen) {
    demarrer(QStringLiteral("caissier@korvane.test"));
    relais.setMode(RelayMode::BlackHole);
    relancer(std::chrono::seconds(1));
    ASSERT_TRUE(spinUntil([&] { return tableau() != nullptr; }, 15000))
        << app()->router()->location().toStdString();
    EXPECT_TRUE(ligneSession());
    saisir("demarrage_silencieux_tableau.png");
}

// The account switched off on the service meanwhile: the dashboard opens from the stored account,
// then the service's refusal of the session brings the sign-in page with why, the tokens gone.
TEST_F(DemoStoredStart, AStoredSessionTheServiceRefusesLateBringsTheSignInWithItsReason) {
    demarrer(QStringLiteral("caissier@korvane.test"));
    service.school().findUserByEmail(QStringLiteral("caissier@korvane.test"))->actif = false;
    relais.setMode(RelayMode::Delay, std::chrono::seconds(3));
    relancer(std::chrono::seconds(1));
    ASSERT_TRUE(spinUntil([&] { return tableau() != nullptr; }, 15000))
        << app()->router()->location().toStdString();
    EXPECT_TRUE(ligneSession());

    ASSERT_TRUE(
        spinUntil([&] { return qobject_cast<LoginPage*>(app()->routerView()->currentPage()); }, 20000));
    const auto bandeau = [&] {
        const ui::SnackBar* s = ui::currentSnackBar(app());
        return s ? s->text() : QString();
    };
    EXPECT_TRUE(spinUntil([&] { return !bandeau().isEmpty(); }, 3000));
    EXPECT_EQ(bandeau(), QStringLiteral("Votre session a pris fin : veuillez vous reconnecter."));
    EXPECT_EQ(qobject_cast<LoginPage*>(app()->routerView()->currentPage())->emailField()->text(),
              QStringLiteral("caissier@korvane.test"));
    EXPECT_FALSE(secure->value(TokenStorage::accessTokenKey));
    saisir("demarrage_refuse_connexion.png");
}
