#pragma once

// Whether the web service answers this client's requests, as their latest outcome tells. A
// request the service leaves without an answer (no connection, a time-out, a server's or a
// gateway's 5xx) starts a spell without answers; any answer (a success, a refusal, any other 4xx)
// ends it. While it lasts, no request waits for the service: once a request waited its time-out,
// the client's first link turns each away at once (turnAway), as unanswered, so that a page whose
// records are in the store shows them (readThroughRefresh, serviceFirst), a page online only says
// the service does not answer, and a write is kept for later. Meanwhile one probe at a time asks the service whether it answers, on a
// timer and at each user's retry; its answer ends the spell.
//
//   if (auto error = reach.turnAway(request)) { ...fail at once with *error... }
//   auto registration = reach.onUnanswered([state] { state->stopWaiting(); });

#include "framework/http/http_error.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace korvane {

// Whether `error` tells that the service left its request without an answer: no answer at all, or
// a 5xx (a server's or a gateway's in front of a service out of reach says nothing of the
// request). A cancelled request tells nothing; see answered().
bool leftUnanswered(const http::HttpError& error);
// Whether `error` carries an answer of the service itself (a status below 500).
bool answered(const http::HttpError& error);

class ServiceReach : public std::enable_shared_from_this<ServiceReach> {
public:
    // What a request turned away during a spell says: "Le service ne répond pas.".
    static QString unansweredText();

    ServiceReach();
    ~ServiceReach();
    ServiceReach(const ServiceReach&) = delete;
    ServiceReach& operator=(const ServiceReach&) = delete;

    void noteAnswered();
    // `outOfReach`: the request waited its time-out, or a gateway's 504 did, so the next ones would
    // wait as long; a refused connection or another 5xx comes back at once, and the requests
    // after it are still sent.
    void noteUnanswered(bool outOfReach = true);
    // What `error` tells: an answer, no answer, or nothing (a cancellation).
    void note(const http::HttpError& error);

    // The latest request that ended was left without an answer, and none was answered since.
    bool unanswered() const { return unanswered_; }
    // The same, the latest request having waited its time-out (see noteUnanswered): requests are
    // turned away.
    bool outOfReach() const { return unanswered_ && outOfReach_; }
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

    // How the service is asked whether it answers: a request of its own, sent past the spell (never
    // turned away), whose outcome the probe tells here. Probes go every `interval` while a spell
    // lasts, one at a time.
    using Probe = std::function<QCoro::Task<>()>;
    void setProbe(Probe probe, std::chrono::milliseconds interval);
    // During a spell, a probe now, unless one is on its way.
    void probeNow();
    // The user asked again: a probe now, and for at most `hold` the requests of the spell wait for
    // its outcome instead of being turned away, so that a retry goes through once the service
    // answers again.
    void userRetried(std::chrono::milliseconds hold = std::chrono::seconds(3));
    // Whether a request of the spell waits for the probe of a user's retry (see userRetried).
    bool holding() const;
    // Until the probe under way ends, or the user's retry's hold runs out.
    QCoro::Task<> awaitHold();

private:
    struct Entry {
        std::weak_ptr<void> alive;
        std::function<void()> callback;
    };
    static QCoro::Task<> runProbe(std::shared_ptr<ServiceReach> self);
    static void runAll(std::vector<Entry>& callbacks);

    bool unanswered_ = false;
    bool outOfReach_ = false;
    bool slow_ = false;
    std::uint64_t spell_ = 0;
    std::vector<Entry> callbacks_;
    Probe probe_;
    std::unique_ptr<QTimer> timer_;
    bool probing_ = false;
    std::chrono::steady_clock::time_point holdUntil_;
    std::vector<Entry> probeEnded_;
};

} // namespace korvane
