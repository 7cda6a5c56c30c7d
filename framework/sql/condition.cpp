/*
 * Builds pieces of SQL text together with the values they bind. The comparison helpers go through
 * compare(), which quotes the column and leaves a "?" for the value; join() then combines
 * conditions, keeping the values in the order of their marks.
 */
#include "framework/sql/condition.h"

#include "framework/sql/schema.h"

#include <QStringList>

namespace korvane::sql {

Condition Condition::join(const Condition& other, const QString& op) const {
    if (other.isEmpty())
        return *this;
    if (isEmpty())
        return other;
    // This side's values come first, as its text does. The parentheses keep an OR inside one side
    // from mixing with an AND outside.
    std::vector<SqlValue> args = args_;
    args.insert(args.end(), other.args_.begin(), other.args_.end());
    return Condition(QStringLiteral("(%1) %2 (%3)").arg(sql_, op, other.sql_), std::move(args));
}

QString quoteColumn(const QString& column) {
    QStringList parts;
    // "users.id" is quoted part by part; quoted whole, it would name a single column with a dot in
    // it.
    for (const QString& p : column.split(QLatin1Char('.')))
        parts << quoteIdentifier(p);
    return parts.join(QLatin1Char('.'));
}

QString placeholders(std::size_t n) {
    QStringList marks;
    for (std::size_t i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

namespace {
Condition compare(const QString& column, const char* op, SqlValue value) {
    return Condition(quoteColumn(column) + QLatin1Char(' ') + QLatin1String(op) + QStringLiteral(" ?"),
                     {std::move(value)});
}
} // namespace

Condition eq(const QString& column, SqlValue value) {
    return compare(column, "=", std::move(value));
}
Condition ne(const QString& column, SqlValue value) {
    return compare(column, "<>", std::move(value));
}
Condition lt(const QString& column, SqlValue value) {
    return compare(column, "<", std::move(value));
}
Condition le(const QString& column, SqlValue value) {
    return compare(column, "<=", std::move(value));
}
Condition gt(const QString& column, SqlValue value) {
    return compare(column, ">", std::move(value));
}
Condition ge(const QString& column, SqlValue value) {
    return compare(column, ">=", std::move(value));
}
// Needed beside eq(): in SQL, "= NULL" is never true, even for a null column.
Condition isNull(const QString& column) {
    return Condition(quoteColumn(column) + QStringLiteral(" IS NULL"));
}
Condition isNotNull(const QString& column) {
    return Condition(quoteColumn(column) + QStringLiteral(" IS NOT NULL"));
}
Condition like(const QString& column, QString pattern) {
    return compare(column, "LIKE", std::move(pattern));
}

Condition in(const QString& column, std::vector<SqlValue> values) {
    // The constant 0 is false for every row, and it still counts as a condition, so no caller
    // drops the WHERE clause.
    if (values.empty())
        return Condition(QStringLiteral("0"));
    // Built before the values move into the condition.
    QString sql = quoteColumn(column) + QStringLiteral(" IN (") + placeholders(values.size()) + QLatin1Char(')');
    return Condition(std::move(sql), std::move(values));
}

// An empty order gives an empty text, without the ORDER BY words.
QString orderBySql(const OrderBy& order) {
    QStringList terms;
    for (const auto& t : order)
        terms << quoteColumn(t.column) + (t.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    return terms.join(QStringLiteral(", "));
}

} // namespace korvane::sql
