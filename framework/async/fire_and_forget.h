#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace korvane::async {

// Starts work nobody awaits (timer ticks, button presses). Any exception it ends with is
// caught and logged at error level with `what` as context; it never reaches the event loop.
// It counts in detachedTasks() until it ends.
void fireAndForget(QCoro::Task<> task, QString what = {});

// Same, for a coroutine factory: an exception thrown while starting it is caught too.
void fireAndForget(std::function<QCoro::Task<>()> start, QString what = {});

} // namespace korvane::async
