#include "framework/http/this_computer.h"

#include <QHostAddress>

namespace korvane::http {

bool hostOnThisComputer(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace korvane::http
