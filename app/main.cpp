#include "main.h"

#include "app.h"
#include "core/database/store_file.h"
#include "core/utils/app_logger.h"
#include "framework/async/local_time_zone.h"
#include "framework/pdf/dialog_print_sink.h"
#include "framework/sql/database.h"
#include "framework/state/scope_work.h"
#include "framework/ui/guarded_application.h"
#include "framework/ui/one_program.h"
#include "sync_scope.h"

#include <QLocale>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <mutex>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace korvane {

KorvaneRun::KorvaneRun(std::vector<state::Override> overrides, QWidget* host)
    : scope_(std::make_unique<state::ProviderScope>(std::move(overrides))) {
    // One store and one window for every account of the machine: what the service answered one
    // account goes when the next signs in.
    scope_->resetStateOnChangeOf(sessionUserIdProvider);
    root_ = new KorvaneApp(*scope_, host);
    if (host) {
        root_->setGeometry(host->rect());
        root_->show();
    }
}

KorvaneRun::~KorvaneRun() {
    finish(shutdownWait);
}

void KorvaneRun::finish(std::chrono::milliseconds wait) {
    if (!scope_)
        return;
    delete root_.data();
    if (wait.count() > 0 && !state::settleWork(*scope_, wait))
        appLogger().w(QStringLiteral("Fermeture : des tâches en cours n'ont pas fini à temps"));
    scope_.reset();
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
    overrides.insert(overrides.begin(), recordReaderProvider.overrideWith(recordReaderOverride));
    return std::make_unique<KorvaneRun>(std::move(overrides), host);
}

namespace {

int terminationSocket[2] = {-1, -1};

void onTerminationSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(terminationSocket[1], &byte, 1);
    errno = saved;
}

// SIGTERM closes the window, as the desktop runner does, so that the program ends through its
// shutdown instead of at once. The default handling comes back when this ends.
class TerminationRequests {
public:
    explicit TerminationRequests(QWidget* window) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, terminationSocket) != 0)
            return;
        notifier_ = std::make_unique<QSocketNotifier>(terminationSocket[0], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, window, [window] {
            char byte = 0;
            [[maybe_unused]] const ssize_t got = ::read(terminationSocket[0], &byte, 1);
            window->close();
            // A dialog left open would keep the loop going.
            QCoreApplication::quit();
        });
        struct sigaction action {};
        action.sa_handler = &onTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, nullptr);
    }
    ~TerminationRequests() {
        if (!notifier_)
            return;
        std::signal(SIGTERM, SIG_DFL);
        notifier_.reset();
        ::close(terminationSocket[0]);
        ::close(terminationSocket[1]);
        terminationSocket[0] = terminationSocket[1] = -1;
    }
    TerminationRequests(const TerminationRequests&) = delete;
    TerminationRequests& operator=(const TerminationRequests&) = delete;

private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace

int korvaneMain(int argc, char** argv, std::vector<state::Override> overrides) {
    async::pinLocalTimeZone();
    ui::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korvane"));
    QApplication::setApplicationDisplayName(KorvaneApp::kTitle);
    // One program per store, before the store is opened: a second start brings this one forward.
    const auto storeLock = ui::claimStore(platformStoreFile(), KorvaneApp::kTitle);
    if (!storeLock)
        return 0;
    int code = 0;
    {
        const auto run = startKorvane(std::move(overrides));
        run->root()->resize(1280, 720);
        run->root()->show();
        const TerminationRequests termination(run->root());
        code = QApplication::exec();
        run->finish(KorvaneRun::shutdownWait);
    }
    // The scope closed its store; one made elsewhere stops working before the statics go.
    sql::Database::closeAll();
    return code;
}

} // namespace korvane
