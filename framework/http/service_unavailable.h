#pragma once

// How the web service leaves this client's requests without the answers they asked for, as the
// pages say it: slow or silent (no answer yet, a time-out), unavailable (it answered at once that it
// cannot serve now: a 5xx but a gateway's time-out), or out of reach (the connection refused, the
// host unknown: the requests never reached it). Whoever keeps its reach tells it, and the line over
// pages shown from the store says which (ui::StaleLine).
//
//   reach: http::tellServiceSilence(http::ServiceSilence::unreachable);
//   ui:    auto registration = http::onServiceSilenceChanged([this] { relabel(); });

#include <functional>
#include <memory>

namespace korvane::http {

enum class ServiceSilence { slow, unavailable, unreachable };

void tellServiceSilence(ServiceSilence silence);
ServiceSilence serviceSilence();
// Runs `callback` each time it changes until the returned registration is dropped.
[[nodiscard]] std::shared_ptr<void> onServiceSilenceChanged(std::function<void()> callback);

} // namespace korvane::http
