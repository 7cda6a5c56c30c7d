#include "app.h"

#include "app_router.h"
#include "core/theme/app_theme.h"
#include "framework/routing/router_view.h"
#include "framework/ui/translations.h"

#include <QApplication>
#include <QVBoxLayout>

namespace korvane {

namespace {

const char* const translationsInstalled = "korvaneFrenchTexts";

} // namespace

KorvaneApp::KorvaneApp(state::ProviderScope& scope, QWidget* parent)
    : ConsumerWidget(scope, parent) {
    setObjectName(QStringLiteral("korvaneApp"));
    setWindowTitle(kTitle);
    setLocale(locale());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        configure(*app);
    // The first frame shows the router's first page.
    renderNow();
}

KorvaneApp::~KorvaneApp() {
    // The pages go before the router they show.
    delete view_.data();
}

void KorvaneApp::configure(QApplication& app) {
    AppTheme::light().applyTo(app);
    QLocale::setDefault(locale());
    if (!app.property(translationsInstalled).toBool()) {
        ui::installFrenchTranslations(app);
        app.setProperty(translationsInstalled, true);
    }
}

routing::Router* KorvaneApp::router() const {
    return router_.get();
}

void KorvaneApp::render() {
    std::shared_ptr<routing::Router> router = watch(appRouterProvider);
    if (router == router_ && view_)
        return;
    delete view_.data();
    router_ = std::move(router);
    view_ = new routing::RouterView(router_.get(), this);
    layout()->addWidget(view_);
}

} // namespace korvane
