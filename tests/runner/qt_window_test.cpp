// The main window over the real Qt window system (offscreen), with a recording engine whose view
// is a real widget.
#include "runner_fakes.h"

#include "runner/engine_window.h"
#include "runner/qt_window_system.h"
#include "runner/runner.h"

#include "support/async_test.h"

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace korvane::test {
namespace {

// Fixture whose engine makes its view on demand: the first lambda runs when the controller is
// created, the second when it is released. The QPointer turns null as soon as the widget is
// deleted by anyone, so tests can use it to ask whether the view still exists.
class QtWindowTest : public ::testing::Test {
protected:
    QtWindowTest()
        : engine(
              journal,
              [this] {
                  view = new QWidget;
                  return static_cast<WindowHandle>(view.data());
              },
              [this] {
                  // The loop level is read before the delete: it is 0 outside an event loop and at
                  // least 1 while one runs on this thread.
                  releasedAtLoopLevel = QThread::currentThread()->loopLevel();
                  delete view.data();
              }) {}

    // If the view has already gone with its window or controller, the pointer is null and the
    // delete does nothing.
    ~QtWindowTest() override { delete view.data(); }

    std::unique_ptr<runner::EngineWindow> openWindow() {
        auto window = std::make_unique<runner::EngineWindow>(windows, platform, engine,
                                                             runner::EngineProject{"data", {}}, plugins);
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(window->openWindow(runner::kWindowTitle, runner::kWindowOrigin, runner::kWindowSize));
        return window;
    }

    QWidget* topLevel(const runner::EngineWindow& window) {
        return static_cast<QWidget*>(window.windowHandle());
    }

    // Declared before the platform and the engine, which are built with a reference to it.
    Journal journal;
    FakePlatform platform{journal};
    runner::QtWindowSystem windows;
    QPointer<QWidget> view;
    // Stays -1 when the controller is never released, which fails the level check as well.
    int releasedAtLoopLevel = -1;
    FakeEngine engine;
    std::vector<runner::NativePlugin> plugins = recordingPlugins();
};

TEST_F(QtWindowTest, OpensHiddenAtItsRectangleWithTheViewFillingItAndShowsOnTheFirstFrame) {
    auto window = openWindow();
    QWidget* top = topLevel(*window);
    ASSERT_NE(top, nullptr);

    EXPECT_EQ(top->windowTitle(), "KORVANE");
    EXPECT_EQ(top->pos(), QPoint(10, 10));
    EXPECT_EQ(top->size(), QSize(1280, 720));
    EXPECT_TRUE(journal.has("createViewController 1280x720"));
    EXPECT_EQ(view->parentWidget(), top);
    EXPECT_EQ(view->geometry(), QRect(0, 0, 1280, 720));
    // Lets pending events run first, so a show that was merely queued would be caught here.
    drainEvents();
    EXPECT_FALSE(top->isVisible());

    engine.drawFrame();
    EXPECT_TRUE(top->isVisible());
    EXPECT_TRUE(view->isVisible());
}

TEST_F(QtWindowTest, ResizingKeepsTheViewFillingTheWindow) {
    auto window = openWindow();
    engine.drawFrame();
    QWidget* top = topLevel(*window);

    top->resize(900, 500);
    drainEvents();

    EXPECT_EQ(view->geometry(), QRect(0, 0, 900, 500));
}

TEST_F(QtWindowTest, CloseTheEngineHandlesKeepsTheWindowOpen) {
    // The fake engine answers Close with a result, so the window's own handling of it must not go
    // on to destroy the window.
    engine.handled = {MessageKind::Close};
    auto window = openWindow();
    engine.drawFrame();
    QWidget* top = topLevel(*window);

    // QWidget::close() returns false when the close event was ignored.
    EXPECT_FALSE(top->close());
    drainEvents();
    EXPECT_TRUE(top->isVisible());
    EXPECT_FALSE(engine.released());
}

TEST_F(QtWindowTest, SystemFontChangeMakesTheEngineReloadItsFonts) {
    auto window = openWindow();
    // sendEvent() delivers at once and does not take ownership, so the event can live on the stack
    // and the journal can be read right after.
    QEvent change(QEvent::ApplicationFontChange);
    QApplication::sendEvent(topLevel(*window), &change);

    EXPECT_EQ(journal.count("reloadFonts"), 1);
}

TEST_F(QtWindowTest, AQuitPostedBeforeTheLoopRunsStillEndsIt) {
    // QCoreApplication::exit() has no effect while no loop runs, so the window system has to
    // remember the code itself until the loop starts.
    windows.postQuit(3);
    EXPECT_EQ(windows.runMessageLoop(), 3);
}

TEST_F(QtWindowTest, ClosingTheWindowReleasesTheEngineInsideTheLoopAndEndsWithZero) {
    QTimer guard; // bounds the test should the loop never end
    guard.setSingleShot(true);
    // 99 differs from the expected 0, so a run ended by the guard fails on its exit code.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(20000);
    QTimer closer;
    // A zero interval fires on each pass of the loop. One tick finds the window hidden and draws
    // the frame that shows it; a later tick finds it visible and closes it.
    QObject::connect(&closer, &QTimer::timeout, [this, &closer] {
        if (!view)
            return;
        if (!view->window()->isVisible()) {
            engine.drawFrame();
            return;
        }
        // Stopped before the close, so no further tick runs while the window is being torn down.
        closer.stop();
        view->window()->close();
    });
    closer.start(0);

    const int exitCode = runner::runKorvane({platform, windows, engine, plugins});

    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(engine.released());
    EXPECT_GE(releasedAtLoopLevel, 1) << "the engine is released while the loop still runs";
}

} // namespace
} // namespace korvane::test
