#pragma once

#include "plugins/api/interface_state_source.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <map>

namespace korvane::plugins {

// The interfaces that are up, from QNetworkInformation when one of its backends loads and knows,
// else from the list of QNetworkInterface, polled while someone listens.
class NetworkInterfaceStateSource final : public QObject, public services::InterfaceStateSource {
    Q_OBJECT
public:
    using Lister = std::function<std::vector<services::InterfaceKind>()>;

    static constexpr std::chrono::milliseconds kDefaultPollPeriod{2000};

    // Over the platform.
    static std::unique_ptr<NetworkInterfaceStateSource> createForPlatform();
    // Over `lister` alone, polled every `pollPeriod`.
    NetworkInterfaceStateSource(Lister lister, std::chrono::milliseconds pollPeriod);
    ~NetworkInterfaceStateSource() override;

    std::vector<services::InterfaceKind> currentInterfaces() override;
    int subscribe(Listener listener) override;
    void unsubscribe(int id) override;

    // Sorted, without repeats; [None] when empty.
    static std::vector<services::InterfaceKind> normalised(std::vector<services::InterfaceKind> kinds);
    static std::vector<services::InterfaceKind> listNetworkInterfaces();

private:
    void useNetworkInformation();
    bool networkInformationKnows() const;
    void updatePolling();
    void check();

    Lister lister_;
    bool networkInformationPending_ = false;
    bool networkInformation_ = false;
    QTimer poll_;
    std::map<int, Listener> listeners_;
    int nextId_ = 1;
    std::vector<services::InterfaceKind> last_;
};

} // namespace korvane::plugins
