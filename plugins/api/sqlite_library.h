// The SQLite engine the local database runs on (the SQLite native-library plug-in).
#pragma once

#include <QString>

namespace korvane::services {

class SqliteLibrary {
public:
    static constexpr const char* kServiceType = "korvane.services.SqliteLibrary/1";

    virtual ~SqliteLibrary() = default;

    // Such as "3.40.1".
    virtual QString version() const = 0;
};

} // namespace korvane::services
