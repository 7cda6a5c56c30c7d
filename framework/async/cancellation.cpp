#include "framework/async/cancellation.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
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

Cancellation::LateEnd Cancellation::lateStarted() {
    provisional_ = true;
    ++lateRunning_;
    auto once = std::make_shared<bool>(false);
    return [weak = weak_from_this(), once](bool answered) {
        if (std::exchange(*once, true))
            return;
        if (const auto self = weak.lock())
            self->lateEnded(answered);
    };
}

void Cancellation::lateEnded(bool answered) {
    --lateRunning_;
    lateAnswered_ = lateAnswered_ || answered;
    if (lateRunning_ > 0 || !lateAnswered_ || cancelled_)
        return;
    // Answered before anyone listens (the rest of the work still ran): kept for the first who does.
    if (std::none_of(lateAnswer_.begin(), lateAnswer_.end(), [](const Entry& e) { return !e.alive.expired(); }))
        return;
    lateAnswered_ = false;
    const auto entries = std::exchange(lateAnswer_, {});
    for (const Entry& entry : entries)
        if (!entry.alive.expired())
            entry.callback();
}

std::shared_ptr<void> Cancellation::onLateAnswer(std::function<void()> callback) {
    auto registration = std::make_shared<int>(0);
    if (lateAnswered_ && lateRunning_ == 0 && !cancelled_) {
        // Its answer came already: told on the next turn, as the caller would have been.
        lateAnswered_ = false;
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [alive = std::weak_ptr<void>(registration), callback = std::move(callback)] {
                               if (!alive.expired())
                                   callback();
                           });
        return registration;
    }
    std::erase_if(lateAnswer_, [](const Entry& e) { return e.alive.expired(); });
    lateAnswer_.push_back({registration, std::move(callback)});
    return registration;
}

void Cancellation::askAgain() {
    if (cancelled_ || !provisional_ || lateRunning_ > 0 || lateAnswered_)
        return;
    if (std::none_of(askAgain_.begin(), askAgain_.end(), [](const Entry& e) { return !e.alive.expired(); })) {
        // The work has not answered yet: told to the first who listens.
        askedAgain_ = true;
        return;
    }
    const auto entries = std::exchange(askAgain_, {});
    for (const Entry& entry : entries)
        if (!entry.alive.expired())
            entry.callback();
}

std::shared_ptr<void> Cancellation::onAskAgain(std::function<void()> callback) {
    auto registration = std::make_shared<int>(0);
    if (std::exchange(askedAgain_, false) && !cancelled_) {
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [alive = std::weak_ptr<void>(registration), callback = std::move(callback)] {
                               if (!alive.expired())
                                   callback();
                           });
        return registration;
    }
    std::erase_if(askAgain_, [](const Entry& e) { return e.alive.expired(); });
    askAgain_.push_back({registration, std::move(callback)});
    return registration;
}

std::shared_ptr<Cancellation> currentCancellation() {
    return currentOfThread;
}

bool currentlyCancelled() {
    return currentOfThread && currentOfThread->cancelled();
}

bool currentlyRereading() {
    return currentOfThread && currentOfThread->rereading();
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
