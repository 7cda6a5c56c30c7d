#pragma once

// What the data-access objects share: the time they stamp rows with, and companions turned into
// checked column maps before any statement runs.

#include "framework/async/clock.h"
#include "framework/sql/connection.h"

#include <QDateTime>

#include <vector>

namespace korvane::dao {

// "now" for updated_at and the like: the process clock, as a local date-time.
inline QDateTime maintenant() {
    return async::clock().nowLocal();
}

// The companion's column map, refused with the invalid-data error when it fails the check.
template <typename C> sql::CheckedColumns checkedMap(const C& companion, bool isInsert) {
    return sql::CheckedColumns::check(companion, isInsert);
}

// Every companion checked as an insert, in list order; the first failure stops the lot.
template <typename C> std::vector<sql::CheckedColumns> checkedInsertMaps(const std::vector<C>& companions) {
    std::vector<sql::CheckedColumns> maps;
    maps.reserve(companions.size());
    for (const C& c : companions)
        maps.push_back(checkedMap(c, true));
    return maps;
}

} // namespace korvane::dao
