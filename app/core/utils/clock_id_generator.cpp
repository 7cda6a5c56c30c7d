/*
 * Draws an id from the process clock in one of two units and passes the reading through that
 * unit's process-wide sequence, whose mutex lets threads ask at once without getting the same
 * number.
 */
#include "core/utils/clock_id_generator.h"

#include "framework/async/clock.h"

#include <algorithm>
#include <mutex>

namespace korvane {

namespace {

struct Sequence {
    std::mutex mutex;
    qint64 last = 0;

    qint64 next(qint64 now) {
        std::lock_guard lock(mutex);
        // With last at 1000, readings of 1000, 990 and 1005 give 1001, 1002 and 1005.
        last = std::max(now, last + 1);
        return last;
    }
};

Sequence& microSequence() {
    static Sequence sequence;
    return sequence;
}

Sequence& milliSequence() {
    static Sequence sequence;
    return sequence;
}

} // namespace

qint64 ClockIdGenerator::nextMicroseconds() {
    return microSequence().next(async::clock().epochMicroseconds());
}

qint64 ClockIdGenerator::nextMilliseconds() {
    return milliSequence().next(async::clock().epochMilliseconds());
}

QString ClockIdGenerator::microseconds(const QString& prefix) {
    return prefix + QString::number(nextMicroseconds());
}

QString ClockIdGenerator::milliseconds(const QString& prefix) {
    return prefix + QString::number(nextMilliseconds());
}

} // namespace korvane
