#pragma once

#include "entry/host_services.h"
#include "main.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace korvane::entry {

// The application logic as the engine runs it: the services it was handed, the print sink
// installed for the process, and the running application inside the engine's view.
class HostedApplication {
public:
    // Throws what startKorvane throws.
    explicit HostedApplication(const KvAppHost& host);
    ~HostedApplication();
    HostedApplication(const HostedApplication&) = delete;
    HostedApplication& operator=(const HostedApplication&) = delete;

    const HostServices& services() const { return services_; }
    const QStringList& arguments() const { return arguments_; }
    KorvaneRun& run() const { return *run_; }

private:
    HostServices services_;
    QStringList arguments_;
    // Installed before the application starts and removed once it has ended (members end in
    // reverse order).
    std::optional<pdf::ScopedPrintSink> printSink_;
    std::unique_ptr<KorvaneRun> run_;
};

} // namespace korvane::entry
