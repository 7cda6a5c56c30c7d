/*
 * Maps stored values to C++ field values. RowLayout finds each column's position in the result
 * once, RowReader then steps through the columns in declaration order, and the storedTo functions
 * convert what it finds. Values that cannot be converted, and NULL in a non-null column, end in a
 * SqlException of kind Read.
 */
#include "framework/sql/row_reader.h"

#include "framework/sql/sql_exception.h"

#include <QLocale>
#include <QStringList>

namespace korvane::sql {

// A column the result lacks keeps position -1. valueAt later turns that into NULL, so an optional
// field reads as empty and a non-null one fails through failNull.
RowLayout::RowLayout(const TableInfo& table, const ResultColumns& columns, const QString& prefix) {
    positions_.reserve(static_cast<std::size_t>(table.columnCount()));
    for (const ColumnInfo& c : table.columns())
        positions_.push_back(
            columns.indexOf(prefix.isEmpty() ? c.sqlName() : prefix + QLatin1Char('.') + c.sqlName()));
}

// Prefix u and column created_at give "u"."created_at" AS "u.created_at". The alias must stay in
// the form prefix, dot, SQL name, because RowLayout looks the column up under exactly that name.
QString prefixedColumns(const TableInfo& table, const QString& prefix) {
    QStringList parts;
    const QString quotedPrefix = quoteIdentifier(prefix);
    for (const ColumnInfo& c : table.columns())
        parts << quotedPrefix + QLatin1Char('.') + c.quotedName() + QStringLiteral(" AS ") +
                     quoteIdentifier(prefix + QLatin1Char('.') + c.sqlName());
    return parts.join(QStringLiteral(", "));
}

namespace {

[[noreturn]] void failConversion(const TableInfo& table, const ColumnInfo& column, const SqlValue& v) {
    throw SqlException(SqlException::Kind::Read,
                       QStringLiteral("Valeur illisible %1 dans la colonne « %2.%3 »")
                           .arg(v.toDebugString(), table.sqlName(), column.sqlName()));
}

} // namespace

// NULL gives a null QString, but RowReader tests for NULL before it converts, so its reads do not
// get that far.
QString storedToText(const SqlValue& v) {
    if (v.isText())
        return v.text();
    if (v.isInteger())
        return QString::number(v.integer());
    if (v.isReal())
        return QString::number(v.real(), 'g', QLocale::FloatingPointShortest);
    if (v.isBlob())
        return QString::fromUtf8(v.blob());
    return {};
}

qint64 storedToInteger(const TableInfo& table, const ColumnInfo& column, const SqlValue& v) {
    if (v.isInteger())
        return v.integer();
    // The cast cuts towards zero: 2.9 becomes 2 and -2.9 becomes -2.
    if (v.isReal())
        return static_cast<qint64>(v.real());
    if (v.isText()) {
        bool ok = false;
        // The whole trimmed text must be an integer: " 42 " gives 42, while "4.5" leaves ok false
        // and ends in failConversion.
        const qint64 n = v.text().trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    failConversion(table, column, v);
}

double storedToReal(const TableInfo& table, const ColumnInfo& column, const SqlValue& v) {
    if (v.isReal())
        return v.real();
    if (v.isInteger())
        return static_cast<double>(v.integer());
    if (v.isText()) {
        bool ok = false;
        const double d = v.text().trimmed().toDouble(&ok);
        if (ok)
            return d;
    }
    failConversion(table, column, v);
}

// Numbers are true unless zero. Text and blobs count as true whatever they hold, "0" included, and
// NULL is false.
bool storedToBoolean(const SqlValue& v) {
    if (v.isInteger())
        return v.integer() != 0;
    if (v.isReal())
        return v.real() != 0.0;
    return !v.isNull();
}

// The stored number is whole seconds since the epoch, unlike the milliseconds fieldJson writes.
// The result is in local time, so fieldEquals tells it apart from a UTC value of the same instant.
QDateTime storedToDateTime(const TableInfo& table, const ColumnInfo& column, const SqlValue& v) {
    return QDateTime::fromSecsSinceEpoch(storedToInteger(table, column, v));
}

const SqlValue& RowReader::valueAt(int column) const {
    static const SqlValue null;
    const int p = layout_.position(column);
    return p < 0 ? null : row_.at(p);
}

void RowReader::failNull(const ColumnInfo& column) const {
    throw SqlException(SqlException::Kind::Read, QStringLiteral("NULL lu dans la colonne non nulle « %1.%2 »")
                                                     .arg(table_.sqlName(), column.sqlName()));
}

} // namespace korvane::sql
