#pragma once

#include <QApplication>

#include <iosfwd>

namespace korvane::ui {

// The log line that starts every error escaping an event handler.
inline constexpr const char* uncaughtErrorPrefix = "Erreur Qt : ";

// An application whose event delivery survives an exception thrown by an event handler: the error
// is logged at error level, its full report goes to standard error, and the event counts as not
// handled.
class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// Delivers `event` through QApplication::notify of `app`, catching what escapes a handler; the
// report goes to `report`.
bool deliverGuarded(QApplication* app, QObject* receiver, QEvent* event, std::ostream& report);

} // namespace korvane::ui
