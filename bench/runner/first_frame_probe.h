// Shared by the two probe programs: reports "frame" on standard output and ends the process as soon
// as a window is first exposed on screen.
#pragma once

#include <QEvent>
#include <QObject>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

namespace korvane::bench {

class FirstExposeProbe : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window && window->isExposed()) {
                std::fputs("frame\n", stdout);
                std::fflush(stdout);
                std::_Exit(0);
            }
        }
        return false;
    }
};

} // namespace korvane::bench
