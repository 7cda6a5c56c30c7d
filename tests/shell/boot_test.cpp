/*
 * Starts the whole program through startKorvane and watches it from outside: the route it reaches,
 * the page on show, the theme, and what is left once it ends. Some tests replace only the
 * repository with a fake, whose held check keeps the splash page in place until its gates open;
 * others run the real sign-in stack over controlled edges. The check goes on after startKorvane
 * returns, so a test spins the event loop until the expected route or page appears before it looks
 * further.
 */
#include "app.h"
#include "core/core_providers.h"
#include "app_router.h"
#include "features/auth/data/datasources/auth_local_data_source.h"
#include "features/auth/data/models/user_dto.h"
#include "features/auth/presentation/pages/login_page.h"
#include "features/dashboard/presentation/pages/dashboard_page.h"
#include "features/splash/presentation/pages/splash_page.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/card.h"
#include "framework/ui/spinner.h"
#include "main.h"
#include "shell_fixture.h"
#include "support/app_scope.h"
#include "support/async_test.h"
#include "support/pixels.h"
#include "support/thread_end.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include <atomic>
#include <future>
#include <thread>

#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::FakeAuthRepository;

namespace {

// The meta-object gives the class name with its namespace, hence the "korvane::" in the expected
// values. With no current page the result is an empty string.
QString currentPageClass(const KorvaneApp& app) {
    QWidget* page = app.routerView()->currentPage();
    return page ? QString::fromUtf8(page->metaObject()->className()) : QString();
}

// A task of the program that waits on the store, holding it.
QCoro::Task<> lectureEnFondBoot(std::shared_ptr<AppDatabase> store, std::shared_ptr<bool> resumed) {
    // Both parameters are taken by value, so the suspended coroutine keeps its own share of the
    // store and of the flag.
    auto lecture = store->query(QStringLiteral("SELECT 1"));
    co_await std::move(lecture);
    *resumed = true;
}

} // namespace

// The program ends while the store runs a job and a task's read waits behind it: the running job
// ends, the worker has ended when the program's end returns, and the task is never resumed.
TEST(Boot, TheProgramsEndEndsTheStoresWorkerAndResumesNoTaskAfterIt) {
    // Declared before the run and so destroyed after it: the program never outlives the edges it
    // uses.
    test::StandInEdges edges;
    const auto run = startKorvane(edges.overrides());
    const auto store = run->scope().read(databaseProvider);
    test::ThreadEnd worker;
    // Written by the store's worker and read by the test's thread, hence the atomic.
    std::atomic<bool> running{false};
    std::promise<void> letGo;
    // A shared_future can be copied, which lets the job capture it by value.
    std::shared_future<void> held = letGo.get_future().share();
    auto holding = test::start(store->run([worker, &running, held](sql::Connection&) {
        // Armed inside the job, so that it follows the thread the job runs on.
        worker.arm();
        running = true;
        held.wait();
    }));
    // The job must already occupy the worker, otherwise the read started next might run before it
    // instead of waiting behind it.
    ASSERT_TRUE(test::spinUntil([&] { return running.load(); }));
    auto resumed = std::make_shared<bool>(false);
    auto enFond = test::start(lectureEnFondBoot(store, resumed));
    // Taken while the read is still queued; the same count at the end proves that its SELECT never
    // ran.
    const qint64 statements = store->statementCount();

    // finish() keeps this thread busy until the worker has ended, so another thread has to release
    // the job. It waits for the store to be closed first: released earlier, the job could end and
    // let the queued read run.
    std::thread releaser([&store, &letGo] {
        while (!store->isClosed())
            std::this_thread::yield();
        letGo.set_value();
    });
    run->finish(std::chrono::milliseconds(100));
    // The thread refers to local variables and must be joined before they go.
    releaser.join();

    EXPECT_TRUE(worker.ended());
    // Pending events are run first, so a resumption posted by mistake would show in the flag.
    test::drainEvents();
    EXPECT_FALSE(*resumed);
    // Even the job that ran to its end does not report back to the task that awaited it.
    EXPECT_FALSE(holding.done());
    EXPECT_EQ(store->statementCount(), statements);
}

TEST(Boot, TheSplashPageShowsUntilTheCheckEndsThenTheSignInPage) {
    auto repository = std::make_shared<FakeAuthRepository>();
    repository->holdCheck = true;
    const auto run = startKorvane({test::fakeRepository(repository)});
    KorvaneApp* app = run->root();
    app->resize(1280, 720);
    app->show();

    EXPECT_EQ(app->windowTitle(), "KORVANE");
    EXPECT_EQ(app->router()->location(), "/");
    EXPECT_EQ(currentPageClass(*app), "korvane::SplashPage");
    // Waiting for the count makes sure the check has really begun, and is not merely yet to start.
    ASSERT_TRUE(test::spinUntil([&] { return repository->checks == 1; }));
    // No time limit of its own: the page stays while the check waits.
    test::drainEvents();
    EXPECT_EQ(currentPageClass(*app), "korvane::SplashPage");
    EXPECT_TRUE(run->scope().read(authNotifierProvider).is<AuthChecking>());

    repository->openGates();
    ASSERT_TRUE(test::spinUntil([&] { return app->router()->location() == "/login"; }));
    EXPECT_EQ(currentPageClass(*app), "korvane::LoginPage");
    // Still one: moving to the sign-in page did not start a second check.
    EXPECT_EQ(repository->checks, 1);
}

// The real sign-in stack over the edges a test controls: tokens in memory, the database in a
// temporary folder, the web service played by the stand-in.
struct PlatformEdges : test::StandInEdges {
    // What a previous run left: the tokens of `user`, and the account in the local cache.
    void leaveSession(const nlohmann::ordered_json& user) {
        storeSession(tokenFor(user["id"].get<std::string>().c_str()));
        // A database of its own on the same folder, closed again before the test starts the
        // program over those files.
        auto database = std::make_shared<AppDatabase>(documentsFolder());
        test::run(AuthLocalDataSourceImpl(database).cacheUser(UserDto::fromJson(user)));
        database->close();
    }
};

TEST(Boot, NoStoredTokenGoesToTheSignInPageWithoutAskingTheService) {
    PlatformEdges edges;
    const auto run = startKorvane(edges.overrides());
    // startKorvane returns before the check has ended, so the splash page is still the current
    // one.
    EXPECT_EQ(currentPageClass(*run->root()), "korvane::SplashPage");
    ASSERT_TRUE(test::spinUntil([&] { return run->root()->router()->location() == "/login"; }));
    EXPECT_EQ(currentPageClass(*run->root()), "korvane::LoginPage");
    EXPECT_TRUE(edges.server.requests().empty());
}

TEST(Boot, ACachedSessionGoesToTheDashboardEvenWhenTheServiceIsDown) {
    PlatformEdges edges;
    edges.leaveSession({{"id", "u7"},
                        {"email", "awa.diallo@ecole.ne"},
                        {"nom", "Diallo"},
                        {"prenom", "Awa"},
                        {"role", "caissier"},
                        {"etablissementId", "etab_1"}});
    // The service fails on the account request, so the user found below can only come from the
    // cache.
    edges.server.on("GET", "/auth/me", test::Reply::json(503, {{"message", "Maintenance"}}));
    const auto run = startKorvane(edges.overrides());
    ASSERT_TRUE(test::spinUntil([&] { return run->root()->router()->location() == "/dashboard"; }));
    EXPECT_EQ(currentPageClass(*run->root()), "korvane::DashboardPage");
    // A single entry means the dashboard replaced the splash page instead of being stacked on it.
    EXPECT_EQ(run->root()->router()->stack().size(), 1u);
    EXPECT_EQ(run->scope().read(currentUserProvider)->id, "u7");
}

TEST(Boot, AFailedCheckAlsoEndsOnTheSignInPage) {
    auto repository = std::make_shared<FakeAuthRepository>();
    // The check itself ends in a failure here, unlike an absent session, yet it must lead to the
    // same page.
    repository->currentUser = fail(NetworkFailure::standard());
    const auto run = startKorvane({test::fakeRepository(repository)});
    ASSERT_TRUE(test::spinUntil([&] { return run->root()->router()->location() == "/login"; }));
}

TEST(Boot, LightThemeAndFrenchWhateverTheSystemSays) {
    // A system in dark mode and in English.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Locale, palette and style sheet are spoilt before the start, so the values read afterwards
    // are the program's doing. They belong to the whole process and could otherwise be left from
    // an earlier test.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, Qt::white);
    QApplication::setPalette(dark);
    qApp->setStyleSheet(QString());

    auto repository = std::make_shared<FakeAuthRepository>();
    const auto run = startKorvane({test::fakeRepository(repository)});
    EXPECT_EQ(QLocale().name(), "fr_FR");
    EXPECT_EQ(run->root()->locale().name(), "fr_FR");
    EXPECT_EQ(QLocale().monthName(3), "mars");
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0xF7, 0xF8, 0xFA));
    EXPECT_EQ(QApplication::palette().color(QPalette::WindowText), QColor(0x11, 0x18, 0x27));
    // Qt's own controls speak French too.
    QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), "Annuler");
    // Qt may put a mnemonic marker "&" in a button's text; it is removed before comparing.
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text().remove('&'), "Oui");
}

// Whatever the length of what it scrolls, a scroll bar's handle is the darker part: the groove
// does not read as the handle.
TEST(Boot, AScrollBarsHandleIsDarkerThanItsGroove) {
    auto repository = std::make_shared<FakeAuthRepository>();
    const auto run = startKorvane({test::fakeRepository(repository)});
    // The handle's share of the groove is about pageStep / (range + pageStep). Over 300 pixels, 10
    // gives 10/110, some 27 pixels, and 400 gives 400/500, some 240. At value 0 the handle sits at
    // the top, so y = 20 falls on it in both cases and y = 270 falls below it.
    for (const int pageStep : {10, 400}) {
        SCOPED_TRACE(pageStep);
        QScrollBar bar(Qt::Vertical);
        bar.setRange(0, 100);
        bar.setPageStep(pageStep);
        bar.resize(12, 300);
        const QImage image = bar.grab().toImage();
        const QColor handle = image.pixelColor(image.width() / 2, 20);
        const QColor groove = image.pixelColor(image.width() / 2, image.height() - 30);
        // A margin of 40 on a scale of 255, so that a barely visible difference does not pass.
        EXPECT_LT(handle.lightness() + 40, groove.lightness()) << handle.name().toStdString() << " "
                                                                << groove.name().toStdString();
    }
}

TEST(Boot, TheSplashPageIsGreenWithItsMessage) {
    auto repository = std::make_shared<FakeAuthRepository>();
    // The check is held so that the splash page cannot be replaced while it is measured and
    // grabbed.
    repository->holdCheck = true;
    const auto run = startKorvane({test::fakeRepository(repository)});
    run->root()->resize(1280, 720);
    run->root()->show();
    auto* splash = qobject_cast<SplashPage*>(run->root()->routerView()->currentPage());
    ASSERT_TRUE(splash);

    auto* message = splash->findChild<QLabel*>("splashMessage");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), QString::fromUtf8("Vérification de la session\u2026"));
    // One ellipsis character, not three dots.
    EXPECT_TRUE(message->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(splash->findChild<QLabel*>("splashTagline")->text(), "Système Éducatif Intégré");
    auto* logo = splash->findChild<QLabel*>("splashLogo");
    EXPECT_EQ(logo->size(), QSize(120, 120));
    EXPECT_FALSE(logo->pixmap().isNull());
    auto* spinner = splash->findChild<ui::Spinner*>("splashSpinner");
    EXPECT_EQ(spinner->sizeHint(), QSize(32, 32));
    EXPECT_EQ(spinner->color(), QColor(Qt::white));

    const QImage image = splash->grab().toImage();
    // Two opposite corners are sampled, to show that the green reaches the edges of the page.
    EXPECT_EQ(image.pixelColor(4, 4), QColor(0x00, 0x6B, 0x3C));
    EXPECT_EQ(image.pixelColor(image.width() - 4, image.height() - 4), QColor(0x00, 0x6B, 0x3C));
    // The message is drawn in light text over the green.
    const QImage text = image.copy(QRect(message->mapTo(splash, QPoint(0, 0)), message->size()));
    // Glyph edges blend with the background, so pixels near the colour are counted instead of
    // looking for an exact match.
    EXPECT_GT(test::pixelsNear(text, QColor(0xBF, 0xDA, 0xCE), 24), 0);
    repository->openGates();
}

TEST(Boot, TheSignInCardIsCentredAndItsButtonGreenWithWhiteText) {
    auto repository = std::make_shared<FakeAuthRepository>();
    const auto run = startKorvane({test::fakeRepository(repository)});
    KorvaneApp* app = run->root();
    app->resize(1280, 720);
    app->show();
    // The cast gives null while the splash page is still current, so this waits for the page
    // itself.
    ASSERT_TRUE(test::spinUntil([&] { return qobject_cast<LoginPage*>(app->routerView()->currentPage()); }));
    auto* login = qobject_cast<LoginPage*>(app->routerView()->currentPage());
    test::drainEvents();

    // The card's position is mapped to the window, whose centre is 1280 / 2 = 640 by 720 / 2 =
    // 360. The tolerance of 1 absorbs the integer rounding of QRect::center().
    const QRect card(login->card()->mapTo(app, QPoint(0, 0)), login->card()->size());
    EXPECT_EQ(card.width(), LoginPage::kCardMaxWidth);
    EXPECT_NEAR(card.center().x(), 640, 1);
    EXPECT_NEAR(card.center().y(), 360, 1);
    // At most 672 pixels high, which leaves about 24 above and below a centred card.
    EXPECT_LE(card.height(), 720 - 48);

    // A narrow window narrows the card.
    app->resize(400, 720);
    test::drainEvents();
    EXPECT_LT(login->card()->width(), LoginPage::kCardMaxWidth);

    ui::BusyButton* button = login->submitButton();
    EXPECT_EQ(button->height(), 50);
    const QImage image = button->grab().toImage();
    // Sampled near the left edge at mid-height, away from the text.
    EXPECT_EQ(image.pixelColor(8, image.height() / 2), QColor(0x00, 0x6B, 0x3C));
    EXPECT_GT(test::pixelsNear(image, QColor(Qt::white), 16), 20);

    const QImage page = app->grab().toImage();
    EXPECT_EQ(page.pixelColor(2, 2), QColor(0xF7, 0xF8, 0xFA));
}

TEST(Boot, AHostedRunFillsTheHostAndEndsBeforeItsScope) {
    QWidget host;
    host.resize(800, 600);
    host.show();
    auto repository = std::make_shared<FakeAuthRepository>();
    auto run = startKorvane({test::fakeRepository(repository)}, &host);
    // A QPointer turns null when its object is destroyed, which makes the end of the root visible
    // after the reset.
    QPointer<KorvaneApp> root = run->root();
    EXPECT_EQ(root->parentWidget(), &host);
    EXPECT_EQ(root->geometry(), host.rect());
    EXPECT_TRUE(root->isVisible());
    // The host is still alive here, so it is the end of the run that deletes the root, not the
    // deletion of its parent.
    run.reset();
    EXPECT_TRUE(root.isNull());
}
