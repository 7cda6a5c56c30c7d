#pragma once

#include "plugins/api/connectivity_source.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>

namespace korvane {

// The platform's interfaces: from QNetworkInformation when one of its backends loads and knows
// the reachability, else from the list of QNetworkInterface, polled while someone listens.
class PlatformConnectivitySource final : public QObject, public ConnectivitySource {
    Q_OBJECT
public:
    using Lister = std::function<ConnectivityKinds()>;

    static constexpr std::chrono::milliseconds defaultPollPeriod{2000};

    // `lister` stands in for the interface list (tests); `useNetworkInformation` false keeps to it.
    explicit PlatformConnectivitySource(std::chrono::milliseconds pollPeriod = defaultPollPeriod,
                                        Lister lister = &listNetworkInterfaces,
                                        bool useNetworkInformation = true);
    ~PlatformConnectivitySource() override;

    QCoro::Task<ConnectivityKinds> current() override;
    state::Stream<ConnectivityKinds> changes() override;

    ConnectivityKinds snapshot();

    // Running, non-loopback interfaces by kind, without repeats; [none] when there is none.
    static ConnectivityKinds listNetworkInterfaces();
    // Sorted, without repeats, `none` dropped beside another kind; [none] when empty.
    static ConnectivityKinds normalised(ConnectivityKinds kinds);

private:
    void loadNetworkInformation();
    bool networkInformationKnows() const;
    void check();
    void updatePolling();

    Lister lister_;
    bool tryNetworkInformation_;
    bool networkInformation_ = false;
    QTimer poll_;
    std::map<int, state::Stream<ConnectivityKinds>::OnData> listeners_;
    int nextId_ = 1;
    ConnectivityKinds last_;
};

} // namespace korvane
