#pragma once

#include "framework/sql/result_row.h"
#include "framework/sql/schema.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <type_traits>
#include <vector>

namespace korvane::sql {

// Where each column of a table sits in a result, looked up once per result set; with a prefix P
// a column is looked up under "P.<column>".
class RowLayout {
public:
    RowLayout(const TableInfo& table, const ResultColumns& columns, const QString& prefix = {});
    int position(int column) const { return positions_[static_cast<std::size_t>(column)]; }

private:
    std::vector<int> positions_;
};

// Conversions of a stored value into a field value, by column kind.
QString storedToText(const SqlValue& v);
qint64 storedToInteger(const TableInfo& table, const ColumnInfo& column, const SqlValue& v);
double storedToReal(const TableInfo& table, const ColumnInfo& column, const SqlValue& v);
bool storedToBoolean(const SqlValue& v);
QDateTime storedToDateTime(const TableInfo& table, const ColumnInfo& column, const SqlValue& v);

// Reads the fields of one row in declaration order; a NULL in a non-null column fails the read.
class RowReader {
public:
    RowReader(const TableInfo& table, const ResultRow& row, const RowLayout& layout)
        : table_(table)
        , row_(row)
        , layout_(layout) {}

    template <typename T> T next() {
        const ColumnInfo& column = table_.column(index_);
        const SqlValue& v = valueAt(index_++);
        if constexpr (IsOptional<T>::value) {
            if (v.isNull())
                return std::nullopt;
            return T(convert<typename T::value_type>(column, v));
        } else {
            if (v.isNull())
                failNull(column);
            return convert<T>(column, v);
        }
    }

private:
    template <typename T> struct IsOptional : std::false_type {};
    template <typename T> struct IsOptional<std::optional<T>> : std::true_type {};

    template <typename T> T convert(const ColumnInfo& column, const SqlValue& v) const {
        if constexpr (std::is_same_v<T, QString>)
            return storedToText(v);
        else if constexpr (std::is_same_v<T, qint64>)
            return storedToInteger(table_, column, v);
        else if constexpr (std::is_same_v<T, double>)
            return storedToReal(table_, column, v);
        else if constexpr (std::is_same_v<T, bool>)
            return storedToBoolean(v);
        else if constexpr (std::is_same_v<T, QDateTime>)
            return storedToDateTime(table_, column, v);
        else
            static_assert(std::is_same_v<T, void>, "unsupported field type");
    }

    const SqlValue& valueAt(int column) const;
    [[noreturn]] void failNull(const ColumnInfo& column) const;

    const TableInfo& table_;
    const ResultRow& row_;
    const RowLayout& layout_;
    int index_ = 0;
};

// The select list that reads every column of a table under a prefix, for queries over several
// tables: "p"."id" AS "p.id", ... where p is the table's name or alias in the query.
QString prefixedColumns(const TableInfo& table, const QString& prefix);

// Maps one result row to a row class, optionally under a table prefix.
template <typename Row> Row mapRow(const ResultRow& row, const QString& prefix = {}) {
    const RowLayout layout(Row::tableInfo(), row.columns(), prefix);
    RowReader reader(Row::tableInfo(), row, layout);
    return Row::read(reader);
}

template <typename Row>
std::vector<Row> mapRows(const std::vector<ResultRow>& rows, const QString& prefix = {}) {
    std::vector<Row> out;
    if (rows.empty())
        return out;
    out.reserve(rows.size());
    const RowLayout layout(Row::tableInfo(), rows.front().columns(), prefix);
    for (const ResultRow& r : rows) {
        RowReader reader(Row::tableInfo(), r, layout);
        out.push_back(Row::read(reader));
    }
    return out;
}

} // namespace korvane::sql
