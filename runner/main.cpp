// The korvane program.
#include "runner/engine_api.h"
#include "runner/native_plugins.h"
#include "runner/posix_platform.h"
#include "runner/qt_window_system.h"
#include "runner/runner.h"

#include "core/database/store_file.h"
#include "framework/async/local_time_zone.h"
#include "framework/ui/guarded_application.h"
#include "framework/ui/one_program.h"

int main(int argc, char** argv) {
    using namespace korvane::runner;
    korvane::async::pinLocalTimeZone();
    PosixPlatform platform(argc, argv);
    // An error escaping an event handler is logged and the program goes on, as without the runner.
    korvane::ui::GuardedApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korvane"));
    QApplication::setApplicationVersion(QStringLiteral("0.4.1+6"));
    // One program per store, before anything is loaded: a second start brings the running
    // window forward and ends.
    const auto storeLock =
        korvane::ui::claimStore(korvane::platformStoreFile(), QString::fromLatin1(kWindowTitle));
    if (!storeLock)
        return 0;
    QtWindowSystem windows;
    EngineLibrary engine;
    return runKorvane({platform, windows, engine, nativePlugins()});
}
