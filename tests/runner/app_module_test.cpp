// The real application module (data/app.so): what it looks up, what it shows and which services it
// runs on when the engine hosts it.
#include "core/auth/token_storage.h"
#include "core/theme/app_theme.h"
#include "engine/app_abi.h"
#include "plugins/api/file_selector.h"
#include "plugins/api/plugin_names.h"

#include "published_services.h"
#include "runner/engine_api.h"
#include "runner/engine_window.h"
#include "runner/qt_window_system.h"
#include "runner/runner.h"
#include "runner_fakes.h"
#include "support/async_test.h"
#include "support/stand_in_server.h"

#include <QImage>
#include <QLabel>
#include <QLibrary>
#include <QWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvane::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Pair;

// Loads the built module as a shared library, resolves its entry points by the names in the ABI
// header and prepares a host around an empty view. The tests call start themselves, so that they
// can set up the services or alter the host first, and hand the pointer it returns back to stop.
class AppModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        module.setFileName(QStringLiteral(KORVANE_APP_DATA_DIR "/app.so"));
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so the tests can call
        // start and stop without checking them for null.
        ASSERT_TRUE(module.load()) << module.errorString().toStdString();
        start = reinterpret_cast<KvAppStartFunction>(module.resolve(KV_APP_START_SYMBOL));
        stop = reinterpret_cast<KvAppStopFunction>(module.resolve(KV_APP_STOP_SYMBOL));
        auto version = reinterpret_cast<KvAppAbiVersionFunction>(module.resolve(KV_APP_ABI_VERSION_SYMBOL));
        ASSERT_TRUE(start && stop && version);
        EXPECT_EQ(version(), KV_APP_ABI_VERSION);
        host = services.host(&view);
    }

    QLibrary module;
    KvAppStartFunction start = nullptr;
    KvAppStopFunction stop = nullptr;
    QWidget view;
    PublishedServices services;
    KvAppHost host{};
};

TEST_F(AppModuleTest, LooksUpExactlyTheSecureStorageConnectivityPrintingAndFileSelectorServices) {
    void* app = start(&host);
    ASSERT_NE(app, nullptr);

    // ElementsAre fixes both the number and the order of the lookups: a further service, or the
    // same four in another order, fails here.
    EXPECT_THAT(services.lookups, ElementsAre(Pair("connectivity", engine::serviceType<ConnectivitySource>),
                                              Pair("secure_storage", engine::serviceType<SecureStorage>),
                                              Pair("printing", engine::serviceType<pdf::PrintSink>),
                                              Pair("file_selector", services::FileSelector::kServiceType)));
    stop(app);
}

TEST_F(AppModuleTest, OpensOnTheSplashPageThenTheLoginPageAndLeavesTheViewWhenStopped) {
    view.resize(800, 600);
    view.show();
    // Must be set before start: the held storage keeps the session check waiting, so the splash
    // page stays up long enough to be examined.
    services.secureStorage.held = true;
    void* app = start(&host);
    ASSERT_NE(app, nullptr);

    auto* splash = view.findChild<QWidget*>(QStringLiteral("splashPage"));
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    auto* message = splash->findChild<QLabel*>(QStringLiteral("splashMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("Vérification de la session\u2026"));
    EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("korvaneApp"))->geometry(), view.rect());

    // Lets the pending reads finish. The login page follows through the event loop, hence the
    // wait.
    services.secureStorage.release();
    ASSERT_TRUE(spinUntil([&] {
        auto* login = view.findChild<QWidget*>(QStringLiteral("loginPage"));
        return login && login->isVisible();
    }));

    stop(app);
    // stop must remove the application's widget from the view before it returns; the view itself
    // belongs to the test.
    EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("korvaneApp")), nullptr);
}

TEST_F(AppModuleTest, RefusesAHostOfAnotherVersionOrWithoutView) {
    // Each refused host is a copy of the valid one with a single field changed, so nothing else
    // can explain the null result.
    KvAppHost other = host;
    other.abi_version = KV_APP_ABI_VERSION + 1;
    EXPECT_EQ(start(&other), nullptr);
    KvAppHost noView = host;
    noView.view = nullptr;
    EXPECT_EQ(start(&noView), nullptr);
    EXPECT_EQ(start(nullptr), nullptr);
}

// Sets an environment variable for the lifetime of the object.
class ScopedEnvironment {
public:
    // Reads the old value in the initialiser list, before the body overwrites it. An unset
    // variable is kept as nullopt, distinct from one set to an empty value, so the destructor
    // knows whether to restore or remove it.
    ScopedEnvironment(const char* name, const QString& value)
        : name_(name)
        , previous_(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt) {
        qputenv(name, value.toUtf8());
    }
    ~ScopedEnvironment() {
        if (previous_)
            qputenv(name_, *previous_);
        else
            qunsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* name_;
    std::optional<QByteArray> previous_;
};

// The real engine and module in the main window, the seven plug-ins replaced by fakes; three of
// them publish recording services, and the web service is the stand-in.
TEST(AppModuleInWindowTest, RunsOnThePublishedSecureStorageAndConnectivityFromTheFirstFrame) {
    StandInServer server;
    // Both the session request and the token renewal are refused, which leaves the application no
    // way to keep the session and leads it to the login page.
    server.on("GET", "/auth/me", Reply::json(401, {{"code", "UNAUTHORIZED"}, {"message", "Jeton expiré"}}));
    server.on("POST", "/auth/refresh", Reply::json(401, {{"code", "UNAUTHORIZED"}, {"message", "Refusé"}}));
    // Set before the window is opened, so that the address is in place when the application
    // starts.
    ScopedEnvironment baseUrl("KORVANE_API_BASE_URL", server.baseUrl());
    PublishedServices services;
    // The expiry lies an hour ahead, so by its own date the access token is still good and only
    // the server's answer can reject it.
    services.secureStorage.values = {
        {TokenStorage::accessTokenKey, QStringLiteral("jeton-publie")},
        {TokenStorage::refreshTokenKey, QStringLiteral("renouvellement-publie")},
        {TokenStorage::expiresAtKey,
         QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODateWithMs)},
    };
    services.secureStorage.held = true;
    services.connectivity.kinds = {ConnectivityKind::wifi};

    Journal journal;
    FakePlatform platform(journal);
    runner::QtWindowSystem windows;
    runner::EngineLibrary engine;
    const auto plugins = services.plugins();
    // Declared after the window system, platform and engine it is given, so it is destroyed first,
    // while they still exist.
    runner::EngineWindow window(windows, platform, engine, runner::EngineProject{KORVANE_APP_DATA_DIR, {}},
                                plugins);
    ASSERT_TRUE(window.openWindow(runner::kWindowTitle, runner::kWindowOrigin, runner::kWindowSize));
    // The handle is an untyped pointer; with the Qt window system used here it is a QWidget.
    auto* top = static_cast<QWidget*>(window.windowHandle());
    // The opened window stays hidden until the first frame is ready, so no blank window is shown.
    EXPECT_FALSE(top->isVisible());

    // The first frame shows the splash page while the session is read from the published storage.
    ASSERT_TRUE(spinUntil([&] { return top->isVisible(); }));
    auto* splash = top->findChild<QWidget*>(QStringLiteral("splashPage"));
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    auto* view = top->findChild<QWidget*>(QStringLiteral("engineView"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->geometry(), top->rect());
    const QColor primary = AppTheme::light().colors().primary;
    const QImage frame = top->grab().toImage();
    // Samples near two opposite corners show that the splash page's colour fills the whole window.
    EXPECT_EQ(frame.pixelColor(5, 5), primary);
    EXPECT_EQ(frame.pixelColor(frame.width() - 5, frame.height() - 5), primary);

    services.secureStorage.release();
    ASSERT_TRUE(spinUntil([&] {
        auto* login = top->findChild<QWidget*>(QStringLiteral("loginPage"));
        return login && login->isVisible();
    }));

    // The service was asked with the published token, because the published source said the
    // network is up; its refusal cleared the tokens from the published storage.
    EXPECT_THAT(services.secureStorage.reads, Contains(TokenStorage::accessTokenKey));
    EXPECT_GE(services.connectivity.asked, 1);
    const auto me = server.requestsTo("GET", "/auth/me");
    ASSERT_FALSE(me.empty());
    // The first request must already carry the token placed in the fake storage above, which shows
    // that it was read from there.
    EXPECT_EQ(me.front().header(QStringLiteral("Authorization")), QStringLiteral("Bearer jeton-publie"));
    // Nothing may remain stored, neither the two tokens nor the expiry date.
    EXPECT_TRUE(services.secureStorage.values.empty());
    EXPECT_THAT(services.secureStorage.removals, Contains(TokenStorage::accessTokenKey));
}

} // namespace
} // namespace korvane::test
