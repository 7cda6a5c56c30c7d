/*
 * Serves the runner's process-level calls with POSIX and Qt. Its main work is turning SIGTERM into
 * a call on the GUI thread: the handler writes a byte to one end of a socket pair, a
 * QSocketNotifier on the other end wakes the event loop, and the stored callback runs there. The
 * descriptors are process-wide, so only one instance may watch at a time.
 */
#include "runner/posix_platform.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <sys/socket.h>
#include <unistd.h>

namespace korvane::runner {

namespace {

// Written to by the signal handler, read on the GUI thread.
int terminationPipe[2] = {-1, -1};

void onTerminationSignal(int) {
    // A signal handler may call write(), but that can change errno under the interrupted code, so
    // the old value is put back.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t written = ::write(terminationPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

PosixPlatform::PosixPlatform(int argc, const char* const* argv) {
    for (int i = 0; i < argc && argv; ++i)
        arguments_.emplace_back(argv[i] ? argv[i] : "");
}

PosixPlatform::~PosixPlatform() {
    watchTerminationRequests({});
}

bool PosixPlatform::debuggerPresent() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    while (!status.atEnd()) {
        const QByteArray line = status.readLine();
        if (line.startsWith("TracerPid:"))
            return line.mid(10).trimmed() != "0";
    }
    return false;
}

bool PosixPlatform::reopenOnConsole(StandardStream stream) {
    FILE* target = stream == StandardStream::Output ? stdout : stderr;
    return std::freopen("/dev/tty", "w", target) != nullptr;
}

void PosixPlatform::duplicateStandardOutputOnto(int descriptor) {
    ::dup2(::fileno(stdout), descriptor);
}

void PosixPlatform::syncFormattedStreams() {
    std::ios::sync_with_stdio(true);
    // An error flag left by an earlier failed write would keep the stream silent.
    std::cout.clear();
    std::cerr.clear();
}

void PosixPlatform::watchTerminationRequests(std::function<void()> requestClose) {
    requestClose_ = std::move(requestClose);
    if (!requestClose_) {
        if (notifier_) {
            // The default action comes back before the descriptors close, so no later signal
            // writes to a closed or reused one.
            std::signal(SIGTERM, SIG_DFL);
            notifier_.reset();
            ::close(terminationPipe[0]);
            ::close(terminationPipe[1]);
            terminationPipe[0] = terminationPipe[1] = -1;
        }
        return;
    }
    // A later call only swaps the callback; the socket pair, notifier and handler stay as they
    // are.
    if (notifier_)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, terminationPipe) != 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(terminationPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
        char byte = 0;
        [[maybe_unused]] ssize_t got = ::read(terminationPipe[0], &byte, 1);
        if (requestClose_)
            requestClose_();
    });
    struct sigaction action {};
    action.sa_handler = &onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

} // namespace korvane::runner
