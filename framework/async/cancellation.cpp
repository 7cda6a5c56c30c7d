#include "framework/async/cancellation.h"

#include <utility>

namespace korvane::async {

namespace {

thread_local std::shared_ptr<Cancellation> currentOfThread;

} // namespace

void Cancellation::cancel() {
    if (cancelled_)
        return;
    cancelled_ = true;
    // A callback may register or drop others meanwhile.
    const auto entries = std::exchange(callbacks_, {});
    for (const Entry& entry : entries)
        if (!entry.alive.expired())
            entry.callback();
}

std::shared_ptr<void> Cancellation::onCancel(std::function<void()> callback) {
    auto registration = std::make_shared<int>(0);
    if (cancelled_) {
        callback();
        return registration;
    }
    std::erase_if(callbacks_, [](const Entry& e) { return e.alive.expired(); });
    callbacks_.push_back({registration, std::move(callback)});
    return registration;
}

std::shared_ptr<Cancellation> currentCancellation() {
    return currentOfThread;
}

bool currentlyCancelled() {
    return currentOfThread && currentOfThread->cancelled();
}

CancellationScope::CancellationScope(std::shared_ptr<Cancellation> cancellation)
    : previous_(std::exchange(currentOfThread, std::move(cancellation))) {}

CancellationScope::~CancellationScope() {
    currentOfThread = std::move(previous_);
}

void resumeUnder(const std::shared_ptr<Cancellation>& cancellation, std::coroutine_handle<> handle) {
    const CancellationScope scope(cancellation);
    handle.resume();
}

} // namespace korvane::async
