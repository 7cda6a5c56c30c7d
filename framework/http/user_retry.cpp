/*
 * Passes a user's retry to the listeners still registered, within the call and in order of
 * registration; dropping the returned token ends a registration.
 */
#include "framework/http/user_retry.h"

#include <algorithm>
#include <vector>

namespace korvane::http {

namespace {

struct Listener {
    std::weak_ptr<void> alive;
    std::function<void()> callback;
};

std::vector<Listener>& listeners() {
    static std::vector<Listener> all;
    return all;
}

void forget() {
    std::erase_if(listeners(), [](const Listener& l) { return l.alive.expired(); });
}

} // namespace

void userRetried() {
    forget();
    // A callback may register or tell a retry itself, which changes the shared list; the copy
    // keeps this loop valid.
    const std::vector<Listener> now = listeners();
    for (const Listener& l : now) {
        if (!l.alive.expired())
            l.callback();
    }
}

std::shared_ptr<void> onUserRetry(std::function<void()> callback) {
    forget();
    auto alive = std::make_shared<int>(0);
    listeners().push_back({alive, std::move(callback)});
    return alive;
}

} // namespace korvane::http
