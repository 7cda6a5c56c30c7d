#include "core/utils/bounded_wait.h"

#include "core/network/service_reach.h"
#include "core/utils/app_logger.h"
#include "framework/async/wait_at_most.h"
#include "framework/log/logger.h"

#include <exception>
#include <memory>
#include <optional>

namespace korvane {

namespace {

QCoro::Task<void> followedInBackground(QCoro::Task<void> work, std::shared_ptr<bool> abandoned) {
    std::exception_ptr failure;
    try {
        co_await std::move(work);
    } catch (...) {
        failure = std::current_exception();
    }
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
    if (reach) {
        if (reach->unanswered())
            limit = std::chrono::milliseconds::zero();
        else
            endEarly = [reach](std::function<void()> end) { return reach->onUnanswered(std::move(end)); };
    }
    auto abandoned = std::make_shared<bool>(false);
    auto waited =
        async::waitAtMost(followedInBackground(std::move(work), abandoned), limit, std::move(endEarly));
    const std::optional<bool> finished = co_await std::move(waited);
    if (!finished)
        *abandoned = true;
    co_return finished.has_value();
}

} // namespace korvane
