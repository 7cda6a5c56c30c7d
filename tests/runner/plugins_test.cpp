// The seven native plug-ins: what each publishes, and the services behind them.
#include "engine/korvane_engine.h"
#include "framework/pdf/dialog_print_sink.h"
#include "framework/pdf/pdf.h"
#include "plugins/api/connectivity_source.h"
#include "plugins/api/print_sink.h"
#include "plugins/api/secure_storage.h"
#include "plugins/connectivity/connectivity_plugin.h"
#include "plugins/connectivity/platform_connectivity_source.h"
#include "plugins/file_selector/dialog_file_selector.h"
#include "plugins/file_selector/file_selector_plugin.h"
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
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvane::test {
namespace {

using ::testing::ElementsAre;

// Collects the Qt messages of one logging category while alive.
class MessageCapture {
public:
    // The members are filled before the handler is installed, so the first message already finds
    // them. Because they are static, two captures must not be alive at the same time.
    explicit MessageCapture(const char* category) {
        category_ = category;
        lines_ = &lines;
        previous_ = qInstallMessageHandler(&MessageCapture::handle);
    }
    // Undoes the constructor in reverse: the earlier handler is back before the list pointer is
    // cleared.
    ~MessageCapture() {
        qInstallMessageHandler(previous_);
        lines_ = nullptr;
    }
    QStringList lines;

private:
    // Qt takes a plain function here, without a context pointer, hence the static members.
    // Messages of other categories are dropped while the capture lives; they are not passed on to
    // the previous handler.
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
    // To be called before the code that opens the dialog, since that code blocks in the dialog's
    // own event loop. The timer fires inside that loop, finds the dialog there and answers it,
    // then deletes itself, so each call answers one dialog.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, path] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before the answer, so that events handled while the dialog closes cannot trigger
        // a second one.
        poll->stop();
        poll->deleteLater();
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(path);
        // QFileDialog declares accept() protected, so it is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    // A zero interval polls on every pass of the event loop until a file dialog is the active
    // modal widget.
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
    // All registrations come before the loop is spun, because the application looks its services
    // up when it starts.
    for (const auto& [name, registerPlugin] : seven)
        registerPlugin(kv_engine_get_plugin_registrar(engine, name));
    int frames = 0;
    kv_engine_set_next_frame_callback(
        engine, [](void* n) { ++*static_cast<int*>(n); }, &frames);
    kv_view_controller_force_redraw(controller);
    ASSERT_TRUE(spinUntil([&] { return frames == 1; }));

    // Entry 0 is "start". With no arguments given, the seven look-ups follow as entries 1 to 7,
    // and the end iterator at 8 is exclusive. A wrong name or interface tag in a plug-in would
    // change its entry.
    EXPECT_THAT(std::vector<std::string>(events->begin() + 1, events->begin() + 8),
                ElementsAre("found connectivity", "found file_selector", "found secure_storage",
                            "found printing", "found sharing", "found sqlite", "found url_launcher"));
    kv_view_controller_destroy(controller);
}

// The connectivity, secure-storage and printing plug-ins registered with an engine hosting the
// recording stand-in, which hands back what they published.
class ApplicationServicePluginsTest : public ::testing::Test {
protected:
    // Leaves the engine with the application started, so that published() can be used from the
    // first line of a test. The order is fixed: load the module and find its look-up function,
    // create the controller, register the plug-ins, then wait for a frame.
    void SetUp() override {
        module.setFileName(QStringLiteral(KORVANE_RECORDING_APP_DIR "/app.so"));
        ASSERT_TRUE(module.load());
        find = reinterpret_cast<Find>(module.resolve("recording_app_find_service"));
        ASSERT_TRUE(find);
        KvProject* project = kv_project_create(KORVANE_RECORDING_APP_DIR);
        controller = kv_view_controller_create(320, 200, project);
        kv_project_destroy(project);
        ASSERT_NE(controller, nullptr);
        KvEngine* engine = kv_view_controller_get_engine(controller);
        korvane_connectivity_plugin_register(kv_engine_get_plugin_registrar(engine, "connectivity"));
        korvane_secure_storage_plugin_register(kv_engine_get_plugin_registrar(engine, "secure_storage"));
        korvane_printing_plugin_register(kv_engine_get_plugin_registrar(engine, "printing"));
        int frames = 0;
        kv_engine_set_next_frame_callback(
            engine, [](void* n) { ++*static_cast<int*>(n); }, &frames);
        kv_view_controller_force_redraw(controller);
        // The callback holds the address of the local counter, so SetUp waits for the frame before
        // that variable goes.
        ASSERT_TRUE(spinUntil([&] { return frames == 1; }));
    }
    // Services obtained through published() belong to the engine and must not be used after this.
    void TearDown() override { kv_view_controller_destroy(controller); }

    // The cast from void* holds because the tag passed to the look-up is made from the same type:
    // a service is published as a pointer to that interface, so it must be read back as that one
    // and not as its concrete class.
    template <class Service> Service* published(const char* name) {
        return static_cast<Service*>(find(name, engine::serviceType<Service>));
    }

    using Find = void* (*)(const char*, const char*);
    QLibrary module;
    Find find = nullptr;
    KvViewController* controller = nullptr;
};

TEST_F(ApplicationServicePluginsTest, PublishTheApplicationsOwnClasses) {
    // The look-up yields only an interface pointer; the dynamic casts show which class stands
    // behind it.
    EXPECT_NE(dynamic_cast<PlatformConnectivitySource*>(published<ConnectivitySource>("connectivity")),
              nullptr);
    // The keychain, with memory for the run when the system has none.
    EXPECT_NE(dynamic_cast<FallbackSecureStorage*>(published<SecureStorage>("secure_storage")), nullptr);
    EXPECT_NE(dynamic_cast<pdf::DialogPrintSink*>(published<pdf::PrintSink>("printing")), nullptr);
}

TEST_F(ApplicationServicePluginsTest, ThePrintingPluginPreviewsADocumentLaidOutElsewhere) {
    pdf::Document document;
    pdf::MultiPage pages;
    // Measured in points, A4 on its side is about 595 high; two margins of 28 leave 539. The box
    // of 520 leaves some 19 for both texts, so the second one moves to a new page, hence the two
    // pages expected below.
    pages.format = pdf::PageFormat::a4().landscape();
    pages.margins = pdf::Margins::all(28);
    pages.body = {pdf::text(QStringLiteral("Première")), pdf::sizedBox(10.0, 520.0),
                  pdf::text(QStringLiteral("Seconde"))};
    document.addMultiPage(pages);
    pdf::PrintSink* sink = published<pdf::PrintSink>("printing");
    ASSERT_NE(sink, nullptr);

    // The task is kept, not awaited yet: it ends only once the dialog is closed, so waiting for it
    // here would block the test. The loop below lets the dialog appear.
    auto printing = sink->print(document.layout(), QStringLiteral("Reçu n° 42"));
    QPrintPreviewDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        return dialog != nullptr;
    }));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Reçu n° 42"));
    EXPECT_EQ(dialog->printer()->pageLayout().orientation(), QPageLayout::Landscape);
    auto* preview = dialog->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(preview, nullptr);
    // The preview lays its pages out from the event loop, so the count is polled.
    EXPECT_TRUE(spinUntil([&] { return preview->pageCount() == 2; }));

    // Closing the dialog lets the print task finish, and running it to its end leaves no coroutine
    // behind that still uses the sink.
    dialog->reject();
    run(std::move(printing));
}

TEST(SharingPluginTest, SavesACopyWhereTheUserChoosesOrNothingWhenCancelled) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("copie.pdf"));
    plugins::DialogSaveCopySink sink;

    // Arranged first, because saveCopy returns only after its dialog has been answered.
    answerNextFileDialog(path);
    EXPECT_EQ(sink.saveCopy("%PDF-1.4 contenu", QStringLiteral("Recu_42.pdf")),
              services::SaveCopyOutcome::Saved);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("%PDF-1.4 contenu"));

    // An empty path makes the helper reject the dialog, which must be told apart from a failed
    // save.
    answerNextFileDialog(QString());
    EXPECT_EQ(sink.saveCopy("autre", QStringLiteral("Recu_43.pdf")), services::SaveCopyOutcome::Cancelled);

    // The folder "absent" was not created, so the file cannot be opened and the failure must be
    // reported as false.
    EXPECT_FALSE(
        plugins::DialogSaveCopySink::writeWhole(dir.filePath(QStringLiteral("absent/copie.pdf")), "x"));
}

TEST(FileSelectorPluginTest, GivesTheChosenFileOrNothingWhenCancelled) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logo.png"));
    QFile file(path);
    // Creates an empty file, as the dialog is asked to choose one that exists.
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

// QDesktopServices calls its handler by slot name, which needs Q_OBJECT; since the class sits in a
// .cpp file, the generated .moc is included at the end. Renaming the slot means changing the
// string given to setUrlHandler too.
class UrlReceiver : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void receive(const QUrl& url) { urls.append(url); }
};

TEST(UrlLauncherPluginTest, HandsValidAddressesToTheSystemHandler) {
    UrlReceiver receiver;
    // A scheme of the test's own keeps the addresses inside the process: no browser is started,
    // and the receiver shows what was handed over.
    QDesktopServices::setUrlHandler(QStringLiteral("korvane-test"), &receiver, "receive");
    plugins::DesktopUrlLauncher launcher;

    EXPECT_TRUE(launcher.open(QUrl(QStringLiteral("korvane-test://ecole/recu?id=42"))));
    EXPECT_FALSE(launcher.open(QUrl()));
    // The space in the host makes this address invalid, so it has to be refused before reaching
    // any handler.
    EXPECT_FALSE(launcher.open(QUrl(QStringLiteral("http://exa mple.com"), QUrl::StrictMode)));
    // Unset while the receiver still exists, because it is a local that the handler table would
    // otherwise go on pointing to.
    QDesktopServices::unsetUrlHandler(QStringLiteral("korvane-test"));

    // Exactly one address arrived, so neither refused one was passed on; the assertion also guards
    // front() below.
    ASSERT_EQ(receiver.urls.size(), 1);
    EXPECT_EQ(receiver.urls.front().toString(), QStringLiteral("korvane-test://ecole/recu?id=42"));
}

TEST(SqlitePluginTest, ReportsAndLogsTheLinkedLibraryVersion) {
    plugins::LinkedSqliteLibrary library;
    EXPECT_EQ(library.version(), QString::fromLatin1(sqlite3_libversion()));
    EXPECT_TRUE(library.initialised());

#ifndef NDEBUG
    // The version line is expected only in builds without NDEBUG. The capture starts before
    // registration and must hold that single line when the controller is gone.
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
