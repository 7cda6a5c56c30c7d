// Runs a real GuardedApplication whose event handlers throw, to show that the application logs the
// error and keeps running. Prints the log lines on standard output.
#include "framework/log/logger.h"
#include "framework/ui/guarded_application.h"

#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <iostream>
#include <stdexcept>

namespace {

class FragileWidget : public QWidget {
protected:
    void mousePressEvent(QMouseEvent*) override { throw std::logic_error("Débordement de la mise en page"); }
};

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// Whole allocation stacks: the frames past Qt's own are what the leak suppressions name.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
#endif

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    korvane::ui::GuardedApplication app(argc, argv);
    korvane::log::logger().setSink([](korvane::log::Level level, const QString& message, const QString&) {
        std::cout << korvane::log::levelName(level).toStdString() << ' ' << message.toStdString()
                  << std::endl;
    });

    FragileWidget widget;
    widget.resize(100, 100);
    widget.show();

    QTimer::singleShot(0, [] { throw std::runtime_error("Minuterie en échec\nsuite du rapport"); });
    QTimer::singleShot(0, &widget, [&widget] {
        const QPointF at(10, 10);
        QCoreApplication::postEvent(&widget,
                                    new QMouseEvent(QEvent::MouseButtonPress, at, widget.mapToGlobal(at),
                                                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    });
    QTimer::singleShot(20, [] {
        std::cout << "CONTINUED" << std::endl;
        QCoreApplication::exit(0);
    });
    return app.exec();
}
