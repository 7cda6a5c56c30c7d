#pragma once

#include <QString>

namespace korvane {

// What the synchronisation engine is doing, as the dashboard shows it.
enum class SyncStatus { idle, syncing, error, offline };

// "idle", "syncing", "error", "offline".
QString syncStatusName(SyncStatus status);

} // namespace korvane
