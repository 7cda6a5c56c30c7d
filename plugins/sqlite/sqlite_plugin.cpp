/*
 * Creates the SQLite library object, logs the outcome of its initialisation and publishes it. A
 * failed initialisation is logged as a warning but does not stop the publication.
 */
#include "plugins/sqlite/sqlite_plugin.h"

#include "engine/services.h"
#include "plugins/sqlite/linked_sqlite_library.h"

#include <QLoggingCategory>

namespace {
#ifdef NDEBUG
// With NDEBUG the default threshold hides the version line, while the failure warning still shows.
Q_LOGGING_CATEGORY(sqliteLog, "korvane.plugin.sqlite", QtWarningMsg)
#else
Q_LOGGING_CATEGORY(sqliteLog, "korvane.plugin.sqlite", QtInfoMsg)
#endif
} // namespace

void korvane_sqlite_plugin_register(KvPluginRegistrar* registrar) {
    auto library = std::make_unique<korvane::plugins::LinkedSqliteLibrary>();
    if (library->initialised())
        qCInfo(sqliteLog).noquote() << "SQLite" << library->version();
    else
        qCWarning(sqliteLog).noquote() << "SQLite" << library->version() << "did not initialise";
    korvane::engine::publishService<korvane::services::SqliteLibrary>(registrar, std::move(library));
}
