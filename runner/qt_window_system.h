#pragma once

#include "runner/window_system.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane::runner {

class QtWindowSystem;

// A top-level window of the Qt window system: hands its events to the window procedure.
class TopLevelWidget final : public QWidget {
    Q_OBJECT
public:
    TopLevelWidget(QtWindowSystem& system, WindowProcedure* procedure, const Rect& outer);

    void detachProcedure() { procedure_ = nullptr; }
    // The result of QWidget::event for the event being handled, when default processing ran.
    void setDefaultResult(bool handled);

protected:
    bool event(QEvent* event) override;

private:
    void keepOuterSize();

    QtWindowSystem& system_;
    WindowProcedure* procedure_;
    Rect outer_;
    bool outerKept_ = false;
    std::optional<bool>* defaultResult_ = nullptr;

    friend class QtWindowSystem;
};

// WindowSystem over Qt Widgets. Handles are QWidget*; rectangles are physical pixels, converted
// with each screen's device pixel ratio. A monitor is a QScreen*.
class QtWindowSystem final : public WindowSystem {
public:
    QtWindowSystem();
    ~QtWindowSystem() override;

    bool registerWindowClass(std::string_view className) override;
    void unregisterWindowClass(std::string_view className) override;
    MonitorHandle monitorNearest(Point point) override;
    WindowHandle createWindow(std::string_view className, const std::string& title, const Rect& outer,
                              WindowProcedure* procedure) override;
    void destroyWindow(WindowHandle window) override;
    bool showWindow(WindowHandle window) override;
    Rect clientRect(WindowHandle window) override;
    void setWindowRect(WindowHandle window, const Rect& outer) override;
    void setParent(WindowHandle child, WindowHandle parent) override;
    void moveWindow(WindowHandle window, const Rect& rect, bool repaint) override;
    void setFocus(WindowHandle window) override;
    MessageResult defaultProcessing(WindowHandle window, const WindowMessage& message) override;
    void requestClose(WindowHandle window) override;
    int runMessageLoop() override;
    void postQuit(int exitCode) override;

    static MessageKind kindOf(const QEvent& event);

private:
    std::set<std::string, std::less<>> classes_;
    std::vector<QPointer<TopLevelWidget>> windows_;
};

} // namespace korvane::runner
