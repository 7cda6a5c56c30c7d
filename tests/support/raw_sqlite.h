#pragma once

#include <string>
#include <vector>

namespace korvane::test {

// Reads a database file through a read-only connection of its own, behind the store layer's back.
// The first column of each row, NULL as "NULL".
std::vector<std::string> rawColumn(const std::string& file, const std::string& sql);
// The first value of the first row, "<none>" when there is no row.
std::string rawScalar(const std::string& file, const std::string& sql);

// The queue table as files made before each queued change named its author hold it.
inline constexpr const char* kQueueWithoutAuthors =
    "CREATE TABLE \"sync_queue\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, \"entity_type\" TEXT "
    "NOT NULL, \"entity_id\" TEXT NOT NULL, \"operation\" TEXT NOT NULL, \"payload\" TEXT NULL, "
    "\"timestamp\" INTEGER NOT NULL, \"retry_count\" INTEGER NOT NULL DEFAULT 0, \"last_error\" TEXT "
    "NULL, \"status\" TEXT NOT NULL DEFAULT 'pending')";

} // namespace korvane::test
