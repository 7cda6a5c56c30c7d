#include "plugins/connectivity/platform_connectivity_source.h"

#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QPointer>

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

} // namespace

PlatformConnectivitySource::PlatformConnectivitySource(std::chrono::milliseconds pollPeriod, Lister lister,
                                                       bool useNetworkInformation)
    : lister_(std::move(lister))
    , tryNetworkInformation_(useNetworkInformation) {
    poll_.setInterval(pollPeriod);
    connect(&poll_, &QTimer::timeout, this, &PlatformConnectivitySource::check);
}

PlatformConnectivitySource::~PlatformConnectivitySource() = default;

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
            !flags.testFlag(QNetworkInterface::IsLoopBack))
            kinds.push_back(kindOf(i.type()));
    }
    return normalised(std::move(kinds));
}

void PlatformConnectivitySource::loadNetworkInformation() {
    // Loading a backend costs time: it is tried once, at the first question.
    if (!std::exchange(tryNetworkInformation_, false))
        return;
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    QNetworkInformation* info = QNetworkInformation::instance();
    if (!info)
        return;
    networkInformation_ = true;
    connect(info, &QNetworkInformation::reachabilityChanged, this, &PlatformConnectivitySource::check);
    connect(info, &QNetworkInformation::transportMediumChanged, this, &PlatformConnectivitySource::check);
}

bool PlatformConnectivitySource::networkInformationKnows() const {
    const QNetworkInformation* info = networkInformation_ ? QNetworkInformation::instance() : nullptr;
    return info && info->reachability() != QNetworkInformation::Reachability::Unknown;
}

ConnectivityKinds PlatformConnectivitySource::snapshot() {
    loadNetworkInformation();
    if (networkInformationKnows()) {
        const QNetworkInformation* info = QNetworkInformation::instance();
        if (info->reachability() == QNetworkInformation::Reachability::Disconnected)
            return {ConnectivityKind::none};
        return {kindOf(info->transportMedium())};
    }
    return normalised(lister_());
}

QCoro::Task<ConnectivityKinds> PlatformConnectivitySource::current() {
    co_return snapshot();
}

state::Stream<ConnectivityKinds> PlatformConnectivitySource::changes() {
    return state::Stream<ConnectivityKinds>(
        [self = QPointer<PlatformConnectivitySource>(this)](state::Stream<ConnectivityKinds>::OnData onData,
                                                            state::Stream<ConnectivityKinds>::OnError) {
            if (!self)
                return state::Subscription();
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
    const bool wanted = !listeners_.empty() && !networkInformationKnows();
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
    last_ = now;
    updatePolling();
    const auto listeners = listeners_; // a listener may cancel while we deliver
    for (const auto& [id, onData] : listeners)
        if (listeners_.count(id))
            onData(now);
}

} // namespace korvane
