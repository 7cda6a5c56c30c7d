#pragma once

// A date-time as ISO-8601 text carries it, to the microsecond. QDateTime stops at the
// millisecond, so the three digits beyond it travel beside it.

#include <QDateTime>
#include <QString>

#include <optional>

namespace korvane::json {

struct PreciseDateTime {
    QDateTime when{};     // to the millisecond; UTC or local time
    int microseconds = 0; // 0 to 999, beyond the milliseconds of `when`

    PreciseDateTime() = default;
    PreciseDateTime(QDateTime at, int extraMicroseconds = 0)
        : when(std::move(at))
        , microseconds(extraMicroseconds) {}

    bool isValid() const { return when.isValid(); }
    // Microseconds since the Unix epoch.
    qint64 epochMicroseconds() const { return when.toMSecsSinceEpoch() * 1000 + microseconds; }

    friend bool operator==(const PreciseDateTime& a, const PreciseDateTime& b) {
        return a.when == b.when && a.when.timeSpec() == b.when.timeSpec() && a.microseconds == b.microseconds;
    }
};

// "2025-10-02T08:00:00.123456+01:00", "2025-10-02T07:00:00Z", "2025-10-02T08:00", "2025-10-02".
// A time with an offset is held in UTC, "Z" stays UTC, no zone is local time, a date alone is
// local midnight; fraction digits beyond the sixth are dropped. Nothing for any other text.
std::optional<PreciseDateTime> readIsoDateTime(const QString& written);

// yyyy-MM-ddTHH:mm:ss.SSS, three more digits when the microseconds are not zero, then "Z" for UTC
// and nothing for local time; a time with an offset or a zone is written in UTC.
QString writeIsoDateTime(const PreciseDateTime& at);

} // namespace korvane::json
