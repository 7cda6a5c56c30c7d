#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <mutex>
#include <optional>

namespace korvane::log {

enum class Level { Debug, Info, Warning, Error };

QString levelName(Level level);

// what() of an error held as a standard exception; nothing for anything else or no error.
std::optional<QString> exceptionText(const std::exception_ptr& error);
// The text of an error held as an exception: what() of a standard exception, "Erreur inconnue"
// for anything else, empty for no error.
QString describeError(const std::exception_ptr& error);

// The one process-wide logger. Development builds print every level as a boxed entry on
// standard error; release builds print nothing. Nothing is ever written to a file.
class Logger {
public:
    using Sink = std::function<void(Level, const QString& message, const QString& error)>;

    void e(const QString& message, const QString& error = {}) { log(Level::Error, message, error); }
    void w(const QString& message, const QString& error = {}) { log(Level::Warning, message, error); }
    void i(const QString& message, const QString& error = {}) { log(Level::Info, message, error); }
    void d(const QString& message, const QString& error = {}) { log(Level::Debug, message, error); }

    void log(Level level, const QString& message, const QString& error = {});

    // Extra receiver of every entry, whatever the build (tests capture lines through it).
    // Returns the previous one.
    Sink setSink(Sink sink);

    // True when entries are printed (development builds).
    static bool prints();

private:
    std::mutex mutex_;
    Sink sink_;
};

Logger& logger();

// Captures entries for the lifetime of the object, restoring the previous sink afterwards.
class ScopedLogCapture {
public:
    struct Entry {
        Level level;
        QString message;
        QString error;
    };
    ScopedLogCapture();
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    std::vector<Entry> entries() const;
    QStringList messages() const;
    void clear();

private:
    Logger::Sink previous_;
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

} // namespace korvane::log
