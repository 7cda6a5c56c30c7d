#pragma once

#include "plugins/api/connectivity_source.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>
#include <optional>

namespace korvane {

// The interfaces that are up. Two voices are heard: the platform's network information
// (QNetworkInformation, when one of its backends loads and knows the reachability) and the list of
// the machine's interfaces, polled while someone listens. An interface up with a routable address
// is always up: the platform's "no network" is only its view of what lies beyond (a link without
// a default route reads as "local", or as nothing, to some backends), and the service's answer
// decides. With no such interface, some backends never update their answer after the start (no
// network manager running): the voice whose up-or-down state changed last decides, so a platform
// that stays put saying "up" is overruled as soon as the interfaces move, and heard again once it
// moves itself. Without the platform's answer the interfaces decide alone.
class PlatformConnectivitySource final : public QObject, public ConnectivitySource {
    Q_OBJECT
public:
    using Lister = std::function<ConnectivityKinds()>;
    // The platform's answer now; nothing when it has none (no backend, reachability unknown).
    using PlatformReader = std::function<std::optional<ConnectivityKinds>()>;

    static constexpr std::chrono::milliseconds defaultPollPeriod{2000};

    // `lister` stands in for the interface list and `platform` for the platform's answer (tests);
    // an empty `platform` leaves the interfaces alone.
    explicit PlatformConnectivitySource(std::chrono::milliseconds pollPeriod = defaultPollPeriod,
                                        Lister lister = &listNetworkInterfaces,
                                        PlatformReader platform = &networkInformation);
    ~PlatformConnectivitySource() override;

    QCoro::Task<ConnectivityKinds> current() override;
    state::Stream<ConnectivityKinds> changes() override;
    // A service on this computer: the loopback interface, always there, leads to it.
    bool reachedWithoutInterface(const QString& serviceUrl) const override;

    ConnectivityKinds snapshot();

    // The interfaces up and running, not loopback, with an address other than a link-local one,
    // by kind, without repeats; [none] when there is none.
    static ConnectivityKinds listNetworkInterfaces();
    // QNetworkInformation's answer; its backend is loaded at the first question (loading costs
    // time). Nothing when no backend follows the reachability or it is unknown.
    static std::optional<ConnectivityKinds> networkInformation();
    // Sorted, without repeats, `none` dropped beside another kind; [none] when empty.
    static ConnectivityKinds normalised(ConnectivityKinds kinds);

private:
    void check();
    void updatePolling();
    void followNetworkInformation();

    Lister lister_;
    PlatformReader platform_;
    QTimer poll_;
    std::map<int, state::Stream<ConnectivityKinds>::OnData> listeners_;
    int nextId_ = 1;
    ConnectivityKinds last_;
    // The up-or-down state each voice gave at the last look, and which one decides.
    struct Heard {
        bool interfacesUp = false;
        bool platformUp = false;
    };
    std::optional<Heard> heard_;
    bool interfacesDecide_ = false;
    bool followingSignals_ = false;
};

} // namespace korvane
