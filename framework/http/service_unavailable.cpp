#include "framework/http/service_unavailable.h"

#include <vector>

namespace korvane::http {

namespace {

struct Listener {
    std::weak_ptr<void> alive;
    std::function<void()> callback;
};

struct State {
    bool unavailable = false;
    std::vector<Listener> listeners;
};

State& state() {
    static State s;
    return s;
}

} // namespace

void tellServiceUnavailable(bool unavailable) {
    State& s = state();
    if (s.unavailable == unavailable)
        return;
    s.unavailable = unavailable;
    std::erase_if(s.listeners, [](const Listener& l) { return l.alive.expired(); });
    const std::vector<Listener> now = s.listeners;
    for (const Listener& l : now)
        if (!l.alive.expired())
            l.callback();
}

bool serviceUnavailable() {
    return state().unavailable;
}

std::shared_ptr<void> onServiceUnavailableChanged(std::function<void()> callback) {
    State& s = state();
    std::erase_if(s.listeners, [](const Listener& l) { return l.alive.expired(); });
    auto alive = std::make_shared<int>(0);
    s.listeners.push_back({alive, std::move(callback)});
    return alive;
}

} // namespace korvane::http
