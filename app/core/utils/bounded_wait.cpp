#include "core/utils/bounded_wait.h"

#include "core/network/service_reach.h"
#include "core/utils/app_logger.h"
#include "framework/async/cancellation.h"
#include "framework/async/wait_at_most.h"
#include "framework/log/logger.h"

#include <QElapsedTimer>

#include <exception>
#include <memory>
#include <optional>

namespace korvane {

namespace {

// How long the service took, for a bounded wait: within its bound or not.
struct Pace {
    std::shared_ptr<ServiceReach> reach;
    std::chrono::milliseconds bound = async::noTimeLimit;
    QElapsedTimer started;
};

// What a wait left to go on tells when it ends: whether the service answered it.
using LateEnd = std::shared_ptr<async::Cancellation::LateEnd>;

QCoro::Task<void> followedInBackground(QCoro::Task<void> work, std::shared_ptr<bool> abandoned, Pace pace,
                                       LateEnd late) {
    std::exception_ptr failure;
    try {
        co_await std::move(work);
    } catch (...) {
        failure = std::current_exception();
    }
    if (pace.reach && !pace.reach->unanswered() && pace.bound != async::noTimeLimit &&
        std::chrono::milliseconds(pace.started.elapsed()) <= pace.bound)
        pace.reach->noteQuick();
    // Without a reach to tell, only the work's own failure says the service did not answer.
    if (*late)
        (*late)(pace.reach ? !pace.reach->unanswered() : !failure);
    if (!failure)
        co_return;
    if (*abandoned) {
        appLogger().w(QStringLiteral("unawaited future error: ") + log::describeError(failure));
        co_return;
    }
    std::rethrow_exception(failure);
}

} // namespace

QCoro::Task<bool> finishedWithin(QCoro::Task<void> work, std::chrono::milliseconds limit) {
    auto borne = finishedWithin(std::move(work), limit, nullptr);
    co_return co_await std::move(borne);
}

QCoro::Task<bool> finishedWithin(QCoro::Task<void> work, std::chrono::milliseconds limit,
                                 std::shared_ptr<ServiceReach> reach) {
    async::EarlyEnd endEarly;
    Pace pace{reach, limit, {}};
    pace.started.start();
    if (reach) {
        if (reach->unanswered() || (limit != async::noTimeLimit && reach->slow()))
            limit = std::chrono::milliseconds::zero();
        else
            endEarly = [reach](std::function<void()> end) { return reach->onUnanswered(std::move(end)); };
    }
    auto abandoned = std::make_shared<bool>(false);
    auto late = std::make_shared<async::Cancellation::LateEnd>();
    auto waited = async::waitAtMost(followedInBackground(std::move(work), abandoned, std::move(pace), late),
                                    limit, std::move(endEarly));
    std::optional<bool> finished;
    std::exception_ptr failure;
    try {
        finished = co_await std::move(waited);
    } catch (...) {
        failure = std::current_exception();
    }
    // Whoever waited answers without the service: its answer is provisional (a page says so), and
    // read again once the work left going on has the service's.
    const std::shared_ptr<async::Cancellation> waiter = async::currentCancellation();
    if (!finished && !failure) {
        *abandoned = true;
        // Past its bound while the service still answers: slow.
        if (reach && !reach->unanswered() && limit != async::noTimeLimit && limit.count() > 0)
            reach->noteSlow();
        if (waiter)
            *late = waiter->lateStarted();
    } else if (waiter && reach && reach->unanswered()) {
        waiter->lateWithoutAnswer();
    }
    // Left without the service's answer (now, or by its late part later), the answer is asked
    // afresh at the service's return: a page shown from the store during a silence is not left so.
    if (waiter && reach && waiter->provisional())
        waiter->keep(reach->onSpellEnded([weak = std::weak_ptr<async::Cancellation>(waiter)] {
            if (const auto work = weak.lock())
                work->askAgain();
        }));
    if (failure)
        std::rethrow_exception(failure);
    co_return finished.has_value();
}

} // namespace korvane
