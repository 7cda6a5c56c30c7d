/*
 * Runs one query on a fresh connection that closes on return, so each call sees the changes
 * committed before it.
 */
#include "support/raw_sqlite.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace korvane::test {

std::vector<std::string> rawColumn(const std::string& file, const std::string& sql) {
    SQLite::Database raw(file, SQLite::OPEN_READONLY);
    SQLite::Statement st(raw, sql);
    std::vector<std::string> out;
    while (st.executeStep())
        out.push_back(st.getColumn(0).isNull() ? std::string("NULL") : st.getColumn(0).getString());
    return out;
}

std::string rawScalar(const std::string& file, const std::string& sql) {
    // A first row holding null gives "NULL", so it stays distinct from a missing row.
    auto c = rawColumn(file, sql);
    return c.empty() ? std::string("<none>") : c.front();
}

} // namespace korvane::test
