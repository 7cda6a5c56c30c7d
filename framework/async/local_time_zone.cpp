/*
 * Sets TZ only when it is absent, then has tzset apply it.
 */
#include "framework/async/local_time_zone.h"

#include <cstdlib>
#include <ctime>

namespace korvane::async {

void pinLocalTimeZone() {
    if (std::getenv("TZ") == nullptr) {
        ::setenv("TZ", ":/etc/localtime", 0);
        ::tzset();
    }
}

} // namespace korvane::async
