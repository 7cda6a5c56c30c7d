#pragma once

#include <QByteArray>

namespace korvane::loopback {

// The length of the first whole HTTP/1.1 request in `buffer` (its head and the body its
// Content-Length announces), or 0 while it is incomplete.
qsizetype completeRequestLength(const QByteArray& buffer);

} // namespace korvane::loopback
