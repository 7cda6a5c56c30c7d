/*
 * Keeps one process-wide table of callbacks per entity type and calls them with a run's settled
 * ids, grouped by type.
 */
#include "core/sync/settled_readers.h"

#include <map>

namespace korvane {

namespace {

std::map<QString, std::vector<SettledReaders::ReadAgain>>& readersByType() {
    // Built on first use, so an add during another file's static initialisation finds it ready.
    static std::map<QString, std::vector<SettledReaders::ReadAgain>> readers;
    return readers;
}

} // namespace

bool SettledReaders::add(const QString& entityType, ReadAgain readAgain) {
    readersByType()[entityType].push_back(std::move(readAgain));
    return true;
}

void SettledReaders::readAgain(state::Ref& ref, const SettledRecords& settled) {
    std::map<QString, QStringList> byType;
    for (const SettledRecord& record : settled) {
        QStringList& ids = byType[record.entityType];
        // Records (note, a), (note, b), (note, a) give note the ids [a, b].
        if (!ids.contains(record.entityId))
            ids.push_back(record.entityId);
    }
    for (const auto& [type, ids] : byType) {
        const auto found = readersByType().find(type);
        if (found == readersByType().end())
            continue;
        // A callback must not add to its own type: the vector walked here could reallocate.
        for (const ReadAgain& readers : found->second)
            readers(ref, ids);
    }
}

} // namespace korvane
