/*
 * Turns single field values into JSON, text and hash codes, one overload per C++ type, and hashes
 * stored values and column maps. The row and companion templates call these overloads field by
 * field, so a change here shows in the output of whole rows.
 */
#include "framework/sql/field_support.h"

#include <QHash>
#include <QLocale>

#include <cmath>

namespace korvane::sql {

nlohmann::ordered_json fieldJson(const QString& v) {
    return v.toStdString();
}
nlohmann::ordered_json fieldJson(qint64 v) {
    return v;
}
nlohmann::ordered_json fieldJson(double v) {
    return v;
}
nlohmann::ordered_json fieldJson(bool v) {
    return v;
}
nlohmann::ordered_json fieldJson(const QDateTime& v) {
    if (!v.isValid())
        return nullptr;
    return v.toMSecsSinceEpoch();
}

QString fieldText(const QString& v) {
    return v;
}
QString fieldText(qint64 v) {
    return QString::number(v);
}
// Keeps a finite whole number recognisable as a real: 3.0 formats as "3" and becomes "3.0", while
// 2.5, 1e+20 and nan keep the text they have.
QString fieldText(double v) {
    QString s = QString::number(v, 'g', QLocale::FloatingPointShortest);
    if (std::isfinite(v) && !s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')))
        s += QStringLiteral(".0");
    return s;
}
QString fieldText(bool v) {
    return v ? QStringLiteral("true") : QStringLiteral("false");
}
QString fieldText(const QDateTime& v) {
    if (!v.isValid())
        return QStringLiteral("null");
    return v.toString(Qt::ISODateWithMs);
}

std::size_t fieldHash(const QString& v) {
    return qHash(v);
}
std::size_t fieldHash(qint64 v) {
    return qHash(v);
}
std::size_t fieldHash(double v) {
    return qHash(v);
}
std::size_t fieldHash(bool v) {
    return v ? 1231 : 1237;
}
// Hashes the two things fieldEquals compares, the instant and whether the spec is UTC, so equal
// dates hash alike. Invalid dates count as equal to each other and share 0.
std::size_t fieldHash(const QDateTime& v) {
    if (!v.isValid())
        return 0;
    return combineHash(qHash(v.toMSecsSinceEpoch()), v.timeSpec() == Qt::UTC ? 1 : 0);
}

bool fieldEquals(const QDateTime& a, const QDateTime& b) {
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    return a.toMSecsSinceEpoch() == b.toMSecsSinceEpoch() &&
           (a.timeSpec() == Qt::UTC) == (b.timeSpec() == Qt::UTC);
}

std::size_t sqlValueHash(const SqlValue& v) {
    if (v.isInteger())
        return qHash(v.integer());
    if (v.isReal())
        return qHash(v.real());
    if (v.isText())
        return qHash(v.text());
    if (v.isBlob())
        return qHash(v.blob());
    return 0x5bd1e995;
}

// The result depends on entry order, since the column and then its value are folded into a running
// seed.
std::size_t columnMapHash(const ColumnMap& map) {
    std::size_t seed = 0;
    for (const auto& e : map)
        seed = combineHash(combineHash(seed, static_cast<std::size_t>(e.column + 1)), sqlValueHash(e.value));
    return seed;
}

} // namespace korvane::sql
