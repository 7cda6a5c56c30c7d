#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace korvane {

// The academic-year label and the two date formats of the user interface.
class DateUtils {
public:
    // "2025-2026" from January to August 2026, "2026-2027" from September; read from the
    // process clock's local date.
    static QString anneeAcademiqueCourante();
    // "05/01/2026"; no date (or an invalid one) gives the empty text.
    static QString formatDate(const std::optional<QDateTime>& date);
    // "5 janvier 2026".
    static QString formatLongDate(const QDateTime& date);
};

} // namespace korvane
