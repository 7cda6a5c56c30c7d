/*
 * Passes each log entry to an optional sink and, in builds without NDEBUG, prints it as a box
 * through a Qt logging category. All callers share one Logger, whose mutex guards only the sink.
 * ScopedLogCapture installs itself as that sink, keeps the entries under a mutex of its own and
 * puts the previous sink back when destroyed, so nested captures must end in the reverse order of
 * their creation.
 */
#include "framework/log/logger.h"

#include <QLoggingCategory>
#include <QStringList>

namespace korvane::log {

Q_LOGGING_CATEGORY(korvaneLog, "korvane")

QString levelName(Level level) {
    switch (level) {
    case Level::Debug: return QStringLiteral("DEBUG");
    case Level::Info: return QStringLiteral("INFO");
    case Level::Warning: return QStringLiteral("WARNING");
    case Level::Error: return QStringLiteral("ERROR");
    }
    return {};
}

std::optional<QString> exceptionText(const std::exception_ptr& error) {
    if (!error)
        return std::nullopt;
    // An exception_ptr gives no direct access to what it holds, so the error is thrown again and
    // sorted by the catch clauses.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return std::nullopt;
    }
}

QString describeError(const std::exception_ptr& error) {
    // Null is handled first because exceptionText gives nothing both for no error and for an
    // exception of a foreign type.
    if (!error)
        return {};
    return exceptionText(error).value_or(QStringLiteral("Erreur inconnue"));
}

bool Logger::prints() {
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}

namespace {

QString boxed(Level level, const QString& message, const QString& error) {
    static const QString rule = QString(60, QChar(0x2500));
    QStringList lines;
    lines << QStringLiteral("┌") + rule;
    lines << QStringLiteral("│ %1").arg(levelName(level));
    for (const QString& l : message.split(QLatin1Char('\n')))
        lines << QStringLiteral("│ ") + l;
    if (!error.isEmpty()) {
        lines << QStringLiteral("├") + rule;
        for (const QString& l : error.split(QLatin1Char('\n')))
            lines << QStringLiteral("│ ") + l;
    }
    lines << QStringLiteral("└") + rule;
    return lines.join(QLatin1Char('\n'));
}

} // namespace

void Logger::log(Level level, const QString& message, const QString& error) {
    // The sink is copied under the lock and called after its release, so a sink that calls setSink
    // does not deadlock on the mutex.
    Sink sink;
    {
        std::lock_guard lock(mutex_);
        sink = sink_;
    }
    if (sink)
        sink(level, message, error);
    if (!prints())
        return;
    const QByteArray text = boxed(level, message, error).toUtf8();
    switch (level) {
    case Level::Debug: qCDebug(korvaneLog).noquote() << text.constData(); break;
    case Level::Info: qCInfo(korvaneLog).noquote() << text.constData(); break;
    case Level::Warning: qCWarning(korvaneLog).noquote() << text.constData(); break;
    case Level::Error: qCCritical(korvaneLog).noquote() << text.constData(); break;
    }
}

Logger::Sink Logger::setSink(Sink sink) {
    std::lock_guard lock(mutex_);
    // After the swap the parameter holds the former sink, which is handed back; an empty function
    // removes the sink.
    std::swap(sink, sink_);
    return sink;
}

Logger& logger() {
    static Logger instance;
    return instance;
}

ScopedLogCapture::ScopedLogCapture() {
    // The lambda keeps `this`, which stays valid because the class cannot be copied and its
    // destructor replaces the sink.
    previous_ = logger().setSink([this](Level level, const QString& message, const QString& error) {
        std::lock_guard lock(mutex_);
        entries_.push_back({level, message, error});
    });
}

ScopedLogCapture::~ScopedLogCapture() { logger().setSink(std::move(previous_)); }

std::vector<ScopedLogCapture::Entry> ScopedLogCapture::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

QStringList ScopedLogCapture::messages() const {
    std::lock_guard lock(mutex_);
    QStringList out;
    for (const auto& e : entries_)
        out << e.message;
    return out;
}

void ScopedLogCapture::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

} // namespace korvane::log
