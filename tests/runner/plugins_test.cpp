// The seven native plug-ins: what each publishes, and the services behind them.
#include "engine/korvane_engine.h"
#include "plugins/connectivity/connectivity_plugin.h"
#include "plugins/connectivity/network_interface_state_source.h"
#include "plugins/file_selector/dialog_file_selector.h"
#include "plugins/file_selector/file_selector_plugin.h"
#include "plugins/printing/dialog_print_sink.h"
#include "plugins/printing/printing_plugin.h"
#include "plugins/secure_storage/keychain_secure_storage.h"
#include "plugins/secure_storage/secure_storage_plugin.h"
#include "plugins/sharing/dialog_save_copy_sink.h"
#include "plugins/sharing/sharing_plugin.h"
#include "plugins/sqlite/linked_sqlite_library.h"
#include "plugins/sqlite/sqlite_plugin.h"
#include "plugins/url_launcher/desktop_url_launcher.h"
#include "plugins/url_launcher/url_launcher_plugin.h"

#include "support/async_test.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLibrary>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>

#include <poppler-qt6.h>
#include <sqlite3.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvane::test {
namespace {

using services::InterfaceKind;
using ::testing::ElementsAre;

// Collects the Qt messages of one logging category while alive.
class MessageCapture {
public:
    explicit MessageCapture(const char* category) {
        category_ = category;
        lines_ = &lines;
        previous_ = qInstallMessageHandler(&MessageCapture::handle);
    }
    ~MessageCapture() {
        qInstallMessageHandler(previous_);
        lines_ = nullptr;
    }
    QStringList lines;

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message) {
        if (lines_ && context.category && category_ == context.category)
            lines_->append(message);
    }
    static inline std::string category_;
    static inline QStringList* lines_ = nullptr;
    QtMessageHandler previous_;
};

// Accepts (with `path` chosen) or rejects the next modal file dialog once it is up.
void answerNextFileDialog(const QString& path) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, path] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll->stop();
        poll->deleteLater();
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    poll->start(0);
}

TEST(PluginsTest, EachPluginPublishesItsServiceUnderItsName) {
    QLibrary module(QStringLiteral(KORVANE_RECORDING_APP_DIR "/app.so"));
    ASSERT_TRUE(module.load());
    using Events = std::vector<std::string>* (*)();
    std::vector<std::string>* events = reinterpret_cast<Events>(module.resolve("recording_app_events"))();
    events->clear();
    KvProject* project = kv_project_create(KORVANE_RECORDING_APP_DIR);
    KvViewController* controller = kv_view_controller_create(320, 200, project);
    kv_project_destroy(project);
    ASSERT_NE(controller, nullptr);
    KvEngine* engine = kv_view_controller_get_engine(controller);

    const std::pair<const char*, void (*)(KvPluginRegistrar*)> seven[] = {
        {"connectivity", &korvane_connectivity_plugin_register},
        {"file_selector", &korvane_file_selector_plugin_register},
        {"secure_storage", &korvane_secure_storage_plugin_register},
        {"printing", &korvane_printing_plugin_register},
        {"sharing", &korvane_sharing_plugin_register},
        {"sqlite", &korvane_sqlite_plugin_register},
        {"url_launcher", &korvane_url_launcher_plugin_register}};
    for (const auto& [name, registerPlugin] : seven)
        registerPlugin(kv_engine_get_plugin_registrar(engine, name));
    int frames = 0;
    kv_engine_set_next_frame_callback(
        engine, [](void* n) { ++*static_cast<int*>(n); }, &frames);
    kv_view_controller_force_redraw(controller);
    ASSERT_TRUE(spinUntil([&] { return frames == 1; }));

    EXPECT_THAT(std::vector<std::string>(events->begin() + 1, events->begin() + 8),
                ElementsAre("found connectivity", "found file_selector", "found secure_storage",
                            "found printing", "found sharing", "found sqlite", "found url_launcher"));
    kv_view_controller_destroy(controller);
}

TEST(ConnectivityPluginTest, ListsAreSortedWithoutRepeatsAndNoneOnlyWhenNothingIsUp) {
    using S = plugins::NetworkInterfaceStateSource;
    EXPECT_THAT(S::normalised({}), ElementsAre(InterfaceKind::None));
    EXPECT_THAT(S::normalised({InterfaceKind::None}), ElementsAre(InterfaceKind::None));
    EXPECT_THAT(S::normalised({InterfaceKind::None, InterfaceKind::Wifi}), ElementsAre(InterfaceKind::Wifi));
    EXPECT_THAT(S::normalised({InterfaceKind::Ethernet, InterfaceKind::Wifi, InterfaceKind::Ethernet}),
                ElementsAre(InterfaceKind::Wifi, InterfaceKind::Ethernet));
}

TEST(ConnectivityPluginTest, ListenersHearEachChangeOnceAndNothingWhileTheListStaysTheSame) {
    std::vector<InterfaceKind> up = {InterfaceKind::Wifi};
    int listings = 0;
    plugins::NetworkInterfaceStateSource source(
        [&] {
            ++listings;
            return up;
        },
        std::chrono::milliseconds(1));
    EXPECT_THAT(source.currentInterfaces(), ElementsAre(InterfaceKind::Wifi));

    std::vector<std::vector<InterfaceKind>> heard;
    const int id = source.subscribe([&](const std::vector<InterfaceKind>& kinds) { heard.push_back(kinds); });
    const int before = listings;
    ASSERT_TRUE(spinUntil([&] { return listings > before + 2; }));
    EXPECT_TRUE(heard.empty()) << "no event for the state at subscription, none while nothing changes";

    up = {};
    ASSERT_TRUE(spinUntil([&] { return heard.size() == 1; }));
    up = {InterfaceKind::Ethernet};
    ASSERT_TRUE(spinUntil([&] { return heard.size() == 2; }));
    EXPECT_THAT(heard, ElementsAre(ElementsAre(InterfaceKind::None), ElementsAre(InterfaceKind::Ethernet)));

    source.unsubscribe(id);
    drainEvents();
    const int after = listings;
    up = {InterfaceKind::Wifi};
    drainEvents();
    EXPECT_EQ(listings, after) << "nobody listens: no polling";
    EXPECT_EQ(heard.size(), 2u);
}

TEST(SecureStoragePluginTest, WithoutAKeychainValuesLiveInMemoryAfterOneWarning) {
    MessageCapture log("korvane.plugin.secure_storage");
    plugins::KeychainSecureStorage storage(QStringLiteral("korvane-test"), [] { return false; });

    EXPECT_EQ(run(storage.read(QStringLiteral("access_token"))), std::nullopt);
    run(storage.write(QStringLiteral("access_token"), QStringLiteral("jeton")));
    run(storage.write(QStringLiteral("refresh_token"), QStringLiteral("autre")));
    EXPECT_EQ(run(storage.read(QStringLiteral("access_token"))), QStringLiteral("jeton"));
    run(storage.remove(QStringLiteral("access_token")));
    run(storage.remove(QStringLiteral("absent")));
    EXPECT_EQ(run(storage.read(QStringLiteral("access_token"))), std::nullopt);
    EXPECT_EQ(run(storage.read(QStringLiteral("refresh_token"))), QStringLiteral("autre"));

    EXPECT_TRUE(storage.inMemory());
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_FALSE(log.lines.front().contains(QStringLiteral("jeton")));
}

TEST(PrintingPluginTest, JobIsPaintedPageByPageUnderItsName) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("job.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    std::vector<int> painted;
    services::PrintJob job{
        QStringLiteral("Recu_42"),
        QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20)), 3,
        [&](QPainter& painter, int index) {
            painted.push_back(index);
            const qreal dpi = painter.device()->logicalDpiX();
            painter.drawText(QPointF(dpi, dpi), QStringLiteral("Page %1").arg(index + 1));
        }};

    ASSERT_TRUE(plugins::DialogPrintSink::printJob(printer, job));

    EXPECT_THAT(painted, ElementsAre(0, 1, 2));
    std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(path);
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->numPages(), 3);
    EXPECT_EQ(pdf->info(QStringLiteral("Title")), QStringLiteral("Recu_42"));
    EXPECT_EQ(pdf->page(0)->pageSize(), QSize(420, 595)); // A5 in points
    EXPECT_TRUE(pdf->page(2)->text(QRectF()).contains(QStringLiteral("Page 3")));

    services::PrintJob empty{QStringLiteral("Vide"), {}, 0, {}};
    EXPECT_FALSE(plugins::DialogPrintSink::printJob(printer, empty));
}

TEST(SharingPluginTest, SavesACopyWhereTheUserChoosesOrNothingWhenCancelled) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("copie.pdf"));
    plugins::DialogSaveCopySink sink;

    answerNextFileDialog(path);
    EXPECT_EQ(sink.saveCopy("%PDF-1.4 contenu", QStringLiteral("Recu_42.pdf")),
              services::SaveCopyOutcome::Saved);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("%PDF-1.4 contenu"));

    answerNextFileDialog(QString());
    EXPECT_EQ(sink.saveCopy("autre", QStringLiteral("Recu_43.pdf")), services::SaveCopyOutcome::Cancelled);

    EXPECT_FALSE(
        plugins::DialogSaveCopySink::writeWhole(dir.filePath(QStringLiteral("absent/copie.pdf")), "x"));
}

TEST(FileSelectorPluginTest, GivesTheChosenFileOrNothingWhenCancelled) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logo.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    plugins::DialogFileSelector selector;
    const services::FileSelection selection{
        QStringLiteral("Choisir"), {QStringLiteral("Images (*.png)")}, false, dir.path()};

    answerNextFileDialog(path);
    EXPECT_THAT(selector.open(selection), ElementsAre(path));
    answerNextFileDialog(QString());
    EXPECT_TRUE(selector.open(selection).isEmpty());
}

class UrlReceiver : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void receive(const QUrl& url) { urls.append(url); }
};

TEST(UrlLauncherPluginTest, HandsValidAddressesToTheSystemHandler) {
    UrlReceiver receiver;
    QDesktopServices::setUrlHandler(QStringLiteral("korvane-test"), &receiver, "receive");
    plugins::DesktopUrlLauncher launcher;

    EXPECT_TRUE(launcher.open(QUrl(QStringLiteral("korvane-test://ecole/recu?id=42"))));
    EXPECT_FALSE(launcher.open(QUrl()));
    EXPECT_FALSE(launcher.open(QUrl(QStringLiteral("http://exa mple.com"), QUrl::StrictMode)));
    QDesktopServices::unsetUrlHandler(QStringLiteral("korvane-test"));

    ASSERT_EQ(receiver.urls.size(), 1);
    EXPECT_EQ(receiver.urls.front().toString(), QStringLiteral("korvane-test://ecole/recu?id=42"));
}

TEST(SqlitePluginTest, ReportsAndLogsTheLinkedLibraryVersion) {
    plugins::LinkedSqliteLibrary library;
    EXPECT_EQ(library.version(), QString::fromLatin1(sqlite3_libversion()));
    EXPECT_TRUE(library.initialised());

#ifndef NDEBUG
    MessageCapture log("korvane.plugin.sqlite");
    QLibrary module(QStringLiteral(KORVANE_RECORDING_APP_DIR "/app.so"));
    KvProject* project = kv_project_create(KORVANE_RECORDING_APP_DIR);
    KvViewController* controller = kv_view_controller_create(10, 10, project);
    kv_project_destroy(project);
    ASSERT_NE(controller, nullptr);
    korvane_sqlite_plugin_register(
        kv_engine_get_plugin_registrar(kv_view_controller_get_engine(controller), "sqlite"));
    kv_view_controller_destroy(controller);
    EXPECT_THAT(log.lines, ElementsAre(QStringLiteral("SQLite ") + library.version()));
#endif
}

} // namespace
} // namespace korvane::test

#include "plugins_test.moc"
