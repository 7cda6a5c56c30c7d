#pragma once

// What the data-access objects share: the time they stamp rows with, and companions turned into
// checked column maps before any statement runs.

#include "framework/async/clock.h"
#include "framework/sql/column_map.h"
#include "framework/sql/integrity.h"

#include <QDateTime>

#include <vector>

namespace korvane::dao {

// "now" for updated_at and the like: the process clock, as a local date-time.
inline QDateTime maintenant() {
    return async::clock().nowLocal();
}

// The companion's column map, refused with the invalid-data error when it fails the check.
template <typename C> sql::ColumnMap checkedMap(const C& companion, bool isInsert) {
    sql::ColumnMap map = companion.columnMap();
    sql::checkIntegrity(C::tableInfo(), map, isInsert);
    return map;
}

// Every companion checked as an insert, in list order; the first failure stops the lot.
template <typename C> std::vector<sql::ColumnMap> checkedInsertMaps(const std::vector<C>& companions) {
    std::vector<sql::ColumnMap> maps;
    maps.reserve(companions.size());
    for (const C& c : companions)
        maps.push_back(checkedMap(c, true));
    return maps;
}

} // namespace korvane::dao
