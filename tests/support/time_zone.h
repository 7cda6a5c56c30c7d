#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace korvane::test {

// Sets the process's time zone ("Africa/Niamey", "UTC-01:00") for the life of the object, then
// puts back the one it found.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz)
        : previous_(qgetenv("TZ"))
        , hadOne_(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", tz);
        tzset();
    }
    ~ScopedTimeZone() {
        if (hadOne_)
            qputenv("TZ", previous_);
        else
            qunsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    QByteArray previous_;
    bool hadOne_;
};

} // namespace korvane::test
