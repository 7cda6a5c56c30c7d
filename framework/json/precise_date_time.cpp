/*
 * Converts between ISO-8601 text and a QDateTime paired with the microseconds it cannot hold.
 * Reading splits off the fraction, lets Qt parse the rest, then adds the milliseconds back;
 * writing joins the two parts again.
 */
#include "framework/json/precise_date_time.h"

#include <QRegularExpression>

namespace korvane::json {

std::optional<PreciseDateTime> readIsoDateTime(const QString& written) {
    if (written.size() == 10) {
        const QDate day = QDate::fromString(written, Qt::ISODate);
        if (!day.isValid())
            return std::nullopt;
        // startOfDay gives the first moment that exists on that day, which matters where a clock
        // change skips midnight.
        return PreciseDateTime(day.startOfDay());
    }
    // Qt reads at most milliseconds: the fraction is taken apart and read here.
    static const QRegularExpression withFraction(QStringLiteral(
        "^(\\d{4}-\\d{2}-\\d{2}[T ]\\d{2}:\\d{2}:\\d{2})[.,](\\d+)(Z|[+-]\\d{2}(?::?\\d{2})?)?$"));
    QString rest = written;
    int micros = 0;
    if (const auto m = withFraction.match(written); m.hasMatch()) {
        rest = m.captured(1) + m.captured(3);
        // Padding on the right keeps the digits' place value: "5" becomes 500000, while "1234567"
        // is cut to 123456. Of 123456, 123 go into `when` as milliseconds and 456 stay beside it.
        micros = m.captured(2).left(6).leftJustified(6, QLatin1Char('0')).toInt();
    }
    QDateTime when = QDateTime::fromString(rest, Qt::ISODate);
    if (!when.isValid())
        return std::nullopt;
    when = when.addMSecs(micros / 1000);
    if (when.timeSpec() == Qt::OffsetFromUTC || when.timeSpec() == Qt::TimeZone)
        when = when.toUTC();
    return PreciseDateTime(std::move(when), micros % 1000);
}

QString writeIsoDateTime(const PreciseDateTime& at) {
    QDateTime when = at.when;
    if (when.timeSpec() == Qt::OffsetFromUTC || when.timeSpec() == Qt::TimeZone)
        when = when.toUTC();
    QString out = when.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    if (at.microseconds != 0)
        out += QStringLiteral("%1").arg(at.microseconds, 3, 10, QLatin1Char('0'));
    if (when.timeSpec() == Qt::UTC)
        out += QLatin1Char('Z');
    return out;
}

} // namespace korvane::json
