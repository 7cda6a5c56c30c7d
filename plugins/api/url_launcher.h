// Opening addresses in the system's handlers (the URL-launcher plug-in).
#pragma once

#include <QUrl>

namespace korvane::services {

class UrlLauncher {
public:
    static constexpr const char* kServiceType = "korvane.services.UrlLauncher/1";

    virtual ~UrlLauncher() = default;

    // False when the address is invalid or no handler took it.
    virtual bool open(const QUrl& url) = 0;
};

} // namespace korvane::services
