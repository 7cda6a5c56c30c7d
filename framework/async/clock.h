#pragma once

#include <QDateTime>

namespace korvane::async {

// Where "now" comes from. Production uses the system clock; tests install a fixed one.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime nowUtc() const = 0;
    QDateTime nowLocal() const { return nowUtc().toLocalTime(); }
    qint64 epochMilliseconds() const { return nowUtc().toMSecsSinceEpoch(); }
    virtual qint64 epochMicroseconds() const { return nowUtc().toMSecsSinceEpoch() * 1000; }
};

class SystemClock final : public Clock {
public:
    QDateTime nowUtc() const override;
    qint64 epochMicroseconds() const override;
};

// A clock that only moves when told to.
class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime utc) : now_(utc.toUTC()) {}
    QDateTime nowUtc() const override { return now_; }
    qint64 epochMicroseconds() const override { return now_.toMSecsSinceEpoch() * 1000 + extraMicros_; }
    void set(QDateTime utc) {
        now_ = utc.toUTC();
        extraMicros_ = 0;
    }
    void advanceMs(qint64 ms) { now_ = now_.addMSecs(ms); }
    void advanceMicros(qint64 us);

private:
    QDateTime now_;
    qint64 extraMicros_ = 0;
};

// The process-wide clock used where no clock is passed explicitly.
Clock& clock();
// Installs another process-wide clock (nullptr restores the system clock).
void setClock(Clock* clock);

// Installs a clock for the lifetime of the object.
class ScopedClock {
public:
    explicit ScopedClock(Clock& c) : previous_(&clock()) { setClock(&c); }
    ~ScopedClock() { setClock(previous_); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* previous_;
};

} // namespace korvane::async
