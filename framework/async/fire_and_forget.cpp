#include "framework/async/fire_and_forget.h"

#include "framework/async/cancellation.h"
#include "framework/async/task_count.h"
#include "framework/log/logger.h"

#include <exception>

namespace korvane::async {

namespace {

void report(const QString& what, const QString& error) {
    log::logger().e(what.isEmpty() ? QStringLiteral("Tâche en arrière-plan en échec") : what, error);
}

QCoro::Task<> guarded(QCoro::Task<> task, QString what, std::shared_ptr<const void> running) {
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        report(what, QString::fromUtf8(e.what()));
    } catch (...) {
        report(what, QStringLiteral("exception inconnue"));
    }
    running.reset();
}

} // namespace

void fireAndForget(QCoro::Task<> task, QString what) {
    // The returned task is dropped on purpose: a detached coroutine frees itself when it ends.
    (void)guarded(std::move(task), std::move(what), detachedTasks().started());
}

void fireAndForget(std::function<QCoro::Task<>()> start, QString what) {
    try {
        fireAndForget(start(), std::move(what));
    } catch (const std::exception& e) {
        report(what, QString::fromUtf8(e.what()));
    } catch (...) {
        report(what, QStringLiteral("exception inconnue"));
    }
}

OwnedWork::OwnedWork()
    : cancellation_(std::make_shared<Cancellation>()) {}

OwnedWork::~OwnedWork() {
    cancellation_->cancel();
}

void OwnedWork::start(const std::function<QCoro::Task<>()>& start, QString what) {
    // Each start is work of its own (what it answered early, what it reads again), which the
    // owner's end cancels with the rest.
    auto part = std::make_shared<Cancellation>();
    auto registration = cancellation_->onCancel([weak = std::weak_ptr<Cancellation>(part)] {
        if (const auto p = weak.lock())
            p->cancel();
    });
    std::erase_if(parts_, [](const Part& p) { return p.work.expired(); });
    parts_.push_back({part, std::move(registration)});
    const CancellationScope owned(part);
    fireAndForget(start, std::move(what));
}

} // namespace korvane::async
