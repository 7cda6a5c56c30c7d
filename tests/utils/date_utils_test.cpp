/*
 * Checks the current school year, which is read from a replaceable clock, and the short and long
 * French dates. The year cases install a fixed time before asking, while the format cases pass
 * their date directly.
 */
#include "core/utils/date_utils.h"

#include "framework/async/clock.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// Noon by default, well away from midnight, so only cases about a boundary need to give a time.
QDateTime localAt(int year, int month, int day, int hour = 12, int minute = 0, int second = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime);
}

} // namespace

TEST(AnneeAcademique, TurnsOnTheFirstOfSeptemberNotNewYear) {
    struct Case {
        QDateTime now;
        const char* expected;
    };
    // The last second of August 2026 still belongs to 2025-2026; midnight on 1 September starts
    // 2026-2027.
    const Case cases[] = {
        {localAt(2026, 1, 1, 0, 0, 0), "2025-2026"},
        {localAt(2025, 12, 31, 23, 59, 59), "2025-2026"},
        {localAt(2026, 8, 31, 23, 59, 59), "2025-2026"},
        {localAt(2026, 9, 1, 0, 0, 0), "2026-2027"},
        {localAt(2026, 12, 31), "2026-2027"},
        {localAt(2000, 3, 15), "1999-2000"},
    };
    for (const auto& c : cases) {
        // Declared before the scope that installs it, so it is destroyed after it and outlives its
        // use in each round.
        async::FixedClock fixed(c.now);
        async::ScopedClock installed(fixed);
        EXPECT_EQ(DateUtils::anneeAcademiqueCourante(), QString::fromLatin1(c.expected))
            << c.now.toString().toStdString();
    }
}

TEST(DateFormats, ShortAndLongFrenchForms) {
    struct Case {
        QDateTime date;
        const char* shortForm;
        const char* longForm;
    };
    const Case cases[] = {
        {localAt(2026, 1, 5), "05/01/2026", "5 janvier 2026"},
        {localAt(2025, 2, 28), "28/02/2025", "28 février 2025"},
        {localAt(2024, 8, 1), "01/08/2024", "1 août 2024"},
        {localAt(2025, 12, 31, 23, 59), "31/12/2025", "31 décembre 2025"},
        // A UTC date-time is shown on its own calendar day.
        {QDateTime(QDate(2026, 3, 9), QTime(23, 30), Qt::UTC), "09/03/2026", "9 mars 2026"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateUtils::formatDate(c.date), QString::fromUtf8(c.shortForm));
        EXPECT_EQ(DateUtils::formatLongDate(c.date), QString::fromUtf8(c.longForm));
    }
}

TEST(DateFormats, NoDateGivesTheEmptyText) {
    // A missing value and an invalid QDateTime are treated alike.
    EXPECT_EQ(DateUtils::formatDate(std::nullopt), QString());
    EXPECT_EQ(DateUtils::formatDate(QDateTime()), QString());
    EXPECT_EQ(DateUtils::formatLongDate(QDateTime()), QString());
}
