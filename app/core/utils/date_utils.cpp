/*
 * Writes dates as French text and works out the current academic year. The formatters share one
 * French locale, so month and day names do not follow the system language, and they check validity
 * first so that a bad date becomes empty text.
 */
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
    // August 2026 has month 8, below 9, so the start year is 2025; from September it is 2026.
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

namespace {

QString jourDateUtils(const QDate& date, const QString& motif) {
    return date.isValid() ? french().toString(date, motif) : QString();
}

QString moment(const QDateTime& when, const QString& motif) {
    return when.isValid() ? french().toString(when, motif) : QString();
}

} // namespace

QString DateUtils::moisAnnee(const QDate& date) {
    return jourDateUtils(date, QStringLiteral("MMMM yyyy"));
}

QString DateUtils::jourMoisAnnee(const QDate& date) {
    return jourDateUtils(date, QStringLiteral("dd/MM/yyyy"));
}

QString DateUtils::jourComplet(const QDate& date) {
    return jourDateUtils(date, QStringLiteral("dddd d MMMM yyyy"));
}

QString DateUtils::dateAbregee(const QDate& date) {
    // MMM takes the locale's short month name, whose length varies from month to month, so the
    // text has no fixed width.
    return jourDateUtils(date, QStringLiteral("dd-MMM-yy"));
}

QString DateUtils::dateLongue(const QDate& date) {
    // Only the date part is printed, so the hour is free. Noon is used because a daylight-saving
    // change can skip midnight in some time zones, which would make the QDateTime invalid and the
    // text empty.
    return date.isValid() ? formatLongDate(QDateTime(date, QTime(12, 0))) : QString();
}

QString DateUtils::dateHeure(const QDateTime& when) {
    return moment(when, QStringLiteral("dd/MM/yyyy 'à' HH:mm"));
}

QString DateUtils::horodatage(const QDateTime& when) {
    return moment(when, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

} // namespace korvane
