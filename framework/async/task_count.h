#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace korvane::async {

// Counts the tasks of one kind that have started and not ended yet, so that what ends a program
// can let them finish while everything they use is still there. UI thread only.
class TaskCount {
public:
    // Counted as running until the token is dropped; a token may outlive its counter.
    std::shared_ptr<const void> started();
    std::size_t running() const { return *running_; }

private:
    std::shared_ptr<std::size_t> running_ = std::make_shared<std::size_t>(0);
};

// Every task started through fireAndForget.
TaskCount& detachedTasks();

// Turns the event loop, user input left waiting, until `idle` holds or `atMost` has passed;
// true when it held.
bool settleWithin(const std::function<bool()>& idle, std::chrono::milliseconds atMost);

} // namespace korvane::async
