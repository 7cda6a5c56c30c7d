#pragma once

#include "core/network/connectivity_service.h"
#include "core/utils/bounded_wait.h"
#include "framework/async/cancellation.h"
#include "framework/async/wait_at_most.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

namespace korvane {

class ServiceReach;

// What the store holds, brought up to date from the service when connected. With nothing stored
// the refresh is awaited whole; otherwise for at most `wait`, after which the stored rows are
// answered and the refresh goes on alone. With `reach` given, the store answers at once while the
// service leaves requests unanswered, as offline, and as soon as it leaves one unanswered during
// the wait (see finishedWithin); a page's second reading after such a refresh ended
// (async::currentlyRereading) reads the store alone. `readLocal()` and `refresh()` each give a new task;
// their errors reach the caller (a refresh left to run alone logs its own).
template <typename T, typename ReadLocal, typename Refresh>
QCoro::Task<std::vector<T>> readThroughRefresh(ReadLocal readLocal, const ConnectivityService& connectivity,
                                               Refresh refresh, std::chrono::milliseconds wait,
                                               std::shared_ptr<ServiceReach> reach = nullptr) {
    auto lecture = readLocal();
    std::vector<T> locales = co_await std::move(lecture);
    auto connexion = connectivity.isConnected();
    const bool enLigne = co_await std::move(connexion);
    // A second reading of what a refresh left going on brought asks nothing anew.
    if (!enLigne || async::currentlyRereading())
        co_return locales;
    auto borne = finishedWithin(refresh(), locales.empty() ? async::noTimeLimit : wait, std::move(reach));
    const bool aTemps = co_await std::move(borne);
    if (!aTemps)
        co_return locales;
    auto relecture = readLocal();
    std::vector<T> apres = co_await std::move(relecture);
    co_return apres;
}

} // namespace korvane
