#include "core/utils/bounded_wait.h"

#include "core/network/service_reach.h"
#include "core/utils/app_logger.h"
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

QCoro::Task<void> followedInBackground(QCoro::Task<void> work, std::shared_ptr<bool> abandoned, Pace pace) {
    std::exception_ptr failure;
    try {
        co_await std::move(work);
    } catch (...) {
        failure = std::current_exception();
    }
    if (pace.reach && !pace.reach->unanswered() && pace.bound != async::noTimeLimit &&
        std::chrono::milliseconds(pace.started.elapsed()) <= pace.bound)
        pace.reach->noteQuick();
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
    auto waited = async::waitAtMost(followedInBackground(std::move(work), abandoned, std::move(pace)), limit,
                                    std::move(endEarly));
    const std::optional<bool> finished = co_await std::move(waited);
    if (!finished) {
        *abandoned = true;
        // Past its bound while the service still answers: slow.
        if (reach && !reach->unanswered() && limit != async::noTimeLimit && limit.count() > 0)
            reach->noteSlow();
    }
    co_return finished.has_value();
}

} // namespace korvane
