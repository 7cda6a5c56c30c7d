/*
 * Counts the saves in progress and tells listeners when that changes. Each save lives as long as
 * the ticket handed to its caller; the tracker keeps only weak pointers, so dropping the last
 * ticket ends the save and triggers the notification. A timer marks a save as slow, and `released`
 * uses the same callback mechanism with a separate list.
 */
#include "core/sync/saves_under_way.h"

#include <algorithm>

namespace korvane {

struct SavesUnderWay::Save {
    SavesUnderWay* owner = nullptr;
    // Told by its timer, never by comparing times: a timer may fire a little early.
    bool slow = false;
    std::shared_ptr<void> timer;

    ~Save() {
        // The timer goes first, then the owner is told. The weak pointers to this save have
        // already expired here, so listeners see a count without it.
        timer.reset();
        if (owner)
            owner->changed();
    }
};

SavesUnderWay::SavesUnderWay(std::shared_ptr<ReachTime> time)
    : time_(std::move(time)) {}

std::shared_ptr<void> SavesUnderWay::begin() {
    auto save = std::make_shared<Save>();
    save->owner = this;
    // Weak because the save holds the timer: a strong capture in its callback could keep the save
    // alive after its ticket is dropped.
    std::weak_ptr<Save> weak = save;
    save->timer = time_->after(slowAfter, [this, weak] {
        if (const auto lasting = weak.lock()) {
            lasting->slow = true;
            changed();
        }
    });
    saves_.push_back(save);
    changed();
    return save;
}

int SavesUnderWay::count() const {
    return int(std::count_if(saves_.begin(), saves_.end(), [](const auto& s) { return !s.expired(); }));
}

bool SavesUnderWay::slow() const {
    return std::any_of(saves_.begin(), saves_.end(), [](const std::weak_ptr<Save>& s) {
        const auto save = s.lock();
        return save && save->slow;
    });
}

std::shared_ptr<void> SavesUnderWay::registerIn(Callbacks& callbacks, std::function<void()> callback) {
    auto alive = std::make_shared<int>(0);
    callbacks.emplace_back(alive, std::move(callback));
    return alive;
}

void SavesUnderWay::callAll(Callbacks& callbacks) {
    std::erase_if(callbacks, [](const auto& c) { return c.first.expired(); });
    // A callback may register another: those of this moment only.
    const Callbacks now = callbacks;
    for (const auto& [alive, callback] : now)
        if (!alive.expired())
            callback();
}

std::shared_ptr<void> SavesUnderWay::onChange(std::function<void()> callback) {
    return registerIn(callbacks_, std::move(callback));
}

std::shared_ptr<void> SavesUnderWay::onReleased(std::function<void()> callback) {
    return registerIn(releaseCallbacks_, std::move(callback));
}

void SavesUnderWay::released() {
    callAll(releaseCallbacks_);
}

void SavesUnderWay::changed() {
    std::erase_if(saves_, [](const auto& s) { return s.expired(); });
    callAll(callbacks_);
}

SavesUnderWay& savesUnderWay() {
    static SavesUnderWay saves;
    return saves;
}

} // namespace korvane
