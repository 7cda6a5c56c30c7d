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

HostedApplication::~HostedApplication() {
    // The engine deletes its services once this returns: the tasks still running get their
    // chance to end while the services are there, and whatever outlives them finds them gone.
    run_->finish(KorvaneRun::shutdownWait);
    run_.reset();
    printSink_.reset();
    services_.giveBack();
}

} // namespace korvane::entry
