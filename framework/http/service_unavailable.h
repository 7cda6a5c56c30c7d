#pragma once

// Whether the web service, while it leaves this client's requests without the answers they asked
// for, said so itself: it answered at once that it cannot serve now (a 5xx but a gateway's
// time-out), rather than being slow or silent. Whoever keeps its reach tells it, and the line over
// pages shown from the store says which (ui::StaleLine).
//
//   reach: http::tellServiceUnavailable(true);
//   ui:    auto registration = http::onServiceUnavailableChanged([this] { relabel(); });

#include <functional>
#include <memory>

namespace korvane::http {

void tellServiceUnavailable(bool unavailable);
bool serviceUnavailable();
// Runs `callback` each time it changes until the returned registration is dropped.
[[nodiscard]] std::shared_ptr<void> onServiceUnavailableChanged(std::function<void()> callback);

} // namespace korvane::http
