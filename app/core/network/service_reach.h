#pragma once

// Whether the web service answers this client's requests, as their latest outcome tells. A
// request the service leaves without an answer (no connection, a time-out, a server's or a
// gateway's 5xx) starts a spell without answers; any answer (a success, a refusal, any other 4xx)
// ends it. While it lasts, a page whose records are in the store shows them at once and lets its
// refresh go on in the background (see readThroughRefresh and serviceFirst), and the rights of a
// family left unanswered are not asked again (RecordAccess).
//
//   if (reach.unanswered()) { ...answer from the store, refresh in the background... }
//   auto registration = reach.onUnanswered([state] { state->stopWaiting(); });

#include "framework/http/http_error.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace korvane {

// Whether `error` tells that the service left its request without an answer: no answer at all, or
// a 5xx (a server's or a gateway's in front of a service out of reach says nothing of the
// request). A cancelled request tells nothing; see answered().
bool leftUnanswered(const http::HttpError& error);
// Whether `error` carries an answer of the service itself (a status below 500).
bool answered(const http::HttpError& error);

class ServiceReach {
public:
    void noteAnswered();
    void noteUnanswered();
    // What `error` tells: an answer, no answer, or nothing (a cancellation).
    void note(const http::HttpError& error);

    // The latest request that ended was left without an answer, and none was answered since.
    bool unanswered() const { return unanswered_; }
    // The spell without answers this is (0 before the first); a new one begins each time a
    // request is left unanswered after an answer.
    std::uint64_t spell() const { return spell_; }

    // Runs `callback` each time a request is left unanswered, until the returned registration is
    // dropped.
    [[nodiscard]] std::shared_ptr<void> onUnanswered(std::function<void()> callback);

private:
    struct Entry {
        std::weak_ptr<void> alive;
        std::function<void()> callback;
    };
    bool unanswered_ = false;
    std::uint64_t spell_ = 0;
    std::vector<Entry> callbacks_;
};

} // namespace korvane
