#pragma once

#include "core/auth/session_providers.h"
#include "core/errors/failures.h"

#include <chrono>
#include <memory>

namespace korvane {

class ConnectivityService;
class SyncQueueDao;

// What an offline-first repository works with; its coroutines copy it, so a refresh left to run
// alone keeps its data sources alive after the repository has gone.
template <typename Remote, typename Local> struct OfflineFirstParts {
    std::shared_ptr<Remote> remote;
    std::shared_ptr<Local> local;
    std::shared_ptr<ConnectivityService> connectivity;
    std::shared_ptr<SyncQueueDao> queue;
    // schoolRecordsRefusal() for an account refused the school's records (a parent): every read
    // and write gives it before the store or the service is asked; null for staff.
    FailurePtr refusal;
};

// The base of an offline-first repository: its parts, and how long a list read waits for the
// service's refresh when the store already has rows (see readThroughRefresh). Without a queue,
// changes made offline are kept but not queued. `schoolRecordsReadable` is what
// schoolRecordsReadableProvider says of the signed-in account.
template <typename Remote, typename Local> class OfflineFirstRepository {
public:
    using Parts = OfflineFirstParts<Remote, Local>;
    static constexpr std::chrono::milliseconds defaultWait{5000};

    OfflineFirstRepository(std::shared_ptr<Remote> remote, std::shared_ptr<Local> local,
                           std::shared_ptr<ConnectivityService> connectivity,
                           std::shared_ptr<SyncQueueDao> queue, std::chrono::milliseconds wait = defaultWait,
                           bool schoolRecordsReadable = true)
        : parts_{std::move(remote), std::move(local), std::move(connectivity), std::move(queue),
                 schoolRecordsReadable ? nullptr : schoolRecordsRefusal()}
        , wait_(wait) {}

protected:
    Parts parts_;
    std::chrono::milliseconds wait_;
};

} // namespace korvane
