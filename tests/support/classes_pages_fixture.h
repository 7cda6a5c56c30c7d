#pragma once

#include "app_router.h"
#include "core/theme/app_theme.h"
#include "features/classes/presentation/providers/classes_action_notifiers.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/state/scope_work.h"
#include "framework/ui/snack_bar.h"
#include "support/classes_fixture.h"
#include "support/dashboard_fixture.h"

#include <QApplication>

namespace korvane::test {

// The class pages shown by the application's route table over the stand-in service, a store in
// a temporary folder and a scripted session.
class ClassesPagesTest : public ClassesTest {
protected:
    ClassesPagesTest() {
        scope = std::make_unique<state::ProviderScope>(std::vector<state::Override>{
            apiClientProvider.overrideWithValue(api), databaseProvider.overrideWithValue(db),
            connectivityServiceProvider.overrideWithValue(connectivity),
            syncQueueDaoProvider.overrideWithValue(queue), authRepositoryProvider.overrideWithValue(auth)});
    }
    // As the program ends: the window goes, the builds still waiting on the store or the service
    // end while both are there, then the scope goes.
    ~ClassesPagesTest() override {
        view.reset();
        router.reset();
        state::settleWork(*scope, std::chrono::seconds(2));
        scope.reset();
        drainEvents();
    }

    static User directeur(std::optional<QString> etablissement = QStringLiteral("etab_1")) {
        return utilisateur(QStringLiteral("u1"), UserRole::directeurEtablissement, std::move(etablissement));
    }
    static User superAdmin(std::optional<QString> etablissement = std::nullopt) {
        return utilisateur(QStringLiteral("admin"), UserRole::superAdmin, std::move(etablissement));
    }

    void ouvrir(const QString& location, const User& user) {
        if (!demarre_) {
            demarre_ = true;
            auth->session = user;
            scope->read(authNotifierProvider);
            ASSERT_TRUE(spinUntil([&] { return !scope->read(authNotifierProvider).is<AuthChecking>(); }));
        } else {
            // Another user for the same scope.
            view.reset();
            router.reset();
            auth->next = user;
            run(scope->read(authNotifierProvider.notifier()).login(QStringLiteral("x"), QStringLiteral("y")));
        }
        router = std::make_unique<routing::Router>(
            routing::RouterConfig{.routes = appRouteTable(*scope), .initialLocation = location});
        view = std::make_unique<routing::RouterView>(router.get());
        view->resize(1280, 720);
        view->show();
        drainEvents();
    }
    template <typename P> P* page() const { return qobject_cast<P*>(view->currentPage()); }
    QString snackBar() const {
        auto* s = ui::currentSnackBar(view.get());
        return s ? s->text() : QString();
    }
    // With KORVANE_CAPTURE set to a folder, saves the window there as <name>.png, in the
    // application's theme; otherwise does nothing.
    void capture(const char* name) {
        const QString dossier = qEnvironmentVariable("KORVANE_CAPTURE");
        if (dossier.isEmpty())
            return;
        static bool theme = [] {
            AppTheme::light().applyTo(*qApp);
            return true;
        }();
        (void)theme;
        drainEvents();
        view->grab().save(dossier + QStringLiteral("/") + QString::fromLatin1(name) + QStringLiteral(".png"));
    }
    ui::SnackBarKind snackKind() const { return ui::currentSnackBar(view.get())->kind(); }

    std::shared_ptr<FakeAuthRepository> auth = std::make_shared<FakeAuthRepository>();
    std::unique_ptr<state::ProviderScope> scope;
    std::unique_ptr<routing::Router> router;
    std::unique_ptr<routing::RouterView> view;

private:
    bool demarre_ = false;
};

} // namespace korvane::test
