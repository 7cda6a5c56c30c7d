/*
 * Records the linked SQLite's version text and whether its global initialisation succeeded, both
 * once at construction.
 */
#include "plugins/sqlite/linked_sqlite_library.h"

#include <sqlite3.h>

namespace korvane::plugins {

LinkedSqliteLibrary::LinkedSqliteLibrary()
    : version_(QString::fromLatin1(sqlite3_libversion()))
    , initialised_(sqlite3_initialize() == SQLITE_OK) {}

} // namespace korvane::plugins
