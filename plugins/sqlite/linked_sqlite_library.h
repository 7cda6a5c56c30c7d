#pragma once

#include "plugins/api/sqlite_library.h"

namespace korvane::plugins {

// The SQLite library this program is linked with.
class LinkedSqliteLibrary final : public services::SqliteLibrary {
public:
    LinkedSqliteLibrary();

    QString version() const override { return version_; }
    bool initialised() const { return initialised_; }

private:
    QString version_;
    bool initialised_ = false;
};

} // namespace korvane::plugins
