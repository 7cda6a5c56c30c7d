#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace korvane {

// Where the HTTP client tells that the service ended the session whose tokens were stored: their
// refresh refused (signed out elsewhere, the service restarted, a refresh token already spent), the
// tokens cleared by then. The sign-in feature listens and takes the user to the sign-in page.
// Listeners are called from the event loop, never inside the request that learnt it.
//
//   auto watch = api.sessionEnd()->onEnded([] { /* back to the sign-in page */ });
class SessionEnd {
public:
    // Why the user has to sign in again, in their words.
    static QString reason();

    // Called at each end until the handle is dropped.
    [[nodiscard]] std::shared_ptr<void> onEnded(std::function<void()> callback);
    void end();

private:
    struct Entry {
        std::weak_ptr<void> alive;
        std::function<void()> callback;
    };
    std::vector<Entry> listeners_;
};

} // namespace korvane
