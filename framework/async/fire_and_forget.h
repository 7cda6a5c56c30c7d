#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

namespace korvane::async {

class Cancellation;

// Starts work nobody awaits (timer ticks, button presses). Any exception it ends with is
// caught and logged at error level with `what` as context; it never reaches the event loop.
// It counts in detachedTasks() until it ends.
void fireAndForget(QCoro::Task<> task, QString what = {});

// Same, for a coroutine factory: an exception thrown while starting it is caught too.
void fireAndForget(std::function<QCoro::Task<>()> start, QString what = {});

// The background work of one owner (a page, a widget of it): started as fireAndForget does, under
// the owner's own cancellation, which the owner's end cancels. The work then sends nothing more to
// the service (a request on the wire is aborted) and ends on what it holds, releasing it, instead
// of going on for a page that is gone. Each start runs under a cancellation of its own (see
// Cancellation::lateStarted, rereading), which the owner's cancels.
//
//   async::OwnedWork chargements_;                        // a member of the page
//   chargements_.start([this] { return charger(this); }, QStringLiteral("Chargement des notes"));
class OwnedWork {
public:
    OwnedWork();
    ~OwnedWork();
    OwnedWork(const OwnedWork&) = delete;
    OwnedWork& operator=(const OwnedWork&) = delete;

    void start(const std::function<QCoro::Task<>()>& start, QString what = {});

private:
    std::shared_ptr<Cancellation> cancellation_;
    struct Part {
        std::weak_ptr<Cancellation> work;
        std::shared_ptr<void> registration;
    };
    std::vector<Part> parts_;
};

} // namespace korvane::async
