#include "core/network/service_reach.h"

#include <algorithm>

namespace korvane {

bool leftUnanswered(const http::HttpError& error) {
    if (error.kind() == http::ErrorKind::Cancelled)
        return false;
    const std::optional<int> status = error.statusCode();
    return !status || *status >= 500;
}

bool answered(const http::HttpError& error) {
    const std::optional<int> status = error.statusCode();
    return status && *status < 500;
}

void ServiceReach::noteAnswered() {
    unanswered_ = false;
}

void ServiceReach::noteUnanswered() {
    if (!unanswered_)
        ++spell_;
    unanswered_ = true;
    std::erase_if(callbacks_, [](const Entry& e) { return e.alive.expired(); });
    // A callback may register another: run those of this moment only.
    const std::vector<Entry> now = callbacks_;
    for (const Entry& e : now) {
        if (!e.alive.expired())
            e.callback();
    }
}

void ServiceReach::note(const http::HttpError& error) {
    if (answered(error))
        noteAnswered();
    else if (leftUnanswered(error))
        noteUnanswered();
}

std::shared_ptr<void> ServiceReach::onUnanswered(std::function<void()> callback) {
    std::erase_if(callbacks_, [](const Entry& e) { return e.alive.expired(); });
    auto alive = std::make_shared<int>(0);
    callbacks_.push_back({alive, std::move(callback)});
    return alive;
}

} // namespace korvane
