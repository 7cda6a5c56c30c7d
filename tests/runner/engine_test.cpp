// The engine library, through its C interface, hosting a recording stand-in for the application.
#include "engine/korvane_engine.h"
#include "plugins/api/connectivity_source.h"
#include "plugins/api/file_selector.h"
#include "plugins/api/plugin_names.h"
#include "plugins/api/print_sink.h"
#include "plugins/api/save_copy_sink.h"
#include "plugins/api/secure_storage.h"
#include "plugins/api/sqlite_library.h"
#include "plugins/api/url_launcher.h"

#include "support/async_test.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLibrary>
#include <QTemporaryDir>
#include <QWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvane::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Dummy names in the order releaseDummy ran. It has to be a global, as the release callback
// receives nothing but the service pointer; SetUp empties it for each test.
std::vector<std::string> released;
// Points into the recording module while a test of the fixture runs and is null otherwise, which
// turns off the order check in releaseDummy.
std::vector<std::string>* appEvents = nullptr;
bool releasedBeforeStop = false;

struct Dummy {
    std::string name;
};

// Notes a release that comes while the last recorded event is something other than "stop". With no
// events yet, as when a second service is refused before the application starts, nothing is
// flagged. The name is copied into the list before the delete, because it lives in the dummy.
void releaseDummy(void* service) {
    auto* dummy = static_cast<Dummy*>(service);
    if (appEvents && !appEvents->empty() && appEvents->back() != "stop")
        releasedBeforeStop = true;
    released.push_back(dummy->name);
    delete dummy;
}

// The dummy belongs to the engine from this call on, even when the result is false: a refused
// service also comes back through releaseDummy, so callers must not delete anything. The tag only
// labels the dummy, which implements none of the interfaces and must not be used through them.
bool publishDummy(KvEngine* engine, const char* name, const char* typeTag) {
    return kv_plugin_registrar_publish_service(kv_engine_get_plugin_registrar(engine, name), typeTag,
                                               new Dummy{name}, &releaseDummy);
}

// The order counts: the release test expects exactly the reverse of it, from url_launcher back to
// connectivity.
void publishSeven(KvEngine* engine) {
    publishDummy(engine, plugins::kConnectivityPlugin, engine::serviceType<ConnectivitySource>);
    publishDummy(engine, plugins::kFileSelectorPlugin, services::FileSelector::kServiceType);
    publishDummy(engine, plugins::kSecureStoragePlugin, engine::serviceType<SecureStorage>);
    publishDummy(engine, plugins::kPrintingPlugin, engine::serviceType<pdf::PrintSink>);
    publishDummy(engine, plugins::kSharingPlugin, services::SaveCopySink::kServiceType);
    publishDummy(engine, plugins::kSqlitePlugin, services::SqliteLibrary::kServiceType);
    publishDummy(engine, plugins::kUrlLauncherPlugin, services::UrlLauncher::kServiceType);
}

// The project is needed only to create the controller and is destroyed at once, whether or not
// creation succeeded. The result may be null, so callers check it, and a controller they get is
// theirs to destroy.
KvViewController* makeController(const QString& root, std::vector<const char*> arguments = {}) {
    KvProject* project = kv_project_create(root.toUtf8().constData());
    kv_project_set_entrypoint_arguments(project, int(arguments.size()), arguments.data());
    KvViewController* controller = kv_view_controller_create(640, 480, project);
    kv_project_destroy(project);
    return controller;
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        released.clear();
        // Loading the module here reaches the instance the engine uses, so both see one event
        // list. QLibrary does not unload when it goes out of scope, so the list pointer stays good
        // after SetUp and after the controller is destroyed.
        QLibrary module(QStringLiteral(KORVANE_RECORDING_APP_DIR "/app.so"));
        ASSERT_TRUE(module.load()) << module.errorString().toStdString();
        using Events = std::vector<std::string>* (*)();
        events = reinterpret_cast<Events>(module.resolve("recording_app_events"))();
        // The list outlives a single test, so the events of the previous one have to go first.
        events->clear();
        appEvents = events;
        releasedBeforeStop = false;
    }

    void TearDown() override { appEvents = nullptr; }

    // Has the shape of the engine's C callback: the pointer given at registration comes back as
    // the argument, here the address of an int.
    static void countFrame(void* counter) { ++*static_cast<int*>(counter); }

    std::vector<std::string>* events = nullptr;
};

TEST_F(EngineTest, MissingOrBrokenApplicationLogicFailsWithTheFixedLine) {
    QTemporaryDir empty;
    QTemporaryDir broken;
    QFile junk(broken.filePath("app.so"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a module");
    // Closing writes the buffered bytes to disk before the engine tries to load the file.
    junk.close();

    // The first root has no app.so at all, the second one has a file of that name which is not a
    // loadable library; both must end in a null controller and the same line.
    for (const QString& root : {empty.path(), broken.path()}) {
        testing::internal::CaptureStderr();
        KvViewController* controller = makeController(root);
        const std::string error = testing::internal::GetCapturedStderr();
        EXPECT_EQ(controller, nullptr);
        EXPECT_THAT(error, HasSubstr("Failed to create view controller.\n"));
    }
}

TEST_F(EngineTest, RelativeRootIsTakenFromTheExecutableFolderNotTheWorkingOne) {
    // The working folder belongs to the whole process, so it is put back before the expectations,
    // whatever their outcome.
    const QString working = QDir::currentPath();
    // The working folder holds data/app.so; the test program's folder does not.
    ASSERT_TRUE(QDir::setCurrent(QStringLiteral(KORVANE_RUNNER_DIR)));
    ASSERT_TRUE(QFile::exists(QStringLiteral("data/app.so")));
    testing::internal::CaptureStderr();
    KvViewController* controller = makeController(QStringLiteral("data"));
    // Ends the capture begun above; the text is dropped, as only the null controller matters here.
    testing::internal::GetCapturedStderr();
    QDir::setCurrent(working);

    EXPECT_EQ(controller, nullptr);
    kv_view_controller_destroy(controller);
}

TEST_F(EngineTest,
       ApplicationStartsAfterRegistrationFindsServicesByNameAndInterfaceAndStopsBeforeTheirRelease) {
    KvViewController* controller =
        makeController(QStringLiteral(KORVANE_RECORDING_APP_DIR), {"un", "deux mots"});
    ASSERT_NE(controller, nullptr);
    KvEngine* engine = kv_view_controller_get_engine(controller);
    // No event loop has run since the controller was created, so the services are in place before
    // the application looks for them.
    publishSeven(engine);
    EXPECT_TRUE(events->empty()) << "the application logic starts from the event loop, after registration";

    int frames = 0;
    // Set before the redraw, so that the frame it asks for is the one counted. The application's
    // start happens inside the spin below, and the frame marks that it is done.
    kv_engine_set_next_frame_callback(engine, &countFrame, &frames);
    kv_view_controller_force_redraw(controller);
    ASSERT_TRUE(spinUntil([&] { return frames == 1; }));

    EXPECT_THAT(*events,
                ElementsAre("start", "arg un", "arg deux mots", "found connectivity", "found file_selector",
                            "found secure_storage", "found printing", "found sharing", "found sqlite",
                            "found url_launcher", "wrong interface refused"));
    auto* view = static_cast<QWidget*>(kv_view_get_native_window(kv_view_controller_get_view(controller)));
    ASSERT_NE(view, nullptr);
    EXPECT_NE(view->findChild<QLabel*>(), nullptr);

    kv_view_controller_destroy(controller);
    EXPECT_EQ(events->back(), "stop");
    EXPECT_FALSE(releasedBeforeStop);
    // Last published, first released. All seven names appear only because the controller's
    // destruction released them.
    EXPECT_THAT(released, ElementsAre("url_launcher", "sqlite", "sharing", "printing", "secure_storage",
                                      "file_selector", "connectivity"));
}

TEST_F(EngineTest, APluginPublishesOneServiceOnly) {
    KvViewController* controller = makeController(QStringLiteral(KORVANE_RECORDING_APP_DIR));
    ASSERT_NE(controller, nullptr);
    KvEngine* engine = kv_view_controller_get_engine(controller);
    KvPluginRegistrar* registrar = kv_engine_get_plugin_registrar(engine, "sqlite");

    // Asking again for the same name must give the same registrar; otherwise the one-service limit
    // could be passed by fetching a new one.
    EXPECT_EQ(registrar, kv_engine_get_plugin_registrar(engine, "sqlite"));
    EXPECT_STREQ(kv_plugin_registrar_get_plugin_name(registrar), "sqlite");
    EXPECT_TRUE(publishDummy(engine, "sqlite", services::SqliteLibrary::kServiceType));
    EXPECT_FALSE(publishDummy(engine, "sqlite", services::SqliteLibrary::kServiceType));
    EXPECT_THAT(released, ElementsAre("sqlite")) << "the refused one is released at once";

    kv_view_controller_destroy(controller);
    // The first entry is the refused dummy, the second the accepted one, which lived until the
    // controller went.
    EXPECT_THAT(released, ElementsAre("sqlite", "sqlite"));
}

TEST_F(EngineTest, NextFrameCallbackRunsOnceForAFrameDrawnWhileTheViewIsHidden) {
    KvViewController* controller = makeController(QStringLiteral(KORVANE_RECORDING_APP_DIR));
    ASSERT_NE(controller, nullptr);
    KvEngine* engine = kv_view_controller_get_engine(controller);
    auto* view = static_cast<QWidget*>(kv_view_get_native_window(kv_view_controller_get_view(controller)));
    EXPECT_FALSE(view->isVisible());

    int frames = 0;
    kv_engine_set_next_frame_callback(engine, &countFrame, &frames);
    kv_view_controller_force_redraw(controller);
    ASSERT_TRUE(spinUntil([&] { return frames == 1; }));
    // The callback was used up by the first frame. The second redraw and the font reload give it
    // further chances to run, and draining the events lets them take effect before the count is
    // checked.
    kv_view_controller_force_redraw(controller);
    kv_engine_reload_system_fonts(engine);
    drainEvents();
    EXPECT_EQ(frames, 1);

    kv_view_controller_destroy(controller);
}

TEST_F(EngineTest, UnscaledMonitorIs96Dpi) {
    EXPECT_EQ(kv_get_dpi_for_monitor(nullptr), 96u);
}

} // namespace
} // namespace korvane::test
