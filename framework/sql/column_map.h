#pragma once

#include "framework/sql/sql_value.h"

#include <QString>

#include <vector>

namespace korvane::sql {

class TableInfo;

// The column of the SQLite row id slot in a column map.
inline constexpr int kRowIdColumn = -1;

struct ColumnEntry {
    int column; // index in the table's columns, or kRowIdColumn
    SqlValue value;
    bool operator==(const ColumnEntry&) const = default;
};

// The values one write puts into a table, in declaration order (the row id last), in stored form.
// Everything that reads a column map relies on that order.
using ColumnMap = std::vector<ColumnEntry>;

QString columnName(const TableInfo& table, const ColumnEntry& entry);
QString quotedColumnName(const TableInfo& table, const ColumnEntry& entry);
// Bit i set for column i, bit 63 for the row id.
quint64 presenceMask(const ColumnMap& map);

} // namespace korvane::sql
