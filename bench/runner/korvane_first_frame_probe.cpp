// The korvane program with one change: it reports when its main window is first exposed, which
// happens once the engine has drawn its first frame.
#include "first_frame_probe.h"

#include "framework/async/local_time_zone.h"

#include "runner/engine_api.h"
#include "runner/native_plugins.h"
#include "runner/posix_platform.h"
#include "runner/qt_window_system.h"
#include "runner/runner.h"

#include <QApplication>
#include <QWidget>

namespace {

using namespace korvane::runner;

// Runs the normal program behind a window system that hands its calls on to the Qt one and steps
// in at a single point, when a window is about to be shown. There it attaches an event filter,
// which prints the marker and ends the process at the first expose event. main builds the
// platform, the application, the window system and the engine, then passes them to the usual entry
// point.
class ProbedWindowSystem final : public WindowSystem {
public:
    bool registerWindowClass(std::string_view n) override { return qt_.registerWindowClass(n); }
    void unregisterWindowClass(std::string_view n) override { qt_.unregisterWindowClass(n); }
    MonitorHandle monitorNearest(Point p) override { return qt_.monitorNearest(p); }
    WindowHandle createWindow(std::string_view c, const std::string& t, const Rect& r,
                              WindowProcedure* p) override {
        return qt_.createWindow(c, t, r, p);
    }
    void destroyWindow(WindowHandle w) override { qt_.destroyWindow(w); }
    bool showWindow(WindowHandle w) override {
        auto* widget = static_cast<QWidget*>(w);
        // winId() forces the native window into being; until then windowHandle() can be null. The
        // filter has to be in place before the show below, or the first expose could be missed.
        widget->winId();
        widget->windowHandle()->installEventFilter(&probe_);
        return qt_.showWindow(w);
    }
    Rect clientRect(WindowHandle w) override { return qt_.clientRect(w); }
    void setWindowRect(WindowHandle w, const Rect& r) override { qt_.setWindowRect(w, r); }
    void setParent(WindowHandle c, WindowHandle p) override { qt_.setParent(c, p); }
    void moveWindow(WindowHandle w, const Rect& r, bool repaint) override { qt_.moveWindow(w, r, repaint); }
    void setFocus(WindowHandle w) override { qt_.setFocus(w); }
    MessageResult defaultProcessing(WindowHandle w, const WindowMessage& m) override {
        return qt_.defaultProcessing(w, m);
    }
    void requestClose(WindowHandle w) override { qt_.requestClose(w); }
    int runMessageLoop() override { return qt_.runMessageLoop(); }
    void postQuit(int code) override { qt_.postQuit(code); }

private:
    QtWindowSystem qt_;
    korvane::bench::FirstExposeProbe probe_;
};

} // namespace

int main(int argc, char** argv) {
    // Done before the other objects are built, so they start with the zone already pinned.
    korvane::async::pinLocalTimeZone();
    PosixPlatform platform(argc, argv);
    QApplication application(argc, argv);
    // Declared after the QApplication, so it is destroyed before it, as Qt's widgets require.
    ProbedWindowSystem windows;
    EngineLibrary engine;
    return runKorvane({platform, windows, engine, nativePlugins()});
}
