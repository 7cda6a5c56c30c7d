/*
 * Catches exceptions that escape event handlers, so that one failing handler does not end the
 * program. Each event given to notify goes on to deliverGuarded, which runs the base class
 * delivery in a try block. When something is caught, reportError logs it and writes a longer
 * report to the given stream, and false is returned for the event.
 */
#include "framework/ui/guarded_application.h"

#include "framework/log/logger.h"

#include <QEvent>

#include <exception>
#include <iostream>
#include <typeinfo>

#if defined(__GNUG__)
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#endif

namespace korvane::ui {

namespace {

// With the GNU ABI the mangled name is decoded, for instance St13runtime_error into
// std::runtime_error; elsewhere, or when decoding fails, the raw name is used.
QString typeName(const std::type_info* type) {
    if (!type)
        return QStringLiteral("?");
#if defined(__GNUG__)
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence free as the deleter.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status),
                                                std::free);
    if (status == 0 && name)
        return QString::fromUtf8(name.get());
#endif
    return QString::fromUtf8(type->name());
}

const std::type_info* currentExceptionType() {
#if defined(__GNUG__)
    // This finds a type only while an exception is being handled, so it has to be called from
    // within a catch block.
    return abi::__cxa_current_exception_type();
#else
    return nullptr;
#endif
}

void reportError(QObject* receiver, QEvent* event, const QString& what, const QString& type,
                 std::ostream& report) {
    // The log title takes just the first line of the message, while the whole text goes along as
    // the second argument. A blank first line is replaced by the type.
    QString summary = what.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (summary.isEmpty())
        summary = type;
    log::logger().e(QLatin1String(uncaughtErrorPrefix) + summary, what);

    const QString receiverName = receiver ? QString::fromUtf8(receiver->metaObject()->className()) +
                                                (receiver->objectName().isEmpty()
                                                     ? QString()
                                                     : QStringLiteral(" \"%1\"").arg(receiver->objectName()))
                                          : QStringLiteral("?");
    const QString text = QStringLiteral("══╡ EXCEPTION INTERCEPTÉE PAR QT ╞══\n"
                                        "Type : %1\n"
                                        "Message : %2\n"
                                        "Destinataire : %3, événement %4\n"
                                        "L'application continue.\n")
                             .arg(type, what, receiverName, QString::number(event ? int(event->type()) : -1));
    report << text.toStdString() << std::flush;
}

} // namespace

GuardedApplication::GuardedApplication(int& argc, char** argv)
    : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    return deliverGuarded(this, receiver, event, std::cerr);
}

bool deliverGuarded(QApplication* app, QObject* receiver, QEvent* event, std::ostream& report) {
    try {
        // The qualified call bypasses virtual dispatch; a plain notify would come back here
        // through GuardedApplication::notify without end.
        return app->QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        // Through a reference to a polymorphic class, typeid gives the type that was thrown, not
        // std::exception.
        reportError(receiver, event, QString::fromUtf8(error.what()), typeName(&typeid(error)), report);
    } catch (...) {
        reportError(receiver, event, QStringLiteral("exception inconnue"), typeName(currentExceptionType()),
                    report);
    }
    return false;
}

} // namespace korvane::ui
