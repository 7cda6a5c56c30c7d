#pragma once

#include "framework/sql/store_lock.h"

#include <QString>

#include <chrono>
#include <memory>

namespace korvane::ui {

// How long a second start waits for the running program to come forward.
inline constexpr std::chrono::milliseconds comeForwardWait{5000};

// Brings the program's windows forward: each shown one out of the task bar and raised, an open
// modal dialog last so that it stays in front.
void bringWindowsForward();

// Makes this the one program on `storeFile`, before the store is opened; `programName` names it
// on the terminal. Null when another program runs there: it was asked to bring its windows
// forward, the terminal was told in French, and the caller ends. Otherwise the lock, whose later
// starts bring this program's windows forward: held, or, when it could not be taken, not held
// and the program runs without it after a line on the terminal.
std::unique_ptr<sql::StoreLock> claimStore(const QString& storeFile, const QString& programName);

} // namespace korvane::ui
