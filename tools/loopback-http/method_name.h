#pragma once

#include <QHttpServerRequest>
#include <QString>

namespace korvane::loopback {

// The request's method as it travels on the wire ("GET", "PATCH", ...).
QString methodName(QHttpServerRequest::Method method);

} // namespace korvane::loopback
