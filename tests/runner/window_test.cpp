// The main window and its engine hosting, over the recording window system and engine.
#include "runner_fakes.h"

#include "runner/engine_window.h"
#include "runner/runner.h"

#include <gtest/gtest.h>

namespace korvane::test {
namespace {

using runner::EngineWindow;
using runner::Win32Window;

// Runs a real EngineWindow against fakes that all write to one Journal. Because the entries share
// a single list, a test can check the order of calls across the window system, the platform and
// the engine as well as their presence.
class WindowTest : public ::testing::Test {
protected:
    // Opens a window with the runner's own title, origin and size, and by default draws the frame
    // that makes it visible. The checks use EXPECT because a gtest ASSERT cannot be used in a
    // function that returns a value.
    std::unique_ptr<EngineWindow> openWindow(bool firstFrame = true) {
        auto window = std::make_unique<EngineWindow>(windows, platform, engine,
                                                     runner::EngineProject{"data", {}}, plugins);
        EXPECT_TRUE(window->openWindow(runner::kWindowTitle, runner::kWindowOrigin, runner::kWindowSize));
        if (firstFrame)
            engine.drawFrame();
        // Drops the entries made while opening, so that a test can compare the whole journal with
        // what its own messages caused.
        journal.calls.clear();
        return window;
    }

    // The order of these members matters: each fake is built over the journal and the engine also
    // over the window system, so those must be constructed first and destroyed last.
    Journal journal;
    FakePlatform platform{journal};
    FakeWindowSystem windows{journal};
    FakeEngine engine{journal, windows};
    std::vector<runner::NativePlugin> plugins = recordingPlugins();
};

TEST_F(WindowTest, OriginAndOuterSizeFollowTheMonitorDpiTruncated) {
    // Expected values are the 96 dpi ones times dpi / 96, cut to whole pixels. At 120 dpi the
    // origin is 10 * 120 / 96 = 12.5, giving 12 where rounding would give 13. At 100 dpi the width
    // is 1280 * 100 / 96 = 1333.3, giving 1333, and the height is exactly 750.
    struct Case {
        unsigned dpi;
        const char* window;
        const char* view;
    };
    for (const Case& c :
         {Case{96, "createWindow KORVANE 10,10 1280x720", "createViewController 1280x720"},
          Case{120, "createWindow KORVANE 12,12 1600x900", "createViewController 1600x900"},
          Case{144, "createWindow KORVANE 15,15 1920x1080", "createViewController 1920x1080"},
          Case{100, "createWindow KORVANE 10,10 1333x750", "createViewController 1333x750"}}) {
        SCOPED_TRACE(c.dpi);
        // Each case gets its own journal, since has() would otherwise also find entries left by an
        // earlier case. The window is declared after the fakes it refers to and is therefore
        // destroyed before them.
        Journal j;
        FakeWindowSystem w(j);
        FakeEngine e(j, w);
        FakePlatform p(j);
        e.dpi = c.dpi;
        EngineWindow window(w, p, e, runner::EngineProject{"data", {}}, plugins);
        ASSERT_TRUE(window.openWindow(runner::kWindowTitle, runner::kWindowOrigin, runner::kWindowSize));
        EXPECT_TRUE(j.has(c.window));
        EXPECT_TRUE(j.has(c.view));
    }
}

TEST_F(WindowTest, WindowIsShownByTheFirstFrameOnly) {
    auto window = openWindow(false);
    // Opening creates the native window but leaves it hidden; the helper was told not to draw, so
    // the first frame is still to come here.
    const WindowHandle main = windows.mainWindow();
    EXPECT_FALSE(windows.window(main).visible);

    engine.drawFrame();
    EXPECT_TRUE(windows.window(main).visible);
    EXPECT_EQ(journal.count("show main"), 1);

    engine.drawFrame(); // the callback was for one frame
    EXPECT_EQ(journal.count("show main"), 1);
    // Calling reveal() on a window already on screen reports the earlier visibility, hence true
    // here.
    EXPECT_TRUE(window->reveal()) << "reveal() says the window was visible";
}

TEST_F(WindowTest, MessageTheEngineHandlesNeverReachesTheWindow) {
    // Kinds listed here are answered by the fake engine itself with 42; default processing answers
    // 7, as the font test below shows, so the return value tells who dealt with a message.
    engine.handled = {MessageKind::Size, MessageKind::Close, MessageKind::FontChange};
    auto window = openWindow();
    const WindowHandle main = windows.mainWindow();

    windows.resizeClient(main, 800, 600);
    EXPECT_EQ(windows.deliver(main, MessageKind::Close), 42);
    EXPECT_EQ(windows.deliver(main, MessageKind::FontChange), 42);

    // The full comparison also proves what is absent: no view move after the resize, no font
    // reload, and no destruction after Close.
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"offer Size", "offer Close", "offer FontChange"}));
    EXPECT_FALSE(windows.window(main).destroyed);
}

TEST_F(WindowTest, DeclinedResizeKeepsTheViewFillingTheClientArea) {
    auto window = openWindow();
    windows.resizeClient(windows.mainWindow(), 800, 600);

    // The engine is offered the message first. Once it declines, the window asks for its client
    // rectangle and moves the view to 0,0 at that size, so the view covers the 800x600 area.
    EXPECT_EQ(journal.calls,
              (std::vector<std::string>{"offer Size", "clientRect main", "move view 0,0 800x600 repaint"}));
}

TEST_F(WindowTest, DeclinedFontChangeReloadsTheFontsOnceThenGoesOnToDefaultProcessing) {
    auto window = openWindow();
    // The 7 comes from default processing: the window reloads the fonts but does not keep the
    // message for itself.
    EXPECT_EQ(windows.deliver(windows.mainWindow(), MessageKind::FontChange), 7);

    EXPECT_EQ(journal.calls,
              (std::vector<std::string>{"offer FontChange", "reloadFonts", "default FontChange main"}));
}

TEST_F(WindowTest, ActivationFocusesTheViewAndOtherMessagesGetDefaultProcessing) {
    auto window = openWindow();
    windows.deliver(windows.mainWindow(), MessageKind::Activate);
    windows.deliver(windows.mainWindow(), MessageKind::Other);

    // Activate has no default entry because the window answers it after giving the view the focus.
    // A kind it has no case for goes on to default processing.
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"offer Activate", "focus view", "offer Other",
                                                       "default Other main"}));
}

TEST_F(WindowTest, DpiChangeMovesTheWindowToTheSuggestedRectangle) {
    auto window = openWindow();
    // The rectangle holds edges, not a size: left 20, top 20, right 1940, bottom 1100. The journal
    // records position and size, so 1940 - 20 = 1920 and 1100 - 20 = 1080.
    windows.deliver(windows.mainWindow(),
                    WindowMessage{MessageKind::DpiChanged, Rect{20, 20, 1940, 1100}, nullptr});

    EXPECT_TRUE(journal.has("setWindowRect main 20,20 1920x1080"));
}

TEST_F(WindowTest, TitleBarFollowsTheThemeValueReadAtEachColourChange) {
    platform.appsUseLightTheme = 1;
    // Built by hand because openWindow() of the fixture clears the journal, and the title bar
    // entry made during opening is checked here.
    auto window =
        std::make_unique<EngineWindow>(windows, platform, engine, runner::EngineProject{"data", {}}, plugins);
    ASSERT_TRUE(window->openWindow(runner::kWindowTitle, runner::kWindowOrigin, runner::kWindowSize));
    EXPECT_TRUE(journal.has("titleBar light"));

    journal.calls.clear();
    // Changing the value has no effect by itself; the window reads it again when the colour
    // message arrives. Here 1 gives a light title bar and 0 a dark one.
    platform.appsUseLightTheme = 0;
    windows.deliver(windows.mainWindow(), MessageKind::ColorizationChanged);
    EXPECT_EQ(journal.calls,
              (std::vector<std::string>{"offer ColorizationChanged", "readTheme", "titleBar dark"}));

    journal.calls.clear();
    platform.appsUseLightTheme.reset();
    windows.deliver(windows.mainWindow(), MessageKind::ColorizationChanged);
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"offer ColorizationChanged", "readTheme"}))
        << "an unreadable value leaves the title bar as it is";
}

TEST_F(WindowTest, ClosingEndsTheLoopOnlyWhenAskedTo) {
    for (bool quit : {false, true}) {
        SCOPED_TRACE(quit);
        Journal j;
        FakeWindowSystem w(j);
        FakeEngine e(j, w);
        FakePlatform p(j);
        EngineWindow window(w, p, e, runner::EngineProject{"data", {}}, plugins);
        ASSERT_TRUE(window.openWindow(runner::kWindowTitle, runner::kWindowOrigin, runner::kWindowSize));
        // The choice can be made after opening, as long as it is set before the window closes.
        window.setQuitWhenClosed(quit);

        // Nothing is marked as handled in this engine, so the close request goes through to
        // destruction. The native window, the controller and the handle go in both cases; only the
        // posted quit depends on the flag.
        w.requestClose(w.mainWindow());

        EXPECT_TRUE(w.window(w.mainWindow()).destroyed);
        EXPECT_TRUE(e.released());
        EXPECT_EQ(w.quitPosted(), quit);
        EXPECT_EQ(window.windowHandle(), nullptr);
    }
}

TEST_F(WindowTest, WindowClassIsUnregisteredWhenTheLastWindowObjectGoes) {
    // The count is shared by the whole process, so a window object left alive by an earlier test
    // would spoil the figures below.
    ASSERT_EQ(Win32Window::liveWindowCount(), 0);
    auto first = openWindow();
    // Never opened, yet it counts: the class registration follows the number of Win32Window
    // objects, not of native windows. The count goes 2, 1, 0 and the class is unregistered at 0
    // only.
    auto second = std::make_unique<Win32Window>(windows, platform, engine);
    EXPECT_EQ(Win32Window::liveWindowCount(), 2);

    first.reset();
    EXPECT_FALSE(journal.has("unregisterClass RUNNER_WIN32_WINDOW"));
    second.reset();
    EXPECT_EQ(journal.count("unregisterClass RUNNER_WIN32_WINDOW"), 1);
    EXPECT_EQ(Win32Window::liveWindowCount(), 0);
}

TEST_F(WindowTest, ReopeningReleasesTheEarlierWindowAndController) {
    auto window = openWindow();
    ASSERT_TRUE(window->openWindow(runner::kWindowTitle, runner::kWindowOrigin, runner::kWindowSize));

    // The journal was cleared after the first opening, so this createWindow entry belongs to the
    // second one: the old controller is released before the new window exists.
    EXPECT_LT(journal.indexOf("releaseViewController"),
              journal.indexOf("createWindow KORVANE 10,10 1280x720"));
    EXPECT_TRUE(journal.has("destroyWindow main"));
}

} // namespace
} // namespace korvane::test
