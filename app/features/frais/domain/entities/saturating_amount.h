#pragma once

#include <QtGlobal>

#include <limits>

namespace korvane {

// Sums and differences of amounts are taken on 128 bits and brought back into the 64-bit range, so
// absurd amounts read from the wire give bounded figures rather than an overflow.
inline qint64 saturate(__int128 value) {
    if (value > std::numeric_limits<qint64>::max())
        return std::numeric_limits<qint64>::max();
    if (value < std::numeric_limits<qint64>::min())
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}

} // namespace korvane
