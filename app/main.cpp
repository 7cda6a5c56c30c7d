#include "main.h"

#include "app.h"
#include "framework/async/local_time_zone.h"
#include "framework/pdf/dialog_print_sink.h"
#include "framework/ui/guarded_application.h"
#include "sync_scope.h"

#include <QLocale>

#include <mutex>
#include <stdexcept>

namespace korvane {

KorvaneRun::KorvaneRun(std::vector<state::Override> overrides, QWidget* host)
    : scope_(std::make_unique<state::ProviderScope>(std::move(overrides))) {
    root_ = new KorvaneApp(*scope_, host);
    if (host) {
        root_->setGeometry(host->rect());
        root_->show();
    }
}

KorvaneRun::~KorvaneRun() {
    delete root_.data();
}

std::unique_ptr<KorvaneRun> startKorvane(std::vector<state::Override> overrides, QWidget* host) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw std::logic_error("startKorvane: aucune QApplication");
    // French month and day names from the first frame on.
    QLocale::setDefault(KorvaneApp::locale());
    // Documents go to the system's dialogs unless a host or a test installs another sink.
    static std::once_flag printDialogs;
    std::call_once(printDialogs, [] { pdf::setDefaultPrintSink(std::make_shared<pdf::DialogPrintSink>()); });
    // The synchronisation scope follows the signed-in user; an override given by the caller
    // comes later in the list and wins.
    overrides.insert(overrides.begin(), syncScopeIdProvider.overrideWith(syncScopeOverride));
    // So do the providers that hold a user's data.
    overrides.insert(overrides.begin(), sessionUserIdProvider.overrideWith(sessionUserIdOverride));
    return std::make_unique<KorvaneRun>(std::move(overrides), host);
}

int korvaneMain(int argc, char** argv, std::vector<state::Override> overrides) {
    async::pinLocalTimeZone();
    ui::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korvane"));
    QApplication::setApplicationDisplayName(KorvaneApp::kTitle);
    int code = 0;
    {
        const auto run = startKorvane(std::move(overrides));
        run->root()->resize(1280, 720);
        run->root()->show();
        code = QApplication::exec();
    }
    return code;
}

} // namespace korvane
