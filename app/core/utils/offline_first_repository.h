#pragma once

#include "core/auth/record_access.h"

#include <chrono>
#include <memory>

namespace korvane {

class ConnectivityService;
class RecordSettlements;
class SyncQueueDao;

// What an offline-first repository works with; its coroutines copy it, so a refresh left to run
// alone keeps its data sources alive after the repository has gone.
template <typename Remote, typename Local> struct OfflineFirstParts {
    std::shared_ptr<Remote> remote;
    std::shared_ptr<Local> local;
    std::shared_ptr<ConnectivityService> connectivity;
    std::shared_ptr<SyncQueueDao> queue;
    // What the signed-in account may read of the repository's family of records: the store's rows
    // are shown, and changes kept or queued, only once the service has granted it (see RecordAccess).
    FamilyAccess access;
    // How each type's refused changes go back to the service's records (recordSettlementsProvider);
    // none in tests that build a repository alone: its writes use their own.
    std::shared_ptr<const RecordSettlements> settlements{};
};

// The base of an offline-first repository over one family of records: its parts, and how long a
// list read waits for the service's refresh when the store already has rows (see
// readThroughRefresh). Without a queue, changes made offline are kept but not queued. Without an
// access (tests), everything is read.
template <typename Remote, typename Local, RecordFamily Family> class OfflineFirstRepository {
public:
    using Parts = OfflineFirstParts<Remote, Local>;
    static constexpr std::chrono::milliseconds defaultWait{5000};

    OfflineFirstRepository(std::shared_ptr<Remote> remote, std::shared_ptr<Local> local,
                           std::shared_ptr<ConnectivityService> connectivity,
                           std::shared_ptr<SyncQueueDao> queue, std::chrono::milliseconds wait = defaultWait,
                           std::shared_ptr<RecordAccess> access = nullptr,
                           std::shared_ptr<const RecordSettlements> settlements = nullptr)
        : parts_{std::move(remote), std::move(local), std::move(connectivity), std::move(queue),
                 FamilyAccess(std::move(access), Family), std::move(settlements)}
        , wait_(wait) {}

protected:
    Parts parts_;
    std::chrono::milliseconds wait_;
};

} // namespace korvane
