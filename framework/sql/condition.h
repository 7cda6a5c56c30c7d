#pragma once

#include "framework/sql/sql_value.h"

#include <QString>

#include <cstddef>
#include <vector>

namespace korvane::sql {

// A WHERE condition: SQL text with "?" placeholders and the values bound to them, in order.
// Column names are written by our code; values are always bound, never spliced into the text.
class Condition {
public:
    Condition() = default;
    explicit Condition(QString sql, std::vector<SqlValue> args = {})
        : sql_(std::move(sql))
        , args_(std::move(args)) {}

    bool isEmpty() const { return sql_.isEmpty(); }
    const QString& sql() const { return sql_; }
    const std::vector<SqlValue>& args() const { return args_; }

    // Joins two conditions; an empty side is left out.
    Condition operator&&(const Condition& other) const { return join(other, QStringLiteral("AND")); }
    Condition operator||(const Condition& other) const { return join(other, QStringLiteral("OR")); }

private:
    Condition join(const Condition& other, const QString& op) const;

    QString sql_;
    std::vector<SqlValue> args_;
};

// "column" or "table"."column" for a qualified name.
QString quoteColumn(const QString& column);
// "?, ?, ?" for n bound values.
QString placeholders(std::size_t n);

Condition eq(const QString& column, SqlValue value);
Condition ne(const QString& column, SqlValue value);
Condition lt(const QString& column, SqlValue value);
Condition le(const QString& column, SqlValue value);
Condition gt(const QString& column, SqlValue value);
Condition ge(const QString& column, SqlValue value);
Condition isNull(const QString& column);
Condition isNotNull(const QString& column);
// column LIKE pattern, the pattern bound as given ("%" and "_" keep their meaning).
Condition like(const QString& column, QString pattern);
// column IN (?, ...); an empty list matches nothing.
Condition in(const QString& column, std::vector<SqlValue> values);

struct OrderingTerm {
    QString column;
    bool descending = false;
};
using OrderBy = std::vector<OrderingTerm>;
inline OrderingTerm asc(QString column) {
    return {std::move(column), false};
}
inline OrderingTerm desc(QString column) {
    return {std::move(column), true};
}

QString orderBySql(const OrderBy& order);

} // namespace korvane::sql
