#pragma once

#include "framework/sql/sql_value.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace korvane::sql {

// The column names of one result set, shared by its rows.
class ResultColumns {
public:
    explicit ResultColumns(QStringList names);
    const QStringList& names() const { return names_; }
    // Position of a column by name, -1 when the result has none.
    int indexOf(const QString& name) const { return index_.value(name, -1); }

private:
    QStringList names_;
    QHash<QString, int> index_;
};

// One row of a result: column names to stored values.
class ResultRow {
public:
    ResultRow(std::shared_ptr<const ResultColumns> columns, std::vector<SqlValue> values);
    // Builds a row from (name, value) pairs, as a query under aliased names would give it.
    static ResultRow fromPairs(std::vector<std::pair<QString, SqlValue>> pairs);

    int size() const { return static_cast<int>(values_.size()); }
    const QString& name(int i) const { return columns_->names()[i]; }
    const SqlValue& at(int i) const { return values_[static_cast<std::size_t>(i)]; }
    // The value under a column name; NULL when the row has no such column.
    const SqlValue& value(const QString& name) const;
    bool has(const QString& name) const { return columns_->indexOf(name) >= 0; }
    const ResultColumns& columns() const { return *columns_; }

private:
    std::shared_ptr<const ResultColumns> columns_;
    std::vector<SqlValue> values_;
};

} // namespace korvane::sql
