/*
 * Supplies the system time, the fixed clock's microsecond steps and the process-wide clock, held
 * in an atomic pointer.
 */
#include "framework/async/clock.h"

#include <atomic>
#include <chrono>

namespace korvane::async {

QDateTime SystemClock::nowUtc() const { return QDateTime::currentDateTimeUtc(); }

qint64 SystemClock::epochMicroseconds() const {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

void FixedClock::advanceMicros(qint64 us) {
    // QDateTime stops at milliseconds, so the rest is carried: 700 held plus 1500 makes 2200,
    // moving now_ by 2 and keeping 200.
    const qint64 total = extraMicros_ + us;
    now_ = now_.addMSecs(total / 1000);
    extraMicros_ = total % 1000;
}

namespace {
SystemClock systemClock;
std::atomic<Clock*> current{&systemClock};
} // namespace

Clock& clock() { return *current.load(); }

void setClock(Clock* c) { current.store(c ? c : &systemClock); }

} // namespace korvane::async
