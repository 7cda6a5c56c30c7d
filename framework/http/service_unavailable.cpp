/*
 * Keeps one process-wide silence value, slow until told otherwise, and calls the registered
 * listeners when a different value comes in; dropping the token returned at registration ends it.
 */
#include "framework/http/service_unavailable.h"

#include <vector>

namespace korvane::http {

namespace {

struct Listener {
    std::weak_ptr<void> alive;
    std::function<void()> callback;
};

struct State {
    ServiceSilence silence = ServiceSilence::slow;
    std::vector<Listener> listeners;
};

State& state() {
    static State s;
    return s;
}

} // namespace

void tellServiceSilence(ServiceSilence silence) {
    State& s = state();
    if (s.silence == silence)
        return;
    s.silence = silence;
    std::erase_if(s.listeners, [](const Listener& l) { return l.alive.expired(); });
    // The calls run over a copy, because a callback may register another listener and reallocate
    // the vector. Expiry is tested again since one callback may drop a later one's registration.
    const std::vector<Listener> now = s.listeners;
    for (const Listener& l : now)
        if (!l.alive.expired())
            l.callback();
}

ServiceSilence serviceSilence() {
    return state().silence;
}

std::shared_ptr<void> onServiceSilenceChanged(std::function<void()> callback) {
    State& s = state();
    std::erase_if(s.listeners, [](const Listener& l) { return l.alive.expired(); });
    auto alive = std::make_shared<int>(0);
    s.listeners.push_back({alive, std::move(callback)});
    return alive;
}

} // namespace korvane::http
