#pragma once

#include "engine/app_abi.h"

#include <QLibrary>
#include <QString>

namespace korvane::engine {

// The compiled application logic, loaded once and never unloaded (Qt keeps global state in it).
class AppModule {
public:
    // False with a reason when the file is missing, does not load, lacks an entry point or was
    // built for another interface version.
    bool load(const QString& path, QString* error);

    KvAppStartFunction start = nullptr;
    KvAppStopFunction stop = nullptr;

private:
    QLibrary library_;
};

} // namespace korvane::engine
