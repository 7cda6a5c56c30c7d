#pragma once

#include "core/network/connectivity_source.h"

#include <memory>

namespace korvane {

// The system's one view of network connectivity: whether a route to the web service's address is
// there. A service the source reaches without any interface (the platform's: one on this computer)
// needs none; for any other, an interface other than `none` must be up. It does not test the web
// service.
//
//   if (co_await connectivity.isConnected()) { ...remote path... }
//   auto sub = connectivity.onConnectivityChanged().listen([](bool up) { ... });
class ConnectivityService {
public:
    // `serviceUrl`: the web service's address (ApiBaseUrl::url); empty when unknown, an interface
    // then being needed.
    explicit ConnectivityService(std::shared_ptr<ConnectivitySource> source, const QString& serviceUrl = {});

    // Asks the platform for the interfaces up now; true at once for a service reached without any.
    QCoro::Task<bool> isConnected() const;
    // One event per change the platform reports, true when an interface other than `none` is
    // then up; no event at subscription, and none for a service reached without any.
    state::Stream<bool> onConnectivityChanged() const;

    static bool anyUp(const ConnectivityKinds& kinds);

private:
    std::shared_ptr<ConnectivitySource> source_;
    QString serviceUrl_;
};

} // namespace korvane
