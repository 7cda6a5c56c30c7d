#pragma once

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

namespace korvane {

class ServiceReach;

// Waits for `work` at most `limit`; true when it ended in time. Past the limit the work goes on
// alone, and an error it ends with then is logged as a warning instead of being lost.
QCoro::Task<bool> finishedWithin(QCoro::Task<void> work, std::chrono::milliseconds limit);

// The same, and no longer than the service answers: with `reach` given, a wait begun while the
// service leaves requests unanswered ends at once, and one under way ends as soon as a request is
// left unanswered. `limit` may be async::noTimeLimit. A bounded wait tells the reach the service's
// pace: past its limit the service is slow (ServiceReach::noteSlow), and while it is, a bounded wait
// ends at once; work that ends within its limit tells it is quick again. Whoever waits answers
// without the service when the wait ends before the work, or when the service left the work's
// request unanswered: the current work (async::currentCancellation) is told so, its answer being
// provisional; a work left going on is its late part (Cancellation::lateStarted), answered when
// the service answered its requests. An answer left without the service's is asked afresh at the
// service's return (Cancellation::askAgain at ServiceReach::onSpellEnded).
QCoro::Task<bool> finishedWithin(QCoro::Task<void> work, std::chrono::milliseconds limit,
                                 std::shared_ptr<ServiceReach> reach);

} // namespace korvane
