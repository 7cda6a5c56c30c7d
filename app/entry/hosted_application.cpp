#include "entry/hosted_application.h"

#include <QWidget>

namespace korvane::entry {

HostedApplication::HostedApplication(const KvAppHost& host)
    : services_(lookUpHostServices(host)) {
    for (int i = 0; i < host.argc && host.argv; ++i)
        arguments_ << QString::fromUtf8(host.argv[i]);
    if (services_.printSink)
        printSink_.emplace(services_.printSink);
    run_ = startKorvane(serviceOverrides(services_), static_cast<QWidget*>(host.view));
}

HostedApplication::~HostedApplication() = default;

} // namespace korvane::entry
