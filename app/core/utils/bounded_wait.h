#pragma once

#include <qcoro/qcorotask.h>

#include <chrono>

namespace korvane {

// Waits for `work` at most `limit`; true when it ended in time. Past the limit the work goes on
// alone, and an error it ends with then is logged as a warning instead of being lost.
QCoro::Task<bool> finishedWithin(QCoro::Task<void> work, std::chrono::milliseconds limit);

} // namespace korvane
