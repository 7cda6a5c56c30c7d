#pragma once

#include <QString>

namespace korvane::http {

// Whether `host` is this computer (localhost, a loopback address): no network interface stands
// between it and a client here.
bool hostOnThisComputer(const QString& host);

} // namespace korvane::http
