#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace korvane {

// Where the HTTP client tells that the service ended the session whose tokens were stored: their
// refresh refused (signed out elsewhere, the service restarted, a refresh token already spent), the
// tokens cleared by then. The sign-in feature listens and takes the user to the sign-in page.
// Listeners are called from the event loop, never inside the request that learnt it. From the end
// until a pair is stored again (a sign-in), the session stays ended: no request of the account
// leaves (AuthInterceptor).
//
//   auto watch = api.sessionEnd()->onEnded([] { /* back to the sign-in page */ });
class SessionEnd {
public:
    // Why the user has to sign in again, in their words.
    static QString reason();

    // Called at each end until the handle is dropped.
    [[nodiscard]] std::shared_ptr<void> onEnded(std::function<void()> callback);
    // `pairCleared`: the account's stored pair went with it (not a request without a session): no
    // request leaves until a pair is stored again (ended).
    void end(bool pairCleared = false);
    // Ended with its pair cleared, and nobody signed in since (see resumed).
    bool ended() const { return ended_; }
    // A pair was stored since the end: a sign-in.
    void resumed() { ended_ = false; }

private:
    struct Entry {
        std::weak_ptr<void> alive;
        std::function<void()> callback;
    };
    std::vector<Entry> listeners_;
    bool ended_ = false;
};

} // namespace korvane
