#pragma once

// Whether the web service answers this client's requests, as their latest outcome tells. A
// request the service leaves without an answer (no connection, a time-out, a server's or a
// gateway's 5xx) starts a spell without answers, unless it left before the service's latest
// answer (an old request says nothing of the service now); any answer (a success, a refusal, any
// other 4xx) ends it. While it lasts, no request waits for the service: once a request waited its
// time-out, the client's first link turns each away at once (turnAway), as unanswered, so that a
// page whose records are in the store shows them (readThroughRefresh, serviceFirst), a page
// online only says the service does not answer, and a write is kept for later. Meanwhile a probe
// asks the service whether it answers, on a timer and at each user's retry (a fresh one with a
// short time-out of its own); its answer ends the spell, and whoever waits for that hears it
// (onSpellEnded: the synchronisation sends what waits).
//
//   if (auto error = reach.turnAway(request)) { ...fail at once with *error... }
//   auto registration = reach.onUnanswered([state] { state->stopWaiting(); });
//   auto back = reach.onSpellEnded([engine] { engine->synchronizeIfOwnWaiting(); });

#include "framework/http/http_error.h"
#include "framework/http/service_unavailable.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvane {

// Whether `error` tells that the service left its request without an answer: no answer at all, or
// a 5xx (a server's or a gateway's in front of a service out of reach says nothing of the
// request). A cancelled request tells nothing; see answered().
bool leftUnanswered(const http::HttpError& error);
// The same for anything raised (a page's error): what is no HTTP error tells nothing.
bool leftUnanswered(const std::exception_ptr& error);
// Whether `error` carries an answer of the service itself (a status below 500).
bool answered(const http::HttpError& error);
// Whether `error` tells that the request was not taken: the service answered it with a refusal or
// a "not now" of its own (4xx: 401, 408 and 429 too), or said it could not handle it (503); or the
// request was never sent (ServiceReach::turnAway, AuthInterceptor::sessionOver) or never reached
// it (its connection refused: HttpError::unreached). Any other failure (no answer, another 5xx) may
// follow a request the service took.
bool notTaken(const http::HttpError& error);

// Where the reach's time comes from: the steady clock and Qt's timers, or a test's virtual clock.
class ReachTime {
public:
    using Clock = std::chrono::steady_clock;
    virtual ~ReachTime() = default;
    virtual Clock::time_point now() const = 0;
    // Runs `callback` once after `delay`, unless the returned handle was dropped before.
    [[nodiscard]] virtual std::shared_ptr<void> after(std::chrono::milliseconds delay,
                                                      std::function<void()> callback) = 0;

    static std::shared_ptr<ReachTime> system();
};

class ServiceReach : public std::enable_shared_from_this<ServiceReach> {
public:
    // What a request turned away during a spell says: "Le service ne répond pas.".
    static QString unansweredText();
    // How long the requests of a spell wait for a user's retry's probe, and that probe's time-out.
    static constexpr std::chrono::milliseconds defaultHold{3000};

    explicit ServiceReach(std::shared_ptr<ReachTime> time = ReachTime::system());
    ~ServiceReach();
    ServiceReach(const ServiceReach&) = delete;
    ServiceReach& operator=(const ServiceReach&) = delete;

    // The place of a request that leaves now among those that left (see RequestOptions::departure).
    std::uint64_t depart() { return ++departures_; }

    void noteAnswered();
    // `outOfReach`: the request waited its time-out, or a gateway's 504 did, so the next ones would
    // wait as long; a refused connection or another 5xx comes back at once, and the requests
    // after it are still sent. A request that left (`departure`) before the latest answer tells
    // nothing: the service answered since. 0: a request of unknown departure, heard. `silence`: how
    // the pages say it (see silence()).
    void noteUnanswered(bool outOfReach = true, std::uint64_t departure = 0,
                        http::ServiceSilence silence = http::ServiceSilence::slow);
    // What `error` tells of the request that left at `departure`: an answer, no answer, or nothing
    // (a cancellation). The first takes the departure the error's request carries.
    void note(const http::HttpError& error);
    void note(const http::HttpError& error, std::uint64_t departure);

    // The latest request that ended was left without an answer, and none was answered since.
    bool unanswered() const { return unanswered_; }
    // The same, the latest request having waited its time-out (see noteUnanswered): requests are
    // turned away.
    bool outOfReach() const { return unanswered_ && outOfReach_; }
    // How the latest request was left unanswered: answered at once with a 5xx but a gateway's
    // time-out (a 503: unavailable rather than slow), its connection refused (unreachable), else
    // slow. Told to the pages (http::tellServiceSilence) as it changes; slow once answered.
    http::ServiceSilence silence() const { return silence_; }
    // The spell without answers this is (0 before the first); a new one begins each time a
    // request is left unanswered after an answer.
    std::uint64_t spell() const { return spell_; }

    // A read that bounds its wait for the service (finishedWithin) tells how long the service took:
    // past its bound the service is slow, and the bounded reads after it answer from the store at
    // once, their requests going on, until one is answered within its bound.
    void noteSlow() { slow_ = true; }
    void noteQuick() { slow_ = false; }
    bool slow() const { return slow_; }

    // During a spell whose latest request waited its time-out (outOfReach), the error `request`
    // ends with at once instead of being sent: a connection error without an answer (so
    // leftUnanswered, a network error for the failure tables and a write to queue) whose cause is
    // a NetworkException saying unansweredText(). Nothing once the service answers.
    std::optional<http::HttpError> turnAway(const http::RequestOptions& request) const;

    // Runs `callback` each time a request is left unanswered, until the returned registration is
    // dropped.
    [[nodiscard]] std::shared_ptr<void> onUnanswered(std::function<void()> callback);
    // Runs `callback` each time the service answers after a spell, until the returned
    // registration is dropped.
    [[nodiscard]] std::shared_ptr<void> onSpellEnded(std::function<void()> callback);

    // How the service is asked whether it answers: a request of its own, sent past the spell (never
    // turned away) with the given time-out, whose outcome the probe tells here. While a spell
    // lasts, a probe goes every `interval`, which is its time-out.
    using Probe = std::function<QCoro::Task<>(std::chrono::milliseconds timeout)>;
    void setProbe(Probe probe, std::chrono::milliseconds interval);
    // During a spell, a probe now, unless one is on its way.
    void probeNow();
    // The user asked again (a retry, the network back): during a spell, a probe of its own whose
    // time-out is `hold` (never one already on its way), and for at most `hold` the
    // requests of the spell wait for the service's answer instead of being turned away, so that a
    // retry goes through as soon as the service answers again.
    void userRetried(std::chrono::milliseconds hold = defaultHold);
    // Whether a request of the spell waits for the probe of a user's retry (see userRetried).
    bool holding() const;
    // Until the service answers, the retry's probe ends unanswered, or the hold runs out.
    QCoro::Task<> awaitHold();
    // Asks the service now, spell or not, by a probe of its own whose time-out is `timeout`:
    // whether the service answered (this probe, or any request meanwhile).
    QCoro::Task<bool> ask(std::chrono::milliseconds timeout = defaultHold);

private:
    struct Entry {
        std::weak_ptr<void> alive;
        std::function<void()> callback;
    };
    struct ProbeRun;
    static QCoro::Task<> runProbe(std::shared_ptr<ServiceReach> self, std::shared_ptr<ProbeRun> run);
    static void runAll(std::vector<Entry>& callbacks);
    static std::shared_ptr<void> add(std::vector<Entry>& callbacks, std::function<void()> callback);
    std::shared_ptr<ProbeRun> launchProbe(std::chrono::milliseconds timeout);
    void scheduleTick();
    void endHold();
    void setSilence(http::ServiceSilence silence);

    std::shared_ptr<ReachTime> time_;
    bool unanswered_ = false;
    bool outOfReach_ = false;
    http::ServiceSilence silence_ = http::ServiceSilence::slow;
    bool slow_ = false;
    std::uint64_t spell_ = 0;
    std::uint64_t departures_ = 0;
    // The departures counted when the latest answer came: the requests that left up to it.
    std::uint64_t latestAnswer_ = 0;
    std::uint64_t answers_ = 0;
    std::vector<Entry> callbacks_;
    std::vector<Entry> spellEnded_;
    Probe probe_;
    std::chrono::milliseconds interval_{20'000};
    std::shared_ptr<void> tick_;
    std::vector<std::shared_ptr<ProbeRun>> probes_;
    // The user's retry's hold: until when, for which probe.
    ReachTime::Clock::time_point holdUntil_;
    std::shared_ptr<ProbeRun> holdFor_;
    std::shared_ptr<void> holdTimer_;
    std::vector<Entry> holdEnded_;
};

} // namespace korvane
