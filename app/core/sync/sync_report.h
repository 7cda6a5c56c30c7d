#pragma once

#include <QtGlobal>

#include <chrono>

namespace korvane {

// The outcome of one synchronisation run.
struct SyncReport {
    qint64 pushedCount = 0;   // applied by the web service, their rows deleted
    qint64 failedCount = 0;   // marked failed in this run
    qint64 conflictCount = 0; // marked conflict in this run
    qint64 pulledCount = 0;   // records the pull's answer lists
    std::chrono::microseconds elapsed{0};

    // Every count 0 and no time: what a skipped run gives.
    static const SyncReport empty;

    bool operator==(const SyncReport&) const = default;
};

inline const SyncReport SyncReport::empty{};

} // namespace korvane
