#pragma once

#include "framework/sql/column_map.h"
#include "framework/sql/sql_exception.h"

#include <vector>

namespace korvane::sql {

class TableInfo;

// Tests a write before any SQL runs: NULL in a NOT NULL column, a text outside its length limits
// (counted in UTF-16 code units, the minimum first) and, for an insert, every column required on
// insert that the write leaves out. Failures come in declaration order.
std::vector<IntegrityFailure> integrityFailures(const TableInfo& table, const ColumnMap& map, bool isInsert);

// Throws InvalidDataException naming every failure.
void checkIntegrity(const TableInfo& table, const ColumnMap& map, bool isInsert);

} // namespace korvane::sql
