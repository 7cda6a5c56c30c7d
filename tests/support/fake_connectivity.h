#pragma once

#include "core/network/connectivity_source.h"
#include "framework/http/this_computer.h"

#include <QCoreApplication>
#include <QUrl>

#include <coroutine>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace korvane::test {

// The platform's network interfaces as a test sets them.
//   connectivity->setOnline(false);                  // answered from now on, and reported
//   connectivity->kinds = {ConnectivityKind::none};  // answered, not reported
//   connectivity->report({ConnectivityKind::wifi});  // a change the platform reports
//   connectivity->questions, connectivity->listeners()
//   connectivity->routesAsThePlatform = true;        // a service on this computer needs no interface
// While `hold()` is on, a question is only answered after `release()`; `onCancel` runs when a
// listener goes away.
class FakeConnectivitySource final : public ConnectivitySource {
public:
    ConnectivityKinds kinds{ConnectivityKind::wifi};
    int questions = 0;
    std::function<void()> onCancel;
    bool routesAsThePlatform = false;

    bool reachedWithoutInterface(const QString& serviceUrl) const override {
        return routesAsThePlatform && http::hostOnThisComputer(QUrl(serviceUrl).host());
    }

    QCoro::Task<ConnectivityKinds> current() override {
        ++questions;
        if (held_) {
            Waiter waiter{this};
            co_await waiter;
        }
        // A copy: QCoro moves from a non-const lvalue given to co_return.
        ConnectivityKinds now = kinds;
        co_return now;
    }
    state::Stream<ConnectivityKinds> changes() override {
        return state::Stream<ConnectivityKinds>([this](auto onData, auto) {
            const int id = nextId_++;
            listeners_[id] = std::move(onData);
            return state::Subscription([this, id] {
                if (listeners_.erase(id) && onCancel)
                    onCancel();
            });
        });
    }

    void report(ConnectivityKinds now) {
        kinds = now;
        const auto listeners = listeners_;
        for (const auto& [id, listener] : listeners)
            listener(now);
    }
    void setOnline(bool online) { report({online ? ConnectivityKind::wifi : ConnectivityKind::none}); }
    int listeners() const { return int(listeners_.size()); }

    void hold() { held_ = true; }
    void release() {
        held_ = false;
        for (auto h : std::exchange(waiting_, {}))
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }
    std::size_t waiting() const { return waiting_.size(); }

private:
    struct Waiter {
        FakeConnectivitySource* source;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { source->waiting_.push_back(h); }
        void await_resume() const noexcept {}
    };
    std::map<int, state::Stream<ConnectivityKinds>::OnData> listeners_;
    int nextId_ = 1;
    bool held_ = false;
    std::vector<std::coroutine_handle<>> waiting_;
};

} // namespace korvane::test
