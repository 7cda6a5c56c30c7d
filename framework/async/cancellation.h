#pragma once

// Work that is no longer wanted. A provider's build owns one: when the build is disposed (a
// rebuild, its page gone, the scope's end), what it started is cancelled, and a request of that
// work still on the wire is aborted while a later one is not sent.
//
// Coroutines cannot carry a context of their own, so the work running now is named by a
// thread-wide current cancellation: set while the build starts its task, then handed on by the
// layers where the work pauses and goes on again (the network reply, the store's jobs, the
// coroutine mutex), each of which resumes it under the cancellation it paused with. Work that
// resumes elsewhere (a timer, a signal) goes on without one, as before.
//
//   const auto mine = async::currentCancellation();             // where the work starts or pauses
//   auto registration = mine->onCancel([reply] { reply->abort(); });
//   async::resumeUnder(mine, handle);                            // where it goes on

#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

namespace korvane::async {

class Cancellation : public std::enable_shared_from_this<Cancellation> {
public:
    Cancellation() = default;
    Cancellation(const Cancellation&) = delete;
    Cancellation& operator=(const Cancellation&) = delete;

    bool cancelled() const { return cancelled_; }
    // Cancels once; the callbacks run at once, in registration order.
    void cancel();
    // Runs `callback` at cancellation, or at once when it came already. The callback is forgotten
    // when the returned registration is dropped.
    [[nodiscard]] std::shared_ptr<void> onCancel(std::function<void()> callback);

    // The work may answer before a part of it ends (a read answered from what is stored while its
    // request goes on): that late part is noted here, and the answer is provisional. The returned
    // function (which may outlive this) ends the late part, telling whether it got its answer; once every
    // late part has ended, one that got its answer runs the onLateAnswer callbacks, once (a
    // callback registered after that answer runs on the next turn of the event loop).
    using LateEnd = std::function<void(bool answered)>;
    LateEnd lateStarted();
    // The same for a part that got no answer and that nothing waits for any more: the answer is
    // provisional, and no late answer comes of it.
    void lateWithoutAnswer() { provisional_ = true; }
    bool provisional() const { return provisional_; }
    [[nodiscard]] std::shared_ptr<void> onLateAnswer(std::function<void()> callback);
    // A late part is on its way, or has its answer for the onLateAnswer callbacks still to come.
    bool lateAwaited() const { return lateRunning_ > 0 || lateAnswered_; }
    // Runs `callback` when the last late part ends and none got its answer (its request failed or
    // waited its time-out): nothing brings the provisional answer up to date.
    [[nodiscard]] std::shared_ptr<void> onLateUnanswered(std::function<void()> callback);

    // A provisional answer that no late part will bring up to date (its request left unanswered)
    // is asked afresh once whoever knows says the way is open again (askAgain): the onAskAgain
    // callbacks run, once, unless a late part is still on its way or has its answer (that one
    // brings it). A callback registered after askAgain runs on the next turn of the event loop.
    [[nodiscard]] std::shared_ptr<void> onAskAgain(std::function<void()> callback);
    void askAgain();
    // Kept as long as this work: a registration of whoever calls askAgain.
    void keep(std::shared_ptr<void> registration) { kept_.push_back(std::move(registration)); }

    // The work reads again what late parts of an earlier one brought: it asks for nothing anew.
    void setRereading() { rereading_ = true; }
    bool rereading() const { return rereading_; }

private:
    struct Entry {
        std::weak_ptr<void> alive;
        std::function<void()> callback;
    };
    void lateEnded(bool answered);
    // A listener of `entries`; `toldAlready`: what it listens for came before it, told on the next
    // turn instead.
    static std::shared_ptr<void> listen(std::vector<Entry>& entries, bool toldAlready, std::function<void()> callback);
    static bool anyListening(const std::vector<Entry>& entries);
    // Tells every listener still alive, once.
    static void tell(std::vector<Entry>& entries);

    std::vector<Entry> callbacks_;
    std::vector<Entry> lateAnswer_;
    std::vector<Entry> lateUnanswered_;
    std::vector<Entry> askAgain_;
    std::vector<std::shared_ptr<void>> kept_;
    bool askedAgain_ = false;
    int lateRunning_ = 0;
    bool lateAnswered_ = false;
    bool provisional_ = false;
    bool rereading_ = false;
    bool cancelled_ = false;
};

// The cancellation of the work running now on this thread; null outside any.
std::shared_ptr<Cancellation> currentCancellation();

// True when the work running now was cancelled.
bool currentlyCancelled();

// True when the work running now reads again what late work brought (Cancellation::rereading).
bool currentlyRereading();

// Makes `cancellation` the current one for this object's lifetime. For plain functions only: a
// coroutine that suspends would leave it set for whatever runs next.
class CancellationScope {
public:
    explicit CancellationScope(std::shared_ptr<Cancellation> cancellation);
    ~CancellationScope();
    CancellationScope(const CancellationScope&) = delete;
    CancellationScope& operator=(const CancellationScope&) = delete;

private:
    std::shared_ptr<Cancellation> previous_;
};

// Resumes `handle` with `cancellation` current until it suspends again or ends.
void resumeUnder(const std::shared_ptr<Cancellation>& cancellation, std::coroutine_handle<> handle);

// Starts work that serves others too (a token refresh several requests wait for) outside the
// current cancellation: `start()` returns its task, which nobody's cancellation reaches.
template <typename F> auto startUncancelled(F&& start) {
    const CancellationScope none(nullptr);
    return std::forward<F>(start)();
}

} // namespace korvane::async
