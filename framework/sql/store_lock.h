#pragma once

#include <QLockFile>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QLocalServer;

namespace korvane::sql {

// One program at a time on a store: a lock file beside the store and, while it is held, a local
// server named after the store's path, on which a later start asks the running program to come
// forward. Two programs on one store would share one signed-in account and one queue of waiting
// changes, and send the changes twice.
class StoreLock {
public:
    enum class State {
        Held,          // this program holds it
        HeldElsewhere, // a running program holds it
        Unavailable,   // it could not be taken (see error())
    };

    // Takes the lock of `storeFile` at once, making the store's folder (0700) when missing. A lock
    // left by a process that has ended (killed, power cut) is taken over. Held: later starts' requests
    // are answered from the event loop.
    explicit StoreLock(const QString& storeFile);
    ~StoreLock();
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    State state() const { return state_; }
    // Why the lock is Unavailable, or why its server could not listen, in French.
    const QString& error() const { return error_; }
    // The process holding the lock elsewhere, 0 when unknown.
    qint64 holderProcess() const;

    // Held: runs `handler` on each later start's request, before that start is answered.
    void onComeForward(std::function<void()> handler);
    // HeldElsewhere: asks the holder to come forward; true once it has answered, within `wait`.
    bool askToComeForward(std::chrono::milliseconds wait) const;

    // The local server's name for `storeFile`: the same for every path to that file.
    static QString serverName(const QString& storeFile);

private:
    void listen();

    QString storeFile_;
    QLockFile lock_;
    State state_ = State::Unavailable;
    QString error_;
    std::function<void()> comeForward_;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace korvane::sql
