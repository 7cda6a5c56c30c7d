#include "app.h"

#include "app_router.h"
#include "core/sync/saves_under_way.h"
#include "core/theme/app_theme.h"
#include "features/auth/presentation/providers/auth_notifier.h"
#include "framework/routing/router_view.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/translations.h"

#include <QApplication>
#include <QVBoxLayout>

namespace korvane {

namespace {

const char* const translationsInstalled = "korvaneFrenchTexts";

// Long enough to be read: it says what the next start will ask.
constexpr std::chrono::milliseconds runOnlyNoticeDuration{8000};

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
    // Told once a run, at the first sign-in whose session the keychain could not keep; on the
    // window, since the sign-in page is replaced at that moment.
    scope.listen(authNotifierProvider, this, [this](const AuthState& state) {
        const auto* signedIn = state.as<AuthAuthenticated>();
        if (!signedIn || !signedIn->keptForThisRunOnly || runOnlySessionTold_)
            return;
        runOnlySessionTold_ = true;
        ui::showSnackBar(this, runOnlySessionNotice, ui::SnackBarKind::Warning, runOnlyNoticeDuration);
    });
    savesWatch_ = savesUnderWay().onChange([this] { followSaves(); });
    followSaves();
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

void KorvaneApp::followSaves() {
    const SavesUnderWay& saves = savesUnderWay();
    const bool ours = saveBar_ && ui::currentSnackBar(saveBar_) == saveBar_;
    if (saves.count() == 0) {
        // What the page then says of the save takes its place; another message stays.
        if (ours)
            ui::hideSnackBar(saveBar_);
        saveBar_ = nullptr;
        return;
    }
    const bool slow = saves.slow();
    const QString text = slow ? saveSlowNotice : saveUnderWayNotice;
    if (ours && saveBar_->text() == text)
        return;
    QWidget* context = QApplication::activeModalWidget();
    saveBar_ = ui::showBusySnackBar(context ? context : this, text,
                                    slow ? ui::SnackBarKind::Warning : ui::SnackBarKind::Default);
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
