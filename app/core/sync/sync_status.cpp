/*
 * Gives a synchronisation status its fixed lower-case name through a switch.
 */
#include "core/sync/sync_status.h"

namespace korvane {

QString syncStatusName(SyncStatus status) {
    switch (status) {
    case SyncStatus::idle:
        return QStringLiteral("idle");
    case SyncStatus::syncing:
        return QStringLiteral("syncing");
    case SyncStatus::error:
        return QStringLiteral("error");
    case SyncStatus::offline:
        return QStringLiteral("offline");
    }
    // Reached only by a value outside the enumerators, named as idle.
    return QStringLiteral("idle");
}

} // namespace korvane
