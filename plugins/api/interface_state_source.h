// The platform's report of the network interfaces that are up, as the connectivity plug-in
// publishes it. The application's connectivity service is built over it.
#pragma once

#include <functional>
#include <vector>

namespace korvane::services {

enum class InterfaceKind { None, Wifi, Ethernet, Mobile, Bluetooth, Vpn, Other };

class InterfaceStateSource {
public:
    static constexpr const char* kServiceType = "korvane.services.InterfaceStateSource/1";
    using Listener = std::function<void(const std::vector<InterfaceKind>&)>;

    virtual ~InterfaceStateSource() = default;

    // The kinds of interface up now; only None when nothing is up.
    virtual std::vector<InterfaceKind> currentInterfaces() = 0;
    // Calls `listener` on the GUI thread for each change the platform reports, with the new list;
    // no call for the state at subscription. Returns an id for unsubscribe().
    virtual int subscribe(Listener listener) = 0;
    virtual void unsubscribe(int id) = 0;
};

} // namespace korvane::services
