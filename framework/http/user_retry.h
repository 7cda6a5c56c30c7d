#pragma once

// A user's "Réessayer": the pages' shared retry buttons tell it, and whoever keeps the web
// service's reach listens (a client that stopped sending while the service was silent asks it
// again at once).
//
//   ui: http::userRetried();
//   auto registration = http::onUserRetry([reach] { reach->userRetried(); });

#include <functional>
#include <memory>

namespace korvane::http {

void userRetried();
// Runs `callback` at each user's retry until the returned registration is dropped.
[[nodiscard]] std::shared_ptr<void> onUserRetry(std::function<void()> callback);

} // namespace korvane::http
