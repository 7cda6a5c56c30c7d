#pragma once

#include "core/network/connectivity_source.h"

#include <memory>

namespace korvane {

// The system's one view of network connectivity: whether any interface other than `none` is up.
// It does not test the web service.
//
//   if (co_await connectivity.isConnected()) { ...remote path... }
//   auto sub = connectivity.onConnectivityChanged().listen([](bool up) { ... });
class ConnectivityService {
public:
    explicit ConnectivityService(std::shared_ptr<ConnectivitySource> source);

    // Asks the platform for the interfaces up now.
    QCoro::Task<bool> isConnected() const;
    // One event per change the platform reports, true when an interface other than `none` is
    // then up; no event at subscription.
    state::Stream<bool> onConnectivityChanged() const;

    static bool anyUp(const ConnectivityKinds& kinds);

private:
    std::shared_ptr<ConnectivitySource> source_;
};

} // namespace korvane
