/*
 * Opens a URL with the desktop's handler, turning away empty or invalid ones first.
 */
#include "plugins/url_launcher/desktop_url_launcher.h"

#include <QDesktopServices>

namespace korvane::plugins {

bool DesktopUrlLauncher::open(const QUrl& url) {
    if (!url.isValid() || url.isEmpty())
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace korvane::plugins
