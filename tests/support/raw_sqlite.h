#pragma once

#include <string>
#include <vector>

namespace korvane::test {

// Reads a database file through a read-only connection of its own, behind the store layer's back.
// The first column of each row, NULL as "NULL".
std::vector<std::string> rawColumn(const std::string& file, const std::string& sql);
// The first value of the first row, "<none>" when there is no row.
std::string rawScalar(const std::string& file, const std::string& sql);

} // namespace korvane::test
