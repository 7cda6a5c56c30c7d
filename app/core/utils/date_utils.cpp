#include "core/utils/date_utils.h"

#include "framework/async/clock.h"

#include <QLocale>

namespace korvane {

namespace {

// Built once: every date of the interface is French.
const QLocale& french() {
    static const QLocale locale(QLocale::French, QLocale::France);
    return locale;
}

} // namespace

QString DateUtils::anneeAcademiqueCourante() {
    const QDate today = async::clock().nowLocal().date();
    const int startYear = today.month() < 9 ? today.year() - 1 : today.year();
    return QString::number(startYear) + QLatin1Char('-') + QString::number(startYear + 1);
}

QString DateUtils::formatDate(const std::optional<QDateTime>& date) {
    if (!date || !date->isValid())
        return {};
    return french().toString(date->date(), QStringLiteral("dd/MM/yyyy"));
}

QString DateUtils::formatLongDate(const QDateTime& date) {
    if (!date.isValid())
        return {};
    const QDate day = date.date();
    // The year is written as a plain number, without padding to four digits.
    return QString::number(day.day()) + QLatin1Char(' ') +
           french().monthName(day.month(), QLocale::LongFormat) + QLatin1Char(' ') +
           QString::number(day.year());
}

} // namespace korvane
