#pragma once

#include "app.h"
#include "core/pdf/en_tete_etablissement.h"
#include "core/sync/sync_providers.h"
#include "core/widgets/bloc_erreur.h"
#include "features/dashboard/presentation/pages/dashboard_page.h"
#include "framework/ui/async_value_view.h"
#include "support/dashboard_fixture.h"

#include <memory>

namespace korvane::test {

// The statuses the dashboard's synchronisation button is shown, as the test sends them.
struct StatutsSync {
    std::shared_ptr<state::StreamController<SyncStatus>> statuts =
        std::make_shared<state::StreamController<SyncStatus>>();
};

// The whole application against the stand-in service, without a synchronisation engine.
class AppFixture : protected StatutsSync, public ScopeFixture {
protected:
    explicit AppFixture(std::vector<state::Override> autres = {})
        : ScopeFixture(avec(std::move(autres), statuts)) {
        server.on("GET", "/annonces/non-lues", Reply::json({{"nonLues", 0}}));
        server.on("GET", "/annees-academiques", Reply::json(Json::array()));
        server.onPrefix("GET", "/etablissements/", Reply::json({{"nom", "Lycée de la Paix"}}));
    }
    static std::vector<state::Override> avec(std::vector<state::Override> autres,
                                             std::shared_ptr<state::StreamController<SyncStatus>> s) {
        autres.push_back(syncEngineProvider.overrideWithValue(nullptr));
        autres.push_back(syncStatusProvider.overrideWith([s](state::Ref&) { return s->stream(); }));
        return autres;
    }
    ~AppFixture() override {
        app.reset();
        EnTeteEtablissement::courant.reset();
    }

    // Signs `user` in at start-up and waits for the dashboard.
    void ouvrir(std::optional<User> user = utilisateur("u1")) {
        auth->session = std::move(user);
        app = std::make_unique<KorvaneApp>(*scope);
        app->resize(1280, 720);
        app->show();
        ASSERT_TRUE(spinUntil([&] { return router()->location() == "/dashboard" && page(); }));
    }
    routing::Router* router() const { return app->router(); }
    DashboardPage* page() const { return qobject_cast<DashboardPage*>(app->routerView()->currentPage()); }
    QString pageCourante() const {
        QWidget* p = app->routerView()->currentPage();
        return p ? QString::fromUtf8(p->metaObject()->className()) : QString();
    }
    QStringList pile() const {
        QStringList out;
        for (const auto& p : router()->stack())
            out << p.location;
        return out;
    }
    // What the dashboard shows above its module entries: "chargement" (a spinner in place of the
    // figures), "blocErreur" (the figures' error) or "zoneDonnees" (the figures).
    QString corps() const {
        if (page()->blocErreur()->isVisibleTo(page()))
            return QStringLiteral("blocErreur");
        if (page()->etatChiffres()->face() == ui::AsyncValueView::Face::Loading)
            return QStringLiteral("chargement");
        return QStringLiteral("zoneDonnees");
    }
    bool attendreCorps(const QString& attendu) {
        return spinUntil([&] { return page() && corps() == attendu; });
    }

    std::unique_ptr<KorvaneApp> app;
};

} // namespace korvane::test
