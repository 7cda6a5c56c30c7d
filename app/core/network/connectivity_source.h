#pragma once

#include "framework/state/stream.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

namespace korvane {

// A kind of network interface as the platform reports it; `none` alone means nothing is up.
enum class ConnectivityKind { none, wifi, ethernet, mobile, vpn, bluetooth, other };
using ConnectivityKinds = std::vector<ConnectivityKind>;

// "none", "wifi", "ethernet", "mobile", "vpn", "bluetooth", "other".
QString connectivityKindName(ConnectivityKind kind);

// Where the platform's report of the interfaces that are up comes from. The production source
// is PlatformConnectivitySource (the desktop runner's connectivity plug-in publishes one); the
// tests bring their own. Everything happens on the UI thread.
class ConnectivitySource {
public:
    virtual ~ConnectivitySource() = default;

    // The kinds of interface up now; [none] when nothing is up.
    virtual QCoro::Task<ConnectivityKinds> current() = 0;
    // The new list at each change the platform reports; nothing at subscription.
    virtual state::Stream<ConnectivityKinds> changes() = 0;
    // Whether the web service at `serviceUrl` is reached whatever the interfaces: the platform's
    // source says so of a service on this computer (the route to it needs none); a stand-in
    // source's interfaces decide for every address.
    virtual bool reachedWithoutInterface(const QString& serviceUrl) const {
        static_cast<void>(serviceUrl);
        return false;
    }
};

} // namespace korvane
