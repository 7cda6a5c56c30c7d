#pragma once

#include <atomic>
#include <memory>
#include <vector>

namespace korvane::test {

// Tells whether a thread has ended. Armed from inside the thread (a job on the store's worker,
// say); the thread's own objects are destroyed as it ends, before a join of it returns.
//
//   test::ThreadEnd worker;
//   store->run([worker](sql::Connection&) { worker.arm(); });
//   store->close();
//   EXPECT_TRUE(worker.ended());
class ThreadEnd {
public:
    void arm() const {
        thread_local Watchers watchers;
        watchers.flags.push_back(ended_);
    }
    bool ended() const { return ended_->load(); }

private:
    struct Watchers {
        std::vector<std::shared_ptr<std::atomic<bool>>> flags;
        ~Watchers() {
            for (const auto& flag : flags)
                *flag = true;
        }
    };
    std::shared_ptr<std::atomic<bool>> ended_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace korvane::test
