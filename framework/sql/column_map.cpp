/*
 * Names the columns of a column map and sums up which ones it holds; the row id has no entry in
 * the table's columns, so each function handles it apart.
 */
#include "framework/sql/column_map.h"

#include "framework/sql/schema.h"

namespace korvane::sql {

QString columnName(const TableInfo& table, const ColumnEntry& entry) {
    return entry.column == kRowIdColumn ? QStringLiteral("rowid") : table.column(entry.column).sqlName();
}

QString quotedColumnName(const TableInfo& table, const ColumnEntry& entry) {
    return entry.column == kRowIdColumn ? QStringLiteral("\"rowid\"")
                                        : table.column(entry.column).quotedName();
}

// Columns 0 and 2 give 5.
quint64 presenceMask(const ColumnMap& map) {
    quint64 mask = 0;
    for (const auto& e : map)
        mask |= e.column == kRowIdColumn ? (quint64(1) << 63) : (quint64(1) << e.column);
    return mask;
}

} // namespace korvane::sql
