/*
 * Implements cancellation and the follow-up of provisional answers as lists of one-shot callbacks,
 * plus the thread-local pointer naming the work now running. Registering stores a callback beside
 * a weak reference to a token the caller holds, so dropping the token silences it. An event
 * empties its list before running it; a late answer or an askAgain that finds no listener is
 * remembered in a flag for the first one to register. CancellationScope swaps the thread's pointer
 * and puts it back, and resumeUnder wraps a coroutine's resumption in such a scope.
 */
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
    // Set before the callbacks run, so one that calls cancel again returns at once and one that
    // calls onCancel has its callback run immediately.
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
    // Copies of the returned function share this flag, so the count drops once however many of
    // them are called.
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
    // With two parts running, an answered end leaves the count at 1 and returns; an unanswered one
    // then brings it to 0, and lateAnswered_, still true, picks the lateAnswer_ listeners.
    if (lateRunning_ > 0 || cancelled_)
        return;
    if (!lateAnswered_) {
        tell(lateUnanswered_);
        return;
    }
    // Answered before anyone listens (the rest of the work still ran): kept for the first who does.
    if (!anyListening(lateAnswer_))
        return;
    // Cleared before the callbacks, which then see lateAwaited() as false unless a new late part
    // starts.
    lateAnswered_ = false;
    tell(lateAnswer_);
}

std::shared_ptr<void> Cancellation::listen(std::vector<Entry>& entries, bool toldAlready,
                                           std::function<void()> callback) {
    auto registration = std::make_shared<int>(0);
    if (toldAlready) {
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [alive = std::weak_ptr<void>(registration), callback = std::move(callback)] {
                               if (!alive.expired())
                                   callback();
                           });
        return registration;
    }
    std::erase_if(entries, [](const Entry& e) { return e.alive.expired(); });
    entries.push_back({registration, std::move(callback)});
    return registration;
}

bool Cancellation::anyListening(const std::vector<Entry>& entries) {
    return std::any_of(entries.begin(), entries.end(), [](const Entry& e) { return !e.alive.expired(); });
}

void Cancellation::tell(std::vector<Entry>& entries) {
    // Emptied first, so a callback that registers again waits for the next event instead of
    // changing the list being walked.
    const auto told = std::exchange(entries, {});
    for (const Entry& entry : told)
        if (!entry.alive.expired())
            entry.callback();
}

std::shared_ptr<void> Cancellation::onLateAnswer(std::function<void()> callback) {
    // Its answer came already: told on the next turn, as the caller would have been.
    const bool told = lateAnswered_ && lateRunning_ == 0 && !cancelled_;
    if (told)
        lateAnswered_ = false;
    return listen(lateAnswer_, told, std::move(callback));
}

std::shared_ptr<void> Cancellation::onLateUnanswered(std::function<void()> callback) {
    // No flag records an earlier unanswered end, so a listener registered after it is not told of
    // it.
    return listen(lateUnanswered_, false, std::move(callback));
}

void Cancellation::askAgain() {
    if (cancelled_ || !provisional_ || lateRunning_ > 0 || lateAnswered_)
        return;
    if (!anyListening(askAgain_)) {
        // The work has not answered yet: told to the first who listens.
        askedAgain_ = true;
        return;
    }
    tell(askAgain_);
}

std::shared_ptr<void> Cancellation::onAskAgain(std::function<void()> callback) {
    const bool told = std::exchange(askedAgain_, false) && !cancelled_;
    return listen(askAgain_, told, std::move(callback));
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
