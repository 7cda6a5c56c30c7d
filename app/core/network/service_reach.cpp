/*
 * Keeps track of whether the service answers. Answers reach noteAnswered and silent or failing
 * requests reach noteUnanswered, directly or through note; the first unanswered one opens a spell
 * and an answer closes it. During a spell a timer sends a probe at each interval, and while the
 * latest silence was a time-out turnAway ends new requests unsent. A user's retry opens a short
 * hold, in which requests wait in awaitHold for a fresh probe. Callbacks are tied to tokens, so
 * whoever registers one must keep the token returned.
 */
#include "core/network/service_reach.h"

#include "core/errors/exceptions.h"
#include "framework/async/cancellation.h"
#include "framework/async/fire_and_forget.h"
#include "framework/http/service_unavailable.h"

#include <QTimer>

#include <algorithm>
#include <coroutine>

namespace korvane {

bool leftUnanswered(const http::HttpError& error) {
    if (error.kind() == http::ErrorKind::Cancelled)
        return false;
    const std::optional<int> status = error.statusCode();
    return !status || *status >= 500;
}

bool leftUnanswered(const std::exception_ptr& error) {
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const http::HttpError& e) {
        return leftUnanswered(e);
    } catch (...) {
        return false;
    }
}

bool answered(const http::HttpError& error) {
    const std::optional<int> status = error.statusCode();
    return status && *status < 500;
}

// With a status the result is settled at once: a 404 or 503 gives true, a 500 or 502 false, since
// the service may have acted before failing. The later checks are for errors with no status.
bool notTaken(const http::HttpError& error) {
    if (const std::optional<int> status = error.statusCode())
        return (*status >= 400 && *status < 500) || *status == 503;
    // Its connection refused: it never reached the service.
    if (error.unreached())
        return true;
    // Turned away unsent: the service silent (ServiceReach::turnAway), or the request's account no
    // longer signed in (AuthInterceptor::sessionOver).
    if (error.causeAs<UnauthorizedException>())
        return true;
    const auto* cause = error.causeAs<NetworkException>();
    return cause && cause->message() == ServiceReach::unansweredText();
}

namespace {

class SystemReachTime final : public ReachTime {
public:
    Clock::time_point now() const override { return Clock::now(); }
    // The returned token is the timer's only owner: the pending call holds it weakly, so dropping
    // it before the delay is over cancels the callback.
    std::shared_ptr<void> after(std::chrono::milliseconds delay, std::function<void()> callback) override {
        auto alive = std::make_shared<int>(0);
        QTimer::singleShot(delay, [weak = std::weak_ptr<void>(alive), callback = std::move(callback)] {
            if (weak.lock())
                callback();
        });
        return alive;
    }
};

} // namespace

std::shared_ptr<ReachTime> ReachTime::system() {
    static const auto one = std::make_shared<SystemReachTime>();
    return one;
}

// One question to the service.
struct ServiceReach::ProbeRun {
    std::chrono::milliseconds timeout{};
    bool answered = false;
    // Who waits for its end (ask).
    std::vector<Entry> ended;
};

// notTaken knows an unsent request by this exact text, so it must stay the message that turnAway
// gives.
QString ServiceReach::unansweredText() {
    return QStringLiteral("Le service ne répond pas.");
}

ServiceReach::ServiceReach(std::shared_ptr<ReachTime> time)
    : time_(std::move(time)) {}
ServiceReach::~ServiceReach() {
    setSilence(http::ServiceSilence::slow);
}

void ServiceReach::setSilence(http::ServiceSilence silence) {
    if (silence == silence_)
        return;
    silence_ = silence;
    http::tellServiceSilence(silence);
}

void ServiceReach::runAll(std::vector<Entry>& callbacks) {
    std::erase_if(callbacks, [](const Entry& e) { return e.alive.expired(); });
    // A callback may register another: run those of this moment only.
    const std::vector<Entry> now = callbacks;
    for (const Entry& e : now) {
        if (!e.alive.expired())
            e.callback();
    }
}

// The list keeps only a weak reference to the token, so the callback stays registered for as long
// as the caller keeps what is returned.
std::shared_ptr<void> ServiceReach::add(std::vector<Entry>& callbacks, std::function<void()> callback) {
    std::erase_if(callbacks, [](const Entry& e) { return e.alive.expired(); });
    auto alive = std::make_shared<int>(0);
    callbacks.push_back({alive, std::move(callback)});
    return alive;
}

void ServiceReach::noteAnswered() {
    // Marks the requests that have left so far as older than this answer, so a late time-out among
    // them opens no new spell.
    latestAnswer_ = departures_;
    ++answers_;
    // The spell's state is cleared before any callback runs, so that callbacks see it over; the
    // hold's waiters and the askers are told first, the spell's listeners last.
    const bool spellEnds = unanswered_;
    unanswered_ = false;
    setSilence(http::ServiceSilence::slow);
    tick_.reset();
    if (holdFor_)
        endHold();
    // Whoever asks hears the first answer, whichever request it came to.
    const std::vector<std::shared_ptr<ProbeRun>> probes = probes_;
    for (const auto& run : probes)
        runAll(run->ended);
    if (spellEnds)
        runAll(spellEnded_);
}

void ServiceReach::noteUnanswered(bool outOfReach, std::uint64_t departure, http::ServiceSilence silence) {
    // With latestAnswer_ at 7, an error from departure 5 or 7 is stale and ignored, while one from
    // 8 counts. A departure of 0 is never treated as stale.
    if (departure != 0 && departure <= latestAnswer_)
        return;
    // The latest silence decides: a 500 after a time-out clears the flag, and turnAway lets
    // requests leave again although the spell goes on.
    outOfReach_ = outOfReach;
    setSilence(silence);
    if (!unanswered_) {
        ++spell_;
        scheduleTick();
    }
    unanswered_ = true;
    runAll(callbacks_);
}

void ServiceReach::note(const http::HttpError& error) {
    note(error, error.request().departure);
}

void ServiceReach::note(const http::HttpError& error, std::uint64_t departure) {
    if (answered(error)) {
        noteAnswered();
    } else if (leftUnanswered(error)) {
        // Only a request that waited its time-out (or a gateway's) makes the next ones wait as
        // long: a refused connection or a 5xx comes back at once.
        const http::ErrorKind kind = error.kind();
        const bool timedOut = kind == http::ErrorKind::ConnectionTimeout || kind == http::ErrorKind::SendTimeout ||
                              kind == http::ErrorKind::ReceiveTimeout || error.statusCode() == 504;
        // A refused connection gives unreachable, a 500 unavailable, a 504 or a receive time-out
        // slow; of these, only the last two also set outOfReach_.
        const http::ServiceSilence silence = error.unreached() ? http::ServiceSilence::unreachable
                                             : error.statusCode().has_value() && !timedOut
                                                 ? http::ServiceSilence::unavailable
                                                 : http::ServiceSilence::slow;
        noteUnanswered(timedOut, departure, silence);
    }
}

std::optional<http::HttpError> ServiceReach::turnAway(const http::RequestOptions& request) const {
    if (!unanswered_ || !outOfReach_)
        return std::nullopt;
    const http::HttpError error(http::ErrorKind::ConnectionError, request, std::nullopt, std::nullopt,
                                QStringLiteral("requête non envoyée : le service laisse les requêtes sans réponse"));
    return error.withCause(std::make_shared<const NetworkException>(unansweredText()));
}

std::shared_ptr<void> ServiceReach::onUnanswered(std::function<void()> callback) {
    return add(callbacks_, std::move(callback));
}

std::shared_ptr<void> ServiceReach::onSpellEnded(std::function<void()> callback) {
    return add(spellEnded_, std::move(callback));
}

void ServiceReach::setProbe(Probe probe, std::chrono::milliseconds interval) {
    probe_ = std::move(probe);
    interval_ = interval;
    if (unanswered_)
        scheduleTick();
}

void ServiceReach::scheduleTick() {
    if (!probe_)
        return;
    const std::weak_ptr<ServiceReach> weak = weak_from_this();
    // Holds the tracker weakly, so a pending tick does not keep it alive, and replaces the former
    // token, which cancels an earlier tick.
    tick_ = time_->after(interval_, [weak] {
        const auto self = weak.lock();
        if (!self || !self->unanswered_)
            return;
        // The previous tick's probe times out now: each interval asks afresh, whatever else is
        // on its way.
        self->launchProbe(self->interval_);
        self->scheduleTick();
    });
}

std::shared_ptr<ServiceReach::ProbeRun> ServiceReach::launchProbe(std::chrono::milliseconds timeout) {
    auto run = std::make_shared<ProbeRun>();
    run->timeout = timeout;
    probes_.push_back(run);
    auto self = shared_from_this();
    // It serves every later request, not only the work that happened to start it.
    async::fireAndForget(async::startUncancelled([&self, &run] { return runProbe(self, run); }),
                         QStringLiteral("Service interrogé en arrière-plan"));
    return run;
}

void ServiceReach::probeNow() {
    if (!unanswered_ || !probe_ || !probes_.empty())
        return;
    launchProbe(interval_);
}

// Both arguments are taken by value so that the coroutine itself keeps the tracker and the run
// alive until the probe ends.
QCoro::Task<> ServiceReach::runProbe(std::shared_ptr<ServiceReach> self, std::shared_ptr<ProbeRun> run) {
    // Numbered before the probe leaves, so that its failure is ignored if another request is
    // answered meanwhile.
    const std::uint64_t departure = self->depart();
    try {
        auto demande = self->probe_(run->timeout);
        co_await std::move(demande);
        run->answered = true;
        self->noteAnswered();
    } catch (const http::HttpError& e) {
        run->answered = answered(e);
        self->note(e, departure);
    } catch (...) {
    }
    std::erase(self->probes_, run);
    // After a second retry holdFor_ names a newer probe, and the end of this one must not cut that
    // hold short.
    if (self->holdFor_ == run)
        self->endHold();
    runAll(run->ended);
}

// `hold` is both the probe's time-out and the longest wait of the held requests. A later retry
// replaces the run, the deadline and the timer together.
void ServiceReach::userRetried(std::chrono::milliseconds hold) {
    if (!unanswered_ || !probe_)
        return;
    // A probe of its own: one already on its way may have left before the network came back.
    holdFor_ = launchProbe(hold);
    holdUntil_ = time_->now() + hold;
    const std::weak_ptr<ServiceReach> weak = weak_from_this();
    holdTimer_ = time_->after(hold, [weak] {
        if (auto self = weak.lock())
            self->endHold();
    });
}

void ServiceReach::endHold() {
    // Cleared before the waiters are told, so holding() is already false for whatever they resume.
    holdFor_.reset();
    holdTimer_.reset();
    holdUntil_ = {};
    runAll(holdEnded_);
}

bool ServiceReach::holding() const {
    // The clock is checked besides the timer, so a timer that fires late does not lengthen the
    // hold: with 5 s granted at 100 s, this is false from 105 s on.
    return unanswered_ && outOfReach_ && holdFor_ && time_->now() < holdUntil_;
}

namespace {

// One wait for whichever comes first: its end armed elsewhere, or its limit.
struct Wake {
    std::coroutine_handle<> waiter;
    std::shared_ptr<async::Cancellation> cancellation;
    bool woken = false;
    std::shared_ptr<void> timer;
    std::shared_ptr<void> armed;
};

struct WakeAwaiter {
    std::shared_ptr<Wake> state;
    ReachTime* time = nullptr;
    std::chrono::milliseconds limit{};
    std::function<std::shared_ptr<void>(std::function<void()>)> arm;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        state->waiter = h;
        state->cancellation = async::currentCancellation();
        // From the event loop, not from inside whoever ends it. Nothing is left running once it
        // ended: a wait gone with its work resumes nothing.
        const std::weak_ptr<Wake> weak = state;
        auto wake = [weak] {
            QTimer::singleShot(0, [weak] {
                const auto s = weak.lock();
                // The limit and the armed end can both be queued before either runs; `woken` lets
                // only the first resume the coroutine, since resuming it twice would be undefined.
                if (!s || s->woken)
                    return;
                s->woken = true;
                s->timer.reset();
                s->armed.reset();
                async::resumeUnder(s->cancellation, s->waiter);
            });
        };
        state->timer = time->after(limit, wake);
        state->armed = arm(wake);
    }
    void await_resume() const noexcept {}
};

} // namespace

QCoro::Task<> ServiceReach::awaitHold() {
    const auto self = shared_from_this();
    if (!self->holding())
        co_return;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(self->holdUntil_ - self->time_->now());
    const std::weak_ptr<ServiceReach> weak = self;
    // Named: g++ 12 destroys a braced temporary twice inside a coroutine.
    WakeAwaiter attente;
    attente.state = std::make_shared<Wake>();
    attente.time = self->time_.get();
    attente.limit = left;
    attente.arm = [weak](std::function<void()> end) -> std::shared_ptr<void> {
        auto reach = weak.lock();
        return reach ? add(reach->holdEnded_, std::move(end)) : nullptr;
    };
    co_await attente;
}

QCoro::Task<bool> ServiceReach::ask(std::chrono::milliseconds timeout) {
    const auto self = shared_from_this();
    if (!self->probe_)
        co_return !self->unanswered_;
    // If the count is 12 here and 13 after the wait, some request was answered, and ask gives true
    // even when its own probe failed.
    const std::uint64_t before = self->answers_;
    const std::shared_ptr<ProbeRun> run = self->launchProbe(timeout);
    WakeAwaiter attente;
    attente.state = std::make_shared<Wake>();
    attente.time = self->time_.get();
    attente.limit = timeout;
    attente.arm = [run](std::function<void()> end) { return add(run->ended, std::move(end)); };
    co_await attente;
    // The service's answer to any request meanwhile counts.
    co_return run->answered || self->answers_ != before;
}

} // namespace korvane
