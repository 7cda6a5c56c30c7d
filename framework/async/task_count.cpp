#include "framework/async/task_count.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace korvane::async {

std::shared_ptr<const void> TaskCount::started() {
    ++*running_;
    return std::shared_ptr<const void>(nullptr, [running = running_](const void*) { --*running; });
}

TaskCount& detachedTasks() {
    static TaskCount count;
    return count;
}

bool settleWithin(const std::function<bool()>& idle, std::chrono::milliseconds atMost) {
    if (idle())
        return true;
    const QDeadlineTimer deadline(atMost);
    // Wakes the loop now and then: a task may end without an event this loop sees.
    QTimer wake;
    wake.start(5);
    while (!idle()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace korvane::async
