// The baseline: a bare Qt Widgets window of the main window's size.
#include "first_frame_probe.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.setGeometry(10, 10, 1280, 720);
    korvane::bench::FirstExposeProbe probe;
    window.winId();
    window.windowHandle()->installEventFilter(&probe);
    window.show();
    return application.exec();
}
