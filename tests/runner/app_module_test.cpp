// The real application module (data/app.so): what it looks up, and what it shows, when the engine
// hosts it.
#include "engine/app_abi.h"
#include "plugins/api/interface_state_source.h"
#include "plugins/api/plugin_names.h"
#include "plugins/api/print_sink.h"
#include "plugins/api/secure_storage.h"

#include "runner/engine_api.h"
#include "runner/engine_window.h"
#include "runner/qt_window_system.h"
#include "runner/runner.h"
#include "runner_fakes.h"
#include "support/async_test.h"

#include <QImage>
#include <QLabel>
#include <QLibrary>
#include <QWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvane::test {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

// Recording stand-ins for the three services the application logic is built over.
struct RecordingSecureStorage final : services::SecureStorage {
    std::vector<QString> reads;
    QCoro::Task<std::optional<QString>> read(QString key) override {
        reads.push_back(key);
        co_return std::nullopt;
    }
    QCoro::Task<> write(QString, QString) override { co_return; }
    QCoro::Task<> remove(QString) override { co_return; }
};

struct RecordingInterfaceSource final : services::InterfaceStateSource {
    int asked = 0;
    std::vector<services::InterfaceKind> currentInterfaces() override {
        ++asked;
        return {services::InterfaceKind::Ethernet};
    }
    int subscribe(Listener) override { return 1; }
    void unsubscribe(int) override {}
};

struct RecordingPrintSink final : services::PrintSink {
    bool present(const services::PrintJob&) override { return false; }
};

struct Services {
    RecordingSecureStorage secureStorage;
    RecordingInterfaceSource connectivity;
    RecordingPrintSink printSink;
    std::vector<std::pair<std::string, std::string>> lookups;
};

void* findService(void* context, const char* name, const char* typeTag) {
    auto* s = static_cast<Services*>(context);
    s->lookups.emplace_back(name, typeTag);
    const std::string n = name;
    const std::string t = typeTag;
    if (n == plugins::kSecureStoragePlugin && t == services::SecureStorage::kServiceType)
        return static_cast<services::SecureStorage*>(&s->secureStorage);
    if (n == plugins::kConnectivityPlugin && t == services::InterfaceStateSource::kServiceType)
        return static_cast<services::InterfaceStateSource*>(&s->connectivity);
    if (n == plugins::kPrintingPlugin && t == services::PrintSink::kServiceType)
        return static_cast<services::PrintSink*>(&s->printSink);
    return nullptr;
}

class AppModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        module.setFileName(QStringLiteral(KORVANE_APP_DATA_DIR "/app.so"));
        ASSERT_TRUE(module.load()) << module.errorString().toStdString();
        start = reinterpret_cast<KvAppStartFunction>(module.resolve(KV_APP_START_SYMBOL));
        stop = reinterpret_cast<KvAppStopFunction>(module.resolve(KV_APP_STOP_SYMBOL));
        auto version = reinterpret_cast<KvAppAbiVersionFunction>(module.resolve(KV_APP_ABI_VERSION_SYMBOL));
        ASSERT_TRUE(start && stop && version);
        EXPECT_EQ(version(), KV_APP_ABI_VERSION);
        host.abi_version = KV_APP_ABI_VERSION;
        host.view = &view;
        host.services = &services;
        host.find_service = &findService;
    }

    QLibrary module;
    KvAppStartFunction start = nullptr;
    KvAppStopFunction stop = nullptr;
    QWidget view;
    Services services;
    KvAppHost host{};
};

TEST_F(AppModuleTest, LooksUpExactlyTheSecureStorageConnectivityAndPrintingServices) {
    void* app = start(&host);
    ASSERT_NE(app, nullptr);

    EXPECT_THAT(services.lookups,
                ElementsAre(Pair("connectivity", services::InterfaceStateSource::kServiceType),
                            Pair("secure_storage", services::SecureStorage::kServiceType),
                            Pair("printing", services::PrintSink::kServiceType)));
    stop(app);
}

TEST_F(AppModuleTest, ShowsTheSessionCheckPageInTheViewUntilStopped) {
    view.resize(400, 300);
    void* app = start(&host);
    ASSERT_NE(app, nullptr);

    auto* label = view.findChild<QLabel*>(QStringLiteral("sessionCheckMessage"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Vérification de la session\u2026"));
    EXPECT_EQ(view.grab().toImage().pixelColor(2, 2), QColor(0x00, 0x6B, 0x3C));

    stop(app);
    EXPECT_EQ(view.findChild<QLabel*>(), nullptr);
}

TEST_F(AppModuleTest, RefusesAHostOfAnotherVersionOrWithoutView) {
    KvAppHost other = host;
    other.abi_version = KV_APP_ABI_VERSION + 1;
    EXPECT_EQ(start(&other), nullptr);
    KvAppHost noView = host;
    noView.view = nullptr;
    EXPECT_EQ(start(&noView), nullptr);
    EXPECT_EQ(start(nullptr), nullptr);
}

// The real engine and module in the main window, the seven plug-ins replaced by fakes.
TEST(AppModuleInWindowTest, OpensOnTheSessionCheckPageOnceTheFirstFrameIsDrawn) {
    Journal journal;
    FakePlatform platform(journal);
    runner::QtWindowSystem windows;
    runner::EngineLibrary engine;
    const auto plugins = recordingPlugins();
    runner::EngineWindow window(windows, platform, engine, runner::EngineProject{KORVANE_APP_DATA_DIR, {}},
                                plugins);
    ASSERT_TRUE(window.openWindow(runner::kWindowTitle, runner::kWindowOrigin, runner::kWindowSize));
    auto* top = static_cast<QWidget*>(window.windowHandle());
    EXPECT_FALSE(top->isVisible());

    ASSERT_TRUE(spinUntil([&] { return top->isVisible(); }));

    auto* label = top->findChild<QLabel*>(QStringLiteral("sessionCheckMessage"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    auto* view = top->findChild<QWidget*>(QStringLiteral("engineView"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->geometry(), top->rect());
    const QImage frame = top->grab().toImage();
    EXPECT_EQ(frame.pixelColor(5, 5), QColor(0x00, 0x6B, 0x3C));
    EXPECT_EQ(frame.pixelColor(frame.width() - 5, frame.height() - 5), QColor(0x00, 0x6B, 0x3C));
}

} // namespace
} // namespace korvane::test
