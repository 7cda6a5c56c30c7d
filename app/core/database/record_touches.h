#pragma once

#include <QString>

#include <cstdint>

namespace korvane {

// The local changes of records made by this process, by store, in the order made: a refresh that
// prunes asks it so that it never removes a record written after its request left. Kept in memory
// only: no refresh outlives its process. Thread-safe: the store's worker marks it.
class RecordTouches {
public:
    using Generation = std::uint64_t;

    // The last change made so far: a refresh takes it before its request leaves.
    static Generation now();
    // A local change of the record (by its key, SyncQueueDao::recordKey) in `store`: marked
    // inside the transaction that writes it, before it commits.
    static void touch(const void* store, const QString& recordKey);
    // Whether the record was changed in `store` after `since`.
    static bool touchedSince(const void* store, const QString& recordKey, Generation since);
};

} // namespace korvane
