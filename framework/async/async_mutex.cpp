#include "framework/async/async_mutex.h"

#include <QCoreApplication>
#include <QTimer>

namespace korvane::async {

void AsyncMutex::unlock() {
    if (waiters_.empty()) {
        locked_ = false;
        return;
    }
    // Ownership passes straight to the next waiter, so nobody can slip in between; it runs
    // from the event loop rather than inside the releasing code.
    auto next = std::move(waiters_.front());
    waiters_.pop_front();
    if (QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [next] { resumeUnder(next.cancellation, next.handle); });
    else
        resumeUnder(next.cancellation, next.handle);
}

} // namespace korvane::async
