/*
 * Maps the runner's window calls onto Qt widgets. A TopLevelWidget turns each QEvent into a
 * WindowMessage for its window procedure, which may call back into defaultProcessing() to run Qt's
 * own handling; defaultResult_ carries that outcome back to event(). Closing follows the same
 * path: an accepted Close event leads to destroyWindow(), which sends one Destroy message,
 * detaches the procedure and deletes the widget later. Rectangles are converted between physical
 * and logical pixels at this boundary.
 */
#include "runner/qt_window_system.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>

#include <cmath>
#include <utility>

namespace korvane::runner {

namespace {

// Finds the ratio of the screen holding a physical point by scaling each screen's logical
// geometry. A 1280 x 720 screen at the origin with ratio 2 covers x 0 to 2559 and y 0 to 1439. A
// point on no screen takes the primary screen's ratio, or 1.0 without one.
qreal ratioAt(const QPoint& physical) {
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        const qreal r = screen->devicePixelRatio();
        if (QRect(g.topLeft() * r, g.size() * r).contains(physical))
            return r;
    }
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->devicePixelRatio() : 1.0;
}

qreal ratioOf(const QWidget* widget) {
    return widget ? widget->devicePixelRatioF() : 1.0;
}

// Truncates towards zero: a width of 15 at ratio 2 becomes 7.
QRect logical(const Rect& r, qreal ratio) {
    return QRect(int(r.left / ratio), int(r.top / ratio), int(r.width() / ratio), int(r.height() / ratio));
}

// Rounds to nearest, and scales origin and size separately: a width of 15 at ratio 1.5 is 22.5 and
// becomes 23.
Rect physical(const QRect& r, qreal ratio) {
    return Rect::fromOriginAndSize(
        {int(std::lround(r.x() * ratio)), int(std::lround(r.y() * ratio))},
        {int(std::lround(r.width() * ratio)), int(std::lround(r.height() * ratio))});
}

QWidget* widgetOf(WindowHandle window) {
    return static_cast<QWidget*>(window);
}

} // namespace

TopLevelWidget::TopLevelWidget(QtWindowSystem& system, WindowProcedure* procedure, const Rect& outer)
    : system_(system)
    , procedure_(procedure)
    , outer_(outer) {}

void TopLevelWidget::setDefaultResult(bool handled) {
    if (defaultResult_)
        *defaultResult_ = handled;
}

bool TopLevelWidget::event(QEvent* event) {
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && isVisible())
        keepOuterSize();
    if (!procedure_)
        return QWidget::event(event);
    std::optional<bool> defaultResult;
    // Events nest, for example when a handler resizes the window, so the outer event's slot is
    // saved here and put back after the call. The slot points at a local variable and must not
    // outlive this call.
    std::optional<bool>* outer = std::exchange(defaultResult_, &defaultResult);
    WindowMessage message{QtWindowSystem::kindOf(*event), {}, event};
    procedure_->windowProcedure(this, message);
    defaultResult_ = outer;
    // A close the window handled itself keeps the window open.
    if (event->type() == QEvent::Close && !defaultResult)
        event->ignore();
    // Without default processing the procedure has dealt with the event, so Qt is told it was
    // handled.
    return defaultResult.value_or(true);
}

void TopLevelWidget::keepOuterSize() {
    // The frame's size is known only once the window manager has framed the shown window: the
    // client area is then shrunk so that the outer size stays the one asked for.
    if (outerKept_)
        return;
    // The window was created with the asked outer size as its client size. With an asked size of
    // 1280 x 720 and a frame adding 2 x 30, the client area shrinks to 1278 x 690.
    const QSize asked = logical(outer_, ratioOf(this)).size();
    if (size() != asked) {
        outerKept_ = true; // resized since: that size stands
        return;
    }
    const QSize frame = frameGeometry().size() - geometry().size();
    if (frame.width() <= 0 && frame.height() <= 0)
        return;
    // Set before resize(), which sends another Resize event through event() and back into this
    // method.
    outerKept_ = true;
    resize(asked - frame);
}

QtWindowSystem::QtWindowSystem() {
    // The loop ends when the main window asks for it, not when the last window closes.
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

QtWindowSystem::~QtWindowSystem() {
    for (const QPointer<TopLevelWidget>& w : windows_) {
        if (w) {
            // Detached first, so events sent during deletion do not reach a window procedure that
            // may already be gone.
            w->detachProcedure();
            delete w.data();
        }
    }
}

bool QtWindowSystem::registerWindowClass(std::string_view className) {
    classes_.emplace(className);
    return true;
}

void QtWindowSystem::unregisterWindowClass(std::string_view className) {
    // The set's transparent comparison lets find() take a string_view; erasing by iterator avoids
    // building a std::string.
    if (auto it = classes_.find(className); it != classes_.end())
        classes_.erase(it);
}

MonitorHandle QtWindowSystem::monitorNearest(Point point) {
    const QPoint p(point.x, point.y);
    QScreen* nearest = nullptr;
    qint64 best = -1;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        // Distance from the point to the screen's edge along one axis, 0 within its span. For a
        // screen spanning x 0 to 1279, x = 1300 gives 21; with y inside, the squared distance is
        // 441. On a tie the first screen wins.
        const qint64 dx = p.x() < g.left() ? g.left() - p.x() : (p.x() > g.right() ? p.x() - g.right() : 0);
        const qint64 dy = p.y() < g.top() ? g.top() - p.y() : (p.y() > g.bottom() ? p.y() - g.bottom() : 0);
        const qint64 distance = dx * dx + dy * dy;
        if (best < 0 || distance < best) {
            best = distance;
            nearest = screen;
        }
    }
    return nearest ? nearest : QGuiApplication::primaryScreen();
}

WindowHandle QtWindowSystem::createWindow(std::string_view className, const std::string& title,
                                          const Rect& outer, WindowProcedure* procedure) {
    if (!classes_.count(className))
        return nullptr;
    auto* widget = new TopLevelWidget(*this, procedure, outer);
    widget->setWindowTitle(QString::fromStdString(title));
    const QRect rect = logical(outer, ratioAt(QPoint(outer.left, outer.top)));
    // For a window, move() places the frame and resize() sizes the client area.
    widget->move(rect.topLeft());
    widget->resize(rect.size());
    // The QPointer turns null when the widget is deleted, so the destructor skips windows already
    // gone.
    windows_.emplace_back(widget);
    return widget;
}

void QtWindowSystem::destroyWindow(WindowHandle window) {
    auto* widget = qobject_cast<TopLevelWidget*>(widgetOf(window));
    // A null procedure means the window was already destroyed or detached, so a repeated call does
    // nothing.
    if (!widget || !widget->procedure_)
        return;
    // Taken off before the Destroy message, so a nested destroyWindow() stops at the check above
    // and the events from hide() go straight to QWidget.
    WindowProcedure* procedure = std::exchange(widget->procedure_, nullptr);
    WindowMessage message{MessageKind::Destroy, {}, nullptr};
    procedure->windowProcedure(window, message);
    widget->hide();
    // The window may be destroyed from inside one of its own events.
    widget->deleteLater();
}

bool QtWindowSystem::showWindow(WindowHandle window) {
    QWidget* widget = widgetOf(window);
    const bool wasVisible = widget->isVisible();
    widget->showNormal();
    widget->activateWindow();
    return wasVisible;
}

Rect QtWindowSystem::clientRect(WindowHandle window) {
    QWidget* widget = widgetOf(window);
    return physical(widget->rect(), ratioOf(widget));
}

void QtWindowSystem::setWindowRect(WindowHandle window, const Rect& outer) {
    QWidget* widget = widgetOf(window);
    const QRect rect = logical(outer, ratioOf(widget));
    widget->move(rect.topLeft());
    widget->resize(rect.size());
}

void QtWindowSystem::setParent(WindowHandle child, WindowHandle parent) {
    QWidget* widget = widgetOf(child);
    widget->setParent(widgetOf(parent));
    // QWidget::setParent() hides the widget, so it has to be shown again.
    widget->show();
}

void QtWindowSystem::moveWindow(WindowHandle window, const Rect& rect, bool repaint) {
    QWidget* widget = widgetOf(window);
    widget->setGeometry(logical(rect, ratioOf(widget)));
    if (repaint)
        widget->update();
}

void QtWindowSystem::setFocus(WindowHandle window) {
    widgetOf(window)->setFocus(Qt::ActiveWindowFocusReason);
}

MessageResult QtWindowSystem::defaultProcessing(WindowHandle window, const WindowMessage& message) {
    auto* widget = qobject_cast<TopLevelWidget*>(widgetOf(window));
    // The Destroy message from destroyWindow() carries no event, so there is nothing to pass on to
    // Qt.
    if (!widget || !message.nativeEvent)
        return 0;
    auto* event = static_cast<QEvent*>(message.nativeEvent);
    // The qualified call bypasses TopLevelWidget::event(), which would hand the event to the
    // procedure again without end.
    const bool handled = widget->QWidget::event(event);
    widget->setDefaultResult(handled);
    // Reached while the Close event is still being delivered; event() goes on using the widget
    // afterwards, which the deferred deletion allows.
    if (message.kind == MessageKind::Close && event->isAccepted())
        destroyWindow(window);
    return handled ? 1 : 0;
}

void QtWindowSystem::requestClose(WindowHandle window) {
    // close() sends a Close event through event(), so the window procedure can still refuse it.
    widgetOf(window)->close();
}

int QtWindowSystem::runMessageLoop() {
    return QApplication::exec();
}

void QtWindowSystem::postQuit(int exitCode) {
    // Posted, so that a quit asked before the loop runs still ends it.
    QMetaObject::invokeMethod(
        qApp, [exitCode] { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
}

// Event types not listed become Other, which Win32Window passes on to defaultProcessing().
MessageKind QtWindowSystem::kindOf(const QEvent& event) {
    switch (event.type()) {
    case QEvent::Resize:
        return MessageKind::Size;
    case QEvent::WindowActivate:
        return MessageKind::Activate;
    case QEvent::ThemeChange:
        return MessageKind::ColorizationChanged;
    case QEvent::ApplicationFontChange:
        return MessageKind::FontChange;
    case QEvent::Close:
        return MessageKind::Close;
    default:
        return MessageKind::Other;
    }
}

} // namespace korvane::runner
