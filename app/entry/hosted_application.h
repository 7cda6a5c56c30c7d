#pragma once

#include "entry/host_services.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace korvane::entry {

// The application logic as the engine runs it: the services it was handed and its root widget
// inside the engine's view.
class HostedApplication {
public:
    explicit HostedApplication(const KvAppHost& host);
    ~HostedApplication();
    HostedApplication(const HostedApplication&) = delete;
    HostedApplication& operator=(const HostedApplication&) = delete;

    const HostServices& services() const { return services_; }
    const QStringList& arguments() const { return arguments_; }

private:
    HostServices services_;
    QStringList arguments_;
    QPointer<QWidget> root_;
};

} // namespace korvane::entry
