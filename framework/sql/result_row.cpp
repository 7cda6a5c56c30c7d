/*
 * Rows of one result share a single name index, so a lookup by name is one hash probe followed by
 * an index into the row's own values. Names and values must match in number and order, as value()
 * does not check.
 */
#include "framework/sql/result_row.h"

namespace korvane::sql {

ResultColumns::ResultColumns(QStringList names)
    : names_(std::move(names)) {
    // insert() replaces an earlier entry, so with names a, b, a the name a leads to position 2.
    for (int i = 0; i < names_.size(); ++i)
        index_.insert(names_[i], i);
}

ResultRow::ResultRow(std::shared_ptr<const ResultColumns> columns, std::vector<SqlValue> values)
    : columns_(std::move(columns))
    , values_(std::move(values)) {}

ResultRow ResultRow::fromPairs(std::vector<std::pair<QString, SqlValue>> pairs) {
    QStringList names;
    std::vector<SqlValue> values;
    for (auto& [n, v] : pairs) {
        names << n;
        values.push_back(std::move(v));
    }
    return ResultRow(std::make_shared<const ResultColumns>(std::move(names)), std::move(values));
}

const SqlValue& ResultRow::value(const QString& name) const {
    // Static because the method returns a reference, which must outlive the call.
    static const SqlValue null;
    const int i = columns_->indexOf(name);
    return i < 0 ? null : values_[static_cast<std::size_t>(i)];
}

} // namespace korvane::sql
