/*
 * Decides which kinds of connection are up by weighing two reports: the list of interfaces with a
 * routable address, and what QNetworkInformation says. snapshot() combines them and remembers in
 * heard_ and interfacesDecide_ how they last moved, so its answer depends on earlier calls as well
 * as on the present state. current() returns a snapshot directly. changes() registers listeners,
 * which check() calls when a snapshot taken on a timer tick or a backend signal differs from
 * last_.
 */
#include "plugins/connectivity/platform_connectivity_source.h"

#include "framework/http/this_computer.h"

#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace korvane {

namespace {

ConnectivityKind kindOf(QNetworkInterface::InterfaceType type) {
    switch (type) {
    case QNetworkInterface::Ethernet:
        return ConnectivityKind::ethernet;
    case QNetworkInterface::Wifi:
        return ConnectivityKind::wifi;
    case QNetworkInterface::Ppp:
    case QNetworkInterface::Phonet:
    case QNetworkInterface::Ieee80216:
        return ConnectivityKind::mobile;
    case QNetworkInterface::Virtual:
        return ConnectivityKind::vpn;
    default:
        return ConnectivityKind::other;
    }
}

ConnectivityKind kindOf(QNetworkInformation::TransportMedium medium) {
    switch (medium) {
    case QNetworkInformation::TransportMedium::Ethernet:
        return ConnectivityKind::ethernet;
    case QNetworkInformation::TransportMedium::WiFi:
        return ConnectivityKind::wifi;
    case QNetworkInformation::TransportMedium::Cellular:
        return ConnectivityKind::mobile;
    case QNetworkInformation::TransportMedium::Bluetooth:
        return ConnectivityKind::bluetooth;
    default:
        return ConnectivityKind::other;
    }
}

// A normalised list is never empty, so being down shows as [none] rather than as a list without
// entries.
bool isUp(const ConnectivityKinds& kinds) {
    return std::any_of(kinds.begin(), kinds.end(), [](ConnectivityKind k) { return k != ConnectivityKind::none; });
}

// An address a service can be reached from: a link-local one reaches no further than the cable.
bool hasRoutableAddress(const QNetworkInterface& i) {
    const auto entries = i.addressEntries();
    return std::any_of(entries.begin(), entries.end(), [](const QNetworkAddressEntry& e) {
        const QHostAddress ip = e.ip();
        return !ip.isNull() && !ip.isLinkLocal() && !ip.isLoopback();
    });
}

} // namespace

PlatformConnectivitySource::PlatformConnectivitySource(std::chrono::milliseconds pollPeriod, Lister lister,
                                                       PlatformReader platform)
    : lister_(std::move(lister))
    , platform_(std::move(platform)) {
    poll_.setInterval(pollPeriod);
    connect(&poll_, &QTimer::timeout, this, &PlatformConnectivitySource::check);
}

PlatformConnectivitySource::~PlatformConnectivitySource() = default;

// This relies on none being the lowest enum value: sorting brings it to the front, where it is
// removed if another kind follows. The result is sorted and without repeats, so two lists can be
// compared with ==.
ConnectivityKinds PlatformConnectivitySource::normalised(ConnectivityKinds kinds) {
    std::sort(kinds.begin(), kinds.end());
    kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
    if (kinds.size() > 1 && kinds.front() == ConnectivityKind::none)
        kinds.erase(kinds.begin());
    if (kinds.empty())
        kinds.push_back(ConnectivityKind::none);
    return kinds;
}

ConnectivityKinds PlatformConnectivitySource::listNetworkInterfaces() {
    ConnectivityKinds kinds;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning) &&
            !flags.testFlag(QNetworkInterface::IsLoopBack) && hasRoutableAddress(i))
            kinds.push_back(kindOf(i.type()));
    }
    return normalised(std::move(kinds));
}

std::optional<ConnectivityKinds> PlatformConnectivitySource::networkInformation() {
    // The backend is loaded once per process, at the first call, and the outcome is shared by all
    // objects; a failed load is not repeated.
    static const bool loaded =
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    const QNetworkInformation* info = loaded ? QNetworkInformation::instance() : nullptr;
    // No value means that the platform has no opinion, which snapshot() treats differently from
    // the definite [none] returned below.
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability) ||
        info->reachability() == QNetworkInformation::Reachability::Unknown)
        return std::nullopt;
    if (info->reachability() == QNetworkInformation::Reachability::Disconnected)
        return ConnectivityKinds{ConnectivityKind::none};
    return ConnectivityKinds{kindOf(info->transportMedium())};
}

void PlatformConnectivitySource::followNetworkInformation() {
    // A backend that signals its changes is heard at once rather than at the next poll.
    if (followingSignals_)
        return;
    // There is no instance until a backend is loaded, so while this is null the next snapshot
    // tries again.
    QNetworkInformation* info = QNetworkInformation::instance();
    if (!info)
        return;
    followingSignals_ = true;
    connect(info, &QNetworkInformation::reachabilityChanged, this, &PlatformConnectivitySource::check);
    connect(info, &QNetworkInformation::transportMediumChanged, this, &PlatformConnectivitySource::check);
}

ConnectivityKinds PlatformConnectivitySource::snapshot() {
    // The lister is called at every snapshot and must hold a function, whereas platform_ may be
    // empty.
    ConnectivityKinds interfaces = normalised(lister_());
    std::optional<ConnectivityKinds> platform = platform_ ? platform_() : std::nullopt;
    // This comes after the platform reader because networkInformation() is what loads the backend
    // whose signals are wanted.
    followNetworkInformation();
    if (!platform) {
        // Without a platform report there is nothing to compare, so the history starts afresh when
        // one returns.
        heard_.reset();
        interfacesDecide_ = false;
        return interfaces;
    }
    ConnectivityKinds platformKinds = normalised(std::move(*platform));
    const Heard now{isUp(interfaces), isUp(platformKinds)};
    // The report that moved last is believed. Suppose both say wifi, then the interface list drops
    // to [none] while the platform still says wifi: interfacesDecide_ becomes true and the answer
    // is [none]. It stays so at the next snapshots until the platform changes between up and down
    // or an interface comes back. If both move at once, the platform's change counts.
    if (heard_) {
        if (now.platformUp != heard_->platformUp)
            interfacesDecide_ = false;
        else if (now.interfacesUp != heard_->interfacesUp)
            interfacesDecide_ = true;
    }
    heard_ = now;
    // An interface with a routable address may reach the service, whatever the platform thinks
    // of the network beyond it (a link without a default route reads as "local" to some): the
    // service's own answer decides.
    if (now.interfacesUp)
        return interfaces;
    // No interface is up at this point, so the choice is between [none] and the platform's kinds.
    // At a first snapshot the flag is still false and the platform is believed.
    return interfacesDecide_ ? interfaces : platformKinds;
}

bool PlatformConnectivitySource::reachedWithoutInterface(const QString& serviceUrl) const {
    return http::hostOnThisComputer(QUrl(serviceUrl.trimmed()).host());
}

QCoro::Task<ConnectivityKinds> PlatformConnectivitySource::current() {
    co_return snapshot();
}

state::Stream<ConnectivityKinds> PlatformConnectivitySource::changes() {
    // The stream and its subscriptions may outlive this object, so they hold a QPointer and do
    // nothing once it is gone.
    return state::Stream<ConnectivityKinds>(
        [self = QPointer<PlatformConnectivitySource>(this)](state::Stream<ConnectivityKinds>::OnData onData,
                                                            state::Stream<ConnectivityKinds>::OnError) {
            if (!self)
                return state::Subscription();
            // The first listener sets the state to compare with, since check() leaves last_ alone
            // while nobody listens. The listener is not called with this state; current() gives
            // it.
            if (self->listeners_.empty())
                self->last_ = self->snapshot();
            const int id = self->nextId_++;
            self->listeners_.emplace(id, std::move(onData));
            self->updatePolling();
            return state::Subscription([self, id] {
                if (!self)
                    return;
                self->listeners_.erase(id);
                self->updatePolling();
            });
        });
}

void PlatformConnectivitySource::updatePolling() {
    // Polling goes on even when backend signals are followed, because they do not cover a change
    // seen only in the interface list.
    const bool wanted = !listeners_.empty();
    if (wanted && !poll_.isActive())
        poll_.start();
    else if (!wanted)
        poll_.stop();
}

void PlatformConnectivitySource::check() {
    if (listeners_.empty())
        return;
    ConnectivityKinds now = snapshot();
    if (now == last_)
        return;
    // Stored before the delivery, so a check() that runs while a listener is being called does not
    // report the same change again.
    last_ = now;
    const auto listeners = listeners_; // a listener may cancel while we deliver
    for (const auto& [id, onData] : listeners)
        if (listeners_.count(id))
            onData(now);
}

} // namespace korvane
