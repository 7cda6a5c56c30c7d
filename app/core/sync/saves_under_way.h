#pragma once

#include "core/network/service_reach.h"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace korvane {

// The saves of records under way (writeRecords), each from its start until it is sent, refused or
// kept on this computer: what the window tells while the user waits (KorvaneApp). A save that has
// lasted `slowAfter` is slow, as a page's wait that lasts says so after as long.
//
//   auto ticket = savesUnderWay().begin(); // the save ends when the ticket goes
//   auto watch = saves.onChange([&] { tell(saves.count(), saves.slow()); });
class SavesUnderWay {
public:
    static constexpr std::chrono::milliseconds slowAfter{3000};

    explicit SavesUnderWay(std::shared_ptr<ReachTime> time = ReachTime::system());
    SavesUnderWay(const SavesUnderWay&) = delete;
    SavesUnderWay& operator=(const SavesUnderWay&) = delete;

    // A save begins; it ends when the returned ticket is dropped.
    [[nodiscard]] std::shared_ptr<void> begin();
    // The saves under way.
    int count() const;
    // Whether one of them has lasted slowAfter.
    bool slow() const;
    // Runs `callback` when a save begins or ends and when one turns slow, until the returned
    // registration is dropped.
    [[nodiscard]] std::shared_ptr<void> onChange(std::function<void()> callback);

    // A save's verdict (taken, or refused and put back) let changes of its records go that waited
    // behind its request: no run was there to see it, so whoever sends them (the engine) is told.
    void released();
    // Runs `callback` at each `released`, until the returned registration is dropped.
    [[nodiscard]] std::shared_ptr<void> onReleased(std::function<void()> callback);

private:
    struct Save;
    using Callbacks = std::vector<std::pair<std::weak_ptr<void>, std::function<void()>>>;
    static std::shared_ptr<void> registerIn(Callbacks& callbacks, std::function<void()> callback);
    static void callAll(Callbacks& callbacks);
    void changed();

    std::shared_ptr<ReachTime> time_;
    std::vector<std::weak_ptr<Save>> saves_;
    Callbacks callbacks_;
    Callbacks releaseCallbacks_;
};

// The program's saves under way: every write of a record the queue carries counts there.
SavesUnderWay& savesUnderWay();

} // namespace korvane
