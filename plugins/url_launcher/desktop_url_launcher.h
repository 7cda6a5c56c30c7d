#pragma once

#include "plugins/api/url_launcher.h"

namespace korvane::plugins {

// UrlLauncher over QDesktopServices.
class DesktopUrlLauncher final : public services::UrlLauncher {
public:
    bool open(const QUrl& url) override;
};

} // namespace korvane::plugins
