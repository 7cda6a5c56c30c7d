/*
 * Reports the kinds of network interface that are up and tells listeners when that list changes.
 * The answer comes from QNetworkInformation while it knows the reachability, else from the lister
 * function. Backend signals and the poll timer both lead to check(), which compares a fresh answer
 * with last_ and calls the listeners only on a difference. The timer runs only when it is needed,
 * so each change to the listeners is followed by updatePolling().
 */
#include "plugins/connectivity/network_interface_state_source.h"

#include <QNetworkInformation>
#include <QNetworkInterface>

#include <algorithm>
#include <utility>

namespace korvane::plugins {

using services::InterfaceKind;

namespace {

InterfaceKind kindOf(QNetworkInterface::InterfaceType type) {
    switch (type) {
    case QNetworkInterface::Ethernet:
        return InterfaceKind::Ethernet;
    case QNetworkInterface::Wifi:
        return InterfaceKind::Wifi;
    case QNetworkInterface::Ppp:
        return InterfaceKind::Mobile;
    case QNetworkInterface::Virtual:
        return InterfaceKind::Vpn;
    default:
        return InterfaceKind::Other;
    }
}

InterfaceKind kindOf(QNetworkInformation::TransportMedium medium) {
    switch (medium) {
    case QNetworkInformation::TransportMedium::Ethernet:
        return InterfaceKind::Ethernet;
    case QNetworkInformation::TransportMedium::WiFi:
        return InterfaceKind::Wifi;
    case QNetworkInformation::TransportMedium::Cellular:
        return InterfaceKind::Mobile;
    case QNetworkInformation::TransportMedium::Bluetooth:
        return InterfaceKind::Bluetooth;
    default:
        return InterfaceKind::Other;
    }
}

} // namespace

// None has the lowest enum value, so after sorting it can only be in front, where it is dropped if
// a real kind follows. For example, {Wifi, None, Ethernet, Wifi} becomes {Wifi, Ethernet}, and {}
// becomes {None}. The fixed order lets check() compare two lists with ==.
std::vector<InterfaceKind> NetworkInterfaceStateSource::normalised(std::vector<InterfaceKind> kinds) {
    std::sort(kinds.begin(), kinds.end());
    kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
    if (kinds.size() > 1 && kinds.front() == InterfaceKind::None)
        kinds.erase(kinds.begin());
    if (kinds.empty())
        kinds.push_back(InterfaceKind::None);
    return kinds;
}

std::vector<InterfaceKind> NetworkInterfaceStateSource::listNetworkInterfaces() {
    std::vector<InterfaceKind> kinds;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        // IsUp only says that the interface is enabled; IsRunning says that it is operational. The
        // loopback interface is up without any network, so it would hide a lost connection.
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        kinds.push_back(kindOf(i.type()));
    }
    return normalised(std::move(kinds));
}

std::unique_ptr<NetworkInterfaceStateSource> NetworkInterfaceStateSource::createForPlatform() {
    auto source = std::make_unique<NetworkInterfaceStateSource>(&listNetworkInterfaces, kDefaultPollPeriod);
    // Loading a backend costs start-up time: it is done at the first question.
    source->networkInformationPending_ = true;
    return source;
}

// networkInformationPending_ stays false here, so an object built directly asks only its lister;
// createForPlatform() sets the flag afterwards.
NetworkInterfaceStateSource::NetworkInterfaceStateSource(Lister lister, std::chrono::milliseconds pollPeriod)
    : lister_(std::move(lister)) {
    poll_.setInterval(pollPeriod);
    connect(&poll_, &QTimer::timeout, this, &NetworkInterfaceStateSource::check);
}

NetworkInterfaceStateSource::~NetworkInterfaceStateSource() = default;

void NetworkInterfaceStateSource::useNetworkInformation() {
    // The flag is cleared before the attempt, so a backend that fails to load is not tried again
    // by this object.
    if (!std::exchange(networkInformationPending_, false))
        return;
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    QNetworkInformation* info = QNetworkInformation::instance();
    if (!info)
        return;
    networkInformation_ = true;
    connect(info, &QNetworkInformation::reachabilityChanged, this, &NetworkInterfaceStateSource::check);
    connect(info, &QNetworkInformation::transportMediumChanged, this, &NetworkInterfaceStateSource::check);
}

std::vector<InterfaceKind> NetworkInterfaceStateSource::currentInterfaces() {
    useNetworkInformation();
    if (networkInformationKnows()) {
        const QNetworkInformation* info = QNetworkInformation::instance();
        if (info->reachability() == QNetworkInformation::Reachability::Disconnected)
            return {InterfaceKind::None};
        // The backend names one medium, so this list has a single entry, and a medium it cannot
        // name becomes Other.
        return {kindOf(info->transportMedium())};
    }
    return normalised(lister_());
}

int NetworkInterfaceStateSource::subscribe(Listener listener) {
    useNetworkInformation();
    const int id = nextId_++;
    // The first listener sets the state that later changes are measured against. last_ is not kept
    // up to date while nobody listens, so an old value could cause a false report.
    if (listeners_.empty())
        last_ = currentInterfaces();
    listeners_.emplace(id, std::move(listener));
    updatePolling();
    return id;
}

void NetworkInterfaceStateSource::unsubscribe(int id) {
    listeners_.erase(id);
    updatePolling();
}

bool NetworkInterfaceStateSource::networkInformationKnows() const {
    if (!networkInformation_)
        return false;
    const QNetworkInformation* info = QNetworkInformation::instance();
    // Unknown is not the same as disconnected: it sends the caller back to the interface list.
    return info && info->reachability() != QNetworkInformation::Reachability::Unknown;
}

void NetworkInterfaceStateSource::updatePolling() {
    // The interface list is polled only while someone listens and no backend reports changes.
    const bool poll = !listeners_.empty() && !networkInformationKnows();
    // Starting an active timer would restart its interval, so a running one is left alone.
    if (poll && !poll_.isActive())
        poll_.start();
    else if (!poll)
        poll_.stop();
}

void NetworkInterfaceStateSource::check() {
    // The backend may have just gained or lost its knowledge of the network, which decides whether
    // polling is needed.
    updatePolling();
    if (listeners_.empty())
        return;
    std::vector<InterfaceKind> now = currentInterfaces();
    if (now == last_)
        return;
    last_ = now;
    // A listener may unsubscribe while being called.
    const auto listeners = listeners_;
    // The loop runs over the copy, and the lookup in listeners_ skips those removed by an earlier
    // call. A listener added meanwhile waits for the next change.
    for (const auto& [id, listener] : listeners) {
        if (listeners_.count(id))
            listener(now);
    }
}

} // namespace korvane::plugins
