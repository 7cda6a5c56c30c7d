// The korvane program's start-up and loop, over the recording platform, window system and engine.
#include "runner_fakes.h"

#include "runner/native_plugins.h"
#include "runner/runner.h"

#include "plugins/connectivity/connectivity_plugin.h"
#include "plugins/file_selector/file_selector_plugin.h"
#include "plugins/printing/printing_plugin.h"
#include "plugins/secure_storage/secure_storage_plugin.h"
#include "plugins/sharing/sharing_plugin.h"
#include "plugins/sqlite/sqlite_plugin.h"
#include "plugins/url_launcher/url_launcher_plugin.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvane::test {
namespace {

using ::testing::ElementsAre;

// Serves both as the expected journal order of the recording plug-ins and as the expected order of
// the program's real table.
const std::vector<std::string> kPluginOrder = {"connectivity", "file_selector", "secure_storage", "printing",
                                               "sharing",      "sqlite",        "url_launcher"};

// Joins platform, window system and engine to one journal and points the recording plug-ins at it
// too, so a single list holds the whole run.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override { setPluginJournal(&journal); }
    // The journal dies with the fixture, so the global pointer is cleared first.
    void TearDown() override { setPluginJournal(nullptr); }

    int run() { return runner::runKorvane({platform, windows, engine, plugins}); }

    // The user closes the window once the first frame has shown it.
    void closeAfterFirstFrame() {
        windows.loopBody = [this] {
            engine.drawFrame();
            // The handle is read when the loop runs, because the main window does not exist yet
            // when this function is installed.
            windows.requestClose(windows.mainWindow());
        };
    }

    // Comes first because the members below keep references to it; the engine likewise needs the
    // window system built before it.
    Journal journal;
    FakePlatform platform{journal};
    FakeWindowSystem windows{journal};
    FakeEngine engine{journal, windows};
    std::vector<runner::NativePlugin> plugins = recordingPlugins();
};

TEST_F(StartupTest, RunsEveryStepInOrderAndEndsWithZeroOnceTheWindowIsClosed) {
    closeAfterFirstFrame();

    EXPECT_EQ(run(), 0);

    // The whole journal is compared, so an extra, missing or moved call fails the test.
    std::vector<std::string> expected = {
        "attachParentConsole",
        "comInit",
        "commandLine",
        "registerClass RUNNER_WIN32_WINDOW",
        "monitorNearest 10,10",
        "dpi",
        "createWindow KORVANE 10,10 1280x720",
        "readTheme",
        "clientRect main",
        "createViewController 1280x720",
    };
    // Each plug-in gets its registrar and registers before the next one asks for its own.
    for (const std::string& name : kPluginOrder) {
        expected.push_back("registrar " + name);
        expected.push_back("register " + name);
    }
    // From "requestClose main" on, the entries nest: the engine declines Close, default processing
    // destroys the window, and the Destroy that follows releases the controller and posts the
    // quit, all inside the loop body. Watching, COM and the window class are undone only after the
    // loop has ended.
    for (const char* call : {"setParent view main",
                             "clientRect main",
                             "move view 0,0 1280x720 repaint",
                             "focus view",
                             "nextFrameCallback",
                             "forceRedraw",
                             "watchTermination",
                             "loop start",
                             "frame",
                             "show main",
                             "requestClose main",
                             "offer Close",
                             "default Close main",
                             "destroyWindow main",
                             "offer Destroy",
                             "releaseViewController",
                             "postQuit 0",
                             "loop end",
                             "unwatchTermination",
                             "comUninit",
                             "unregisterClass RUNNER_WIN32_WINDOW"})
        expected.push_back(call);
    EXPECT_EQ(journal.calls, expected);
    EXPECT_EQ(engine.project().root, "data");
}

TEST_F(StartupTest, EntryPointArgumentsAreTheArgumentsAfterTheProgramName) {
    // Five entries go in and four come out. The program name is dropped, and the last entry, which
    // is not valid UTF-8, becomes an empty string but keeps its place.
    platform.line =
        std::vector<std::string>{"/opt/korvane/korvane", "plain", "deux mots", "élève", "\xff\xfe"};
    closeAfterFirstFrame();

    EXPECT_EQ(run(), 0);
    EXPECT_THAT(engine.project().arguments, ElementsAre("plain", "deux mots", "élève", ""));
}

TEST_F(StartupTest, ACommandLineThatCannotBeReadGivesNoArgumentsAndStartsAllTheSame) {
    // Empties the optional, which is how the platform reports a command line it could not read.
    platform.line.reset();
    closeAfterFirstFrame();

    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(engine.project().arguments.empty());
    EXPECT_TRUE(journal.has("show main"));
}

TEST_F(StartupTest, DebugConsoleOpensOnlyWithoutParentConsoleAndUnderADebugger) {
    struct Case {
        bool attach, debugger, allocate, reopenOutput, reopenError;
        std::vector<std::string> consoleCalls; // the calls before "comInit"
    };
    // The flags follow the order of the struct's fields. The chain stops at an attached parent
    // console, a missing debugger or a failed allocation. In the last case neither stream reopens,
    // so standard output is duplicated onto descriptors 1 and 2 in turn.
    const std::vector<Case> cases = {
        {true, true, true, true, true, {"attachParentConsole"}},
        {false, false, true, true, true, {"attachParentConsole", "debuggerPresent"}},
        {false, true, false, true, true, {"attachParentConsole", "debuggerPresent", "allocateConsole"}},
        {false,
         true,
         true,
         true,
         true,
         {"attachParentConsole", "debuggerPresent", "allocateConsole", "reopen output", "reopen error",
          "syncStreams", "resyncStreams"}},
        {false,
         true,
         true,
         false,
         false,
         {"attachParentConsole", "debuggerPresent", "allocateConsole", "reopen output", "dup 1",
          "reopen error", "dup 2", "syncStreams", "resyncStreams"}},
    };
    // Each case builds its own journal and fakes, since entries from an earlier run would shift
    // the slice compared below.
    for (const Case& c : cases) {
        Journal j;
        FakePlatform p(j);
        FakeWindowSystem w(j);
        FakeEngine e(j, w);
        p.attachResult = c.attach;
        p.debugger = c.debugger;
        p.allocateResult = c.allocate;
        p.reopenOutputResult = c.reopenOutput;
        p.reopenErrorResult = c.reopenError;
        w.loopBody = [&] {
            e.drawFrame();
            w.requestClose(w.mainWindow());
        };
        // Despite its name the list holds the seven recording plug-ins. They write to the
        // fixture's journal and not to `j`, which does not matter here because the comparison
        // stops at "comInit", before registration.
        const auto none = recordingPlugins();
        EXPECT_EQ(runner::runKorvane({p, w, e, none}), 0);
        EXPECT_EQ(std::vector<std::string>(j.calls.begin(), j.calls.begin() + j.indexOf("comInit")),
                  c.consoleCalls);
    }
}

TEST_F(StartupTest, SevenPluginsAreRegisteredOnceInOrderBeforeTheFirstFrame) {
    closeAfterFirstFrame();
    run();

    std::vector<std::string> registered;
    for (const std::string& call : journal.calls) {
        // rfind() with position 0 tests for a prefix. "registrar sqlite" does not match it, and
        // the prefix is 9 characters long, so substr(9) leaves the bare name.
        if (call.rfind("register ", 0) == 0)
            registered.push_back(call.substr(9));
    }
    EXPECT_EQ(registered, kPluginOrder);
    // The last plug-in in the order stands for the other six. An absent entry would have index -1
    // and pass this check, but the list comparison above already fails in that case.
    EXPECT_LT(journal.indexOf("register url_launcher"), journal.indexOf("frame"));
    EXPECT_LT(journal.indexOf("register url_launcher"), journal.indexOf("setParent view main"));
}

TEST_F(StartupTest, TheProgramRegistersTheSevenRealPluginsInTheirOrder) {
    const auto table = runner::nativePlugins();
    // Fatal, because the checks below index the table up to 6.
    ASSERT_EQ(table.size(), 7u);
    std::vector<std::string> names;
    for (const runner::NativePlugin& p : table)
        names.emplace_back(p.name);
    EXPECT_EQ(names, kPluginOrder);
    // Compares addresses only; no real plug-in is registered here.
    EXPECT_EQ(table[0].registerWithRegistrar, &korvane_connectivity_plugin_register);
    EXPECT_EQ(table[1].registerWithRegistrar, &korvane_file_selector_plugin_register);
    EXPECT_EQ(table[2].registerWithRegistrar, &korvane_secure_storage_plugin_register);
    EXPECT_EQ(table[3].registerWithRegistrar, &korvane_printing_plugin_register);
    EXPECT_EQ(table[4].registerWithRegistrar, &korvane_sharing_plugin_register);
    EXPECT_EQ(table[5].registerWithRegistrar, &korvane_sqlite_plugin_register);
    EXPECT_EQ(table[6].registerWithRegistrar, &korvane_url_launcher_plugin_register);
}

TEST_F(StartupTest, WindowStaysHiddenWhenNoFrameComes) {
    windows.loopBody = [this] {
        // Checked inside the loop, because closing the window also clears the flag and a check
        // after the run would prove nothing.
        EXPECT_FALSE(windows.window(windows.mainWindow()).visible);
        windows.requestClose(windows.mainWindow());
    };

    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(journal.has("show main"));
}

TEST_F(StartupTest, ViewControllerThatCannotBeMadeEndsWithOneAndNoWindow) {
    struct Case {
        const char* what;
        bool create, hasEngine, hasView;
    };
    // Each case breaks exactly one step: creating the controller, getting its engine or getting
    // its view.
    for (const Case& c : {Case{"no controller", false, true, true}, Case{"no engine", true, false, true},
                          Case{"no view", true, true, false}}) {
        SCOPED_TRACE(c.what);
        Journal j;
        FakePlatform p(j);
        FakeWindowSystem w(j);
        FakeEngine e(j, w);
        e.createResult = c.create;
        e.hasEngine = c.hasEngine;
        e.hasView = c.hasView;
        // Redirects the plug-ins to this case's journal; otherwise the check that none registered
        // would pass without looking at the right list.
        setPluginJournal(&j);
        const auto recording = recordingPlugins();

        EXPECT_EQ(runner::runKorvane({p, w, e, recording}), 1);
        EXPECT_FALSE(j.has("show main"));
        EXPECT_FALSE(j.has("loop start"));
        EXPECT_FALSE(j.has("register connectivity"));
        EXPECT_TRUE(j.has("destroyWindow main"));
        EXPECT_FALSE(j.has("comUninit")) << "COM stays initialised on this path";
        // A controller that was created is released even though its engine or view is missing; in
        // the first case there is nothing to release.
        EXPECT_EQ(j.has("releaseViewController"), c.create);
    }
}

TEST_F(StartupTest, WindowThatCannotBeCreatedEndsWithOne) {
    // createWindow() still writes its entry but returns null, so start-up has to stop before the
    // engine is asked for a controller.
    windows.createResult = false;

    EXPECT_EQ(run(), 1);
    EXPECT_FALSE(journal.has("createViewController 1280x720"));
    EXPECT_FALSE(journal.has("loop start"));
}

TEST_F(StartupTest, EngineIsReleasedBeforeTheLoopEnds) {
    closeAfterFirstFrame();
    run();

    // Fatal, because a missing entry has index -1 and would satisfy both comparisons below.
    ASSERT_TRUE(journal.has("releaseViewController"));
    EXPECT_LT(journal.indexOf("releaseViewController"), journal.indexOf("loop end"));
    EXPECT_LT(journal.indexOf("releaseViewController"), journal.indexOf("postQuit 0"));
}

TEST_F(StartupTest, TerminationRequestClosesTheWindowAndEndsWithZero) {
    windows.loopBody = [this] {
        engine.drawFrame();
        // Calls the function that start-up handed to watchTerminationRequests(). It is set before
        // the loop starts, so calling it from the loop body is valid.
        platform.terminationRequest();
    };

    EXPECT_EQ(run(), 0);
    // The request goes through requestClose(), the same path as a close by the user, and so ends
    // with the engine released.
    EXPECT_TRUE(journal.has("requestClose main"));
    EXPECT_TRUE(engine.released());
}

} // namespace
} // namespace korvane::test
