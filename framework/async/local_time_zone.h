#pragma once

namespace korvane::async {

// Makes local-time conversions cheap: with TZ unset, the C library checks /etc/localtime on disk
// at every conversion (a stat per QDateTime read from the store). Sets TZ to that same file when
// it is unset, so the zone is read once and behaves as before (a change of the machine's zone is
// seen at the next start). Call first thing in main(), before any other thread runs.
void pinLocalTimeZone();

} // namespace korvane::async
