/*
 * Drives the sign-in page of the whole application window with simulated typing, clicks and Enter,
 * while a fake repository takes the place of the web service. A test queues the outcomes in
 * loginAnswers before it submits, then reads loginCalls to see what was sent. Setting holdLogin
 * keeps an attempt pending so the busy state can be looked at, and openGates lets it finish.
 * Session changes reach the widgets through the event loop, so the tests spin until a condition
 * holds before they check the page. The last test builds its own application twice, because one of
 * its runs must prepare the repository before the application opens.
 */
#include "app.h"
#include "features/auth/domain/entities/session_ended.h"
#include "features/auth/presentation/pages/login_page.h"
#include "features/dashboard/presentation/pages/dashboard_page.h"
#include "framework/state/scope_work.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text_field.h"
#include "shell_fixture.h"
#include "support/async_test.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::FakeAuthRepository;

namespace {

// The application at its sign-in page, over a web service the test answers.
struct SignIn : ::testing::Test {
    // The order of these three members matters: the scope is built over the repository and the
    // application over the scope. They are destroyed in reverse, so the window goes while the
    // scope it reads is still there.
    std::shared_ptr<FakeAuthRepository> repository = std::make_shared<FakeAuthRepository>();
    state::ProviderScope scope{{test::fakeRepository(repository)}};
    KorvaneApp app{scope};

    void SetUp() override {
        app.resize(1280, 720);
        app.show();
        // The sign-in page is not there at once, and the helpers below dereference page()
        // unchecked. A failed assertion here keeps the test body from running on a null page.
        ASSERT_TRUE(test::spinUntil([&] { return page() != nullptr; }));
    }
    // As the program ends: what the signed-in pages started (their requests to the unreachable
    // service) ends before the scope and its network go.
    void TearDown() override {
        // Opened before the work is settled, since a sign-in still held by a test that stopped
        // early would have no answer to end with.
        repository->openGates();
        state::settleWork(scope, std::chrono::seconds(5));
        test::drainEvents();
    }

    // Null whenever another page is current, for example the dashboard after a successful sign-in.
    // The page is looked up at each call, so it follows the router instead of keeping a pointer to
    // a page that was left.
    LoginPage* page() const { return qobject_cast<LoginPage*>(app.routerView()->currentPage()); }
    void type(const QString& email, const QString& password) {
        page()->emailField()->edit()->setText(email);
        page()->passwordField()->edit()->setText(password);
    }
    void submit(const QString& email, const QString& password) {
        type(email, password);
        QTest::mouseClick(page()->submitButton(), Qt::LeftButton);
    }
    // Returns only what a user would see: pending events are handled first, so that a replaced bar
    // has its chance to go, and hidden bars still owned by the window are left out.
    std::vector<ui::SnackBar*> snackBars() {
        test::drainEvents();
        std::vector<ui::SnackBar*> out;
        for (auto* bar : app.findChildren<ui::SnackBar*>())
            if (bar->isVisible())
                out.push_back(bar);
        return out;
    }
    AuthState session() { return scope.read(authNotifierProvider); }
};

} // namespace

TEST_F(SignIn, ChecksBothFieldsOnSubmitAndSendsOnlyValidOnes) {
    struct Case {
        QString email;
        QString password;
        QString emailError;
        QString passwordError;
    };
    // An empty expected message means the field was accepted. Spaces alone count as missing in
    // both fields, even for the password, which is otherwise sent untouched.
    const Case cases[] = {
        {"", "", "L'email est requis", "Le mot de passe est requis"},
        {"   ", "  ", "L'email est requis", "Le mot de passe est requis"},
        {"aminata", "secret", "Adresse email invalide", ""},
        {"aminata.issoufou@ecole.ne", "", "", "Le mot de passe est requis"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email.toStdString() + " / " + c.password.toStdString());
        // The cases share one page, so messages must also be cleared: the second leaves an error
        // on the password, and the third, with "secret", expects none there.
        submit(c.email, c.password);
        EXPECT_EQ(page()->emailField()->errorText(), c.emailError);
        EXPECT_EQ(page()->passwordField()->errorText(), c.passwordError);
        // The list is not emptied between cases, so finding it empty after the last one shows that
        // none of the four reached the repository.
        EXPECT_TRUE(repository->loginCalls.empty());
        EXPECT_FALSE(page()->isBusy());
    }
    // Typing alone checks nothing: the messages stay until the next submit.
    page()->emailField()->edit()->setText("aminata.issoufou@ecole.ne");
    EXPECT_EQ(page()->passwordField()->errorText(), "Le mot de passe est requis");

    // The address goes trimmed, the password exactly as typed.
    repository->loginAnswers.push_back(Success{AuthSession{test::userWith("u1")}});
    submit("  Aminata.Issoufou@ecole.ne \t", "  mot de passe ");
    // Checked without spinning: the call reaches the repository during the click itself. It is an
    // assertion because the next lines index the list.
    ASSERT_EQ(repository->loginCalls.size(), 1u);
    EXPECT_EQ(repository->loginCalls[0].email, "aminata.issoufou@ecole.ne");
    EXPECT_EQ(repository->loginCalls[0].motDePasse, "  mot de passe ");
}

TEST_F(SignIn, BusyWhileSigningInWithTheWholeFormDisabled) {
    repository->holdLogin = true;
    // A failure is queued rather than a success so that the page stays current once the gate
    // opens; the widgets held in local variables are checked again after that.
    repository->loginAnswers.push_back(fail(AuthFailure::standard()));
    LoginPage* login = page();
    QAction* visibility = login->visibilityAction();
    EXPECT_EQ(visibility->toolTip(), "Afficher");
    EXPECT_EQ(login->passwordField()->edit()->echoMode(), QLineEdit::Password);
    // The password is revealed before submitting, so that the last check can tell whether going
    // busy and back resets the choice.
    visibility->trigger();
    EXPECT_EQ(visibility->toolTip(), "Masquer");
    EXPECT_EQ(login->passwordField()->edit()->echoMode(), QLineEdit::Normal);

    submit("aminata.issoufou@ecole.ne", "secret");
    // A second press before the page has redrawn sends nothing more.
    QTest::mouseClick(login->submitButton(), Qt::LeftButton);
    EXPECT_EQ(repository->loginCalls.size(), 1u);
    // The call is recorded at once, but the page may turn busy only when events are handled. The
    // second press above falls in that gap, so it is not the disabled button that has to stop it.
    ASSERT_TRUE(test::spinUntil([&] { return login->isBusy(); }));
    EXPECT_TRUE(session().is<AuthLoading>());
    EXPECT_FALSE(login->emailField()->edit()->isEnabled());
    EXPECT_FALSE(login->passwordField()->edit()->isEnabled());
    EXPECT_FALSE(visibility->isEnabled());
    EXPECT_FALSE(login->forgottenLink()->isEnabled());
    ui::BusyButton* button = login->submitButton();
    EXPECT_FALSE(button->isEnabled());
    // The label gives way to the spinner while the attempt runs, and is expected back once it has
    // ended.
    EXPECT_TRUE(button->text().isEmpty());
    EXPECT_TRUE(button->spinner()->isVisible());
    EXPECT_EQ(button->spinner()->color(), QColor(Qt::white));

    // Neither the link nor Enter does anything meanwhile.
    QTest::mouseClick(login->forgottenLink(), Qt::LeftButton);
    EXPECT_EQ(login->forgottenDialog(), nullptr);
    // Enter in the password field is a second way to submit, apart from the button, so it needs
    // its own check that the count stays at one.
    QTest::keyClick(login->passwordField()->edit(), Qt::Key_Return);
    EXPECT_EQ(repository->loginCalls.size(), 1u);

    repository->openGates();
    ASSERT_TRUE(test::spinUntil([&] { return !login->isBusy(); }));
    EXPECT_TRUE(login->emailField()->edit()->isEnabled());
    EXPECT_TRUE(visibility->isEnabled());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), "Se connecter");
    // The fields keep their text and the password stays shown.
    EXPECT_EQ(login->emailField()->text(), "aminata.issoufou@ecole.ne");
    EXPECT_EQ(login->passwordField()->text(), "secret");
    EXPECT_EQ(login->passwordField()->edit()->echoMode(), QLineEdit::Normal);
}

// Each failure shows in red until the next attempt (one that failed after a minute's wait must
// not go unread), and replaces the previous.
TEST_F(SignIn, EachFailureShowsItsOwnRedSnackBarReplacingThePrevious) {
    // The answers are taken in order, one per attempt. Their texts differ, so the message alone
    // tells which attempt a bar belongs to.
    repository->loginAnswers.push_back(fail(AuthFailure::standard()));
    repository->loginAnswers.push_back(fail(NetworkFailure::standard()));

    submit("aminata.issoufou@ecole.ne", "faux");
    ASSERT_TRUE(test::spinUntil([&] { return session().is<AuthError>(); }));
    auto bars = snackBars();
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0]->text(), "Identifiants incorrects.");
    // The red is 220, 38, 38 in decimal. The colour is checked apart from the kind, so a change of
    // the error colour has to be made here too.
    EXPECT_EQ(bars[0]->background(), QColor(0xDC, 0x26, 0x26));
    EXPECT_EQ(bars[0]->kind(), ui::SnackBarKind::Error);
    EXPECT_FALSE(bars[0]->dismissesItself());

    // The next attempt takes it away while it waits.
    repository->holdLogin = true;
    // Holding the second attempt opens a moment in which the first bar must be gone and the second
    // cannot have come yet. Without it, a bar that was merely replaced would look the same as one
    // removed at the start of the attempt.
    submit("aminata.issoufou@ecole.ne", "faux encore");
    ASSERT_TRUE(test::spinUntil([&] { return page()->isBusy(); }));
    EXPECT_TRUE(snackBars().empty());
    repository->holdLogin = false;
    repository->openGates();
    // The second call is already counted while it is held, so it is the return to AuthError that
    // marks its end.
    ASSERT_TRUE(
        test::spinUntil([&] { return repository->loginCalls.size() == 2 && session().is<AuthError>(); }));
    bars = snackBars();
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0]->text(), "Problème de connexion. Vérifiez votre réseau.");
    EXPECT_EQ(bars[0]->background(), QColor(0xDC, 0x26, 0x26));
    EXPECT_EQ(app.router()->location(), "/login");
}

TEST_F(SignIn, ASuccessfulSignInLandsOnTheDashboard) {
    repository->loginAnswers.push_back(Success{AuthSession{test::userWith("u1")}});
    // Enter moves from the address to the password, and Enter there submits.
    QApplication::setActiveWindow(&app);
    // The window has to be active for the hasFocus check below, since Qt gives keyboard focus only
    // to widgets of the active window.
    page()->emailField()->edit()->setFocus();
    type("aminata.issoufou@ecole.ne", "secret");
    QTest::keyClick(page()->emailField()->edit(), Qt::Key_Return);
    // Both fields are already valid here, so the absence of a call shows that Enter in the address
    // only moves on, not that a check stopped it.
    EXPECT_TRUE(repository->loginCalls.empty());
    EXPECT_TRUE(page()->passwordField()->edit()->hasFocus());
    QTest::keyClick(page()->passwordField()->edit(), Qt::Key_Return);

    ASSERT_TRUE(test::spinUntil([&] { return app.router()->location() == "/dashboard"; }));
    EXPECT_TRUE(qobject_cast<DashboardPage*>(app.routerView()->currentPage()));
    // The id comes from the queued answer, which shows that the user given by the sign-in is the
    // one the rest of the application reads.
    EXPECT_EQ(scope.read(currentUserProvider)->id, "u1");
    EXPECT_TRUE(snackBars().empty());
}

TEST_F(SignIn, TheForgottenPasswordDialogOnlyTellsWhomToAsk) {
    QTest::mouseClick(page()->forgottenLink(), Qt::LeftButton);
    // A QPointer turns null when its object is destroyed, so the end of the test can tell a
    // deleted dialog from a hidden one without touching freed memory.
    QPointer<QDialog> dialog = page()->forgottenDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Mot de passe oublié");
    // The labels are found by object name, so renaming "dialogTitle" or "dialogText" in the dialog
    // makes these lookups return null.
    EXPECT_EQ(dialog->findChild<QLabel*>("dialogTitle")->text(), "Mot de passe oublié");
    EXPECT_EQ(
        dialog->findChild<QLabel*>("dialogText")->text(),
        "Veuillez contacter l'administrateur de votre établissement pour réinitialiser votre mot de passe.");
    auto buttons = dialog->findChild<QDialogButtonBox*>()->buttons();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), "Compris");

    QTest::mouseClick(buttons[0], Qt::LeftButton);
    // Waits on the event loop, as the dialog need not be deleted within the click that closes it.
    EXPECT_TRUE(test::spinUntil([&] { return dialog.isNull(); }));
    EXPECT_TRUE(repository->loginCalls.empty());
    EXPECT_TRUE(session().is<AuthUnauthenticated>());
}

// The service ends the session, in use or saved here: the sign-in page says why in amber until the
// next attempt, the account's e-mail filled in and the password to type.
TEST(SessionEnded, TheSignInPageSaysWhyAndFillsTheEmailIn) {
    const QString why = QStringLiteral("Votre session a pris fin : veuillez vous reconnecter.");
    for (const bool enUsage : {true, false}) {
        SCOPED_TRACE(enUsage ? "in use" : "saved here");
        auto repository = std::make_shared<FakeAuthRepository>();
        // Queued before the application is created, so that the failure is ready when the saved
        // session is restored. It carries the address that the page must show.
        if (!enUsage)
            repository->restores.push_back(fail(SessionEndedFailure::make(QStringLiteral("awa@ecole.ne"))));
        state::ProviderScope scope{{test::fakeRepository(repository)}};
        KorvaneApp app{scope};
        app.resize(1280, 720);
        app.show();
        const auto page = [&] { return qobject_cast<LoginPage*>(app.routerView()->currentPage()); };
        // Gives an empty text both for no bar and for a hidden one, so the same helper serves to
        // wait for the message and for its removal.
        const auto bandeau = [&] {
            const ui::SnackBar* bar = ui::currentSnackBar(&app);
            return bar && bar->isVisible() ? bar->text() : QString();
        };
        // The expected address depends on the run: the one carried by the failure for a saved
        // session, the one typed at sign-in for a session in use.
        QString email = QStringLiteral("awa@ecole.ne");
        if (enUsage) {
            ASSERT_TRUE(test::spinUntil([&] { return page() != nullptr; }));
            repository->loginAnswers.push_back(Success{AuthSession{test::userWith("u1")}});
            page()->emailField()->edit()->setText(QStringLiteral("aminata.issoufou@ecole.ne"));
            page()->passwordField()->edit()->setText(QStringLiteral("secret"));
            QTest::mouseClick(page()->submitButton(), Qt::LeftButton);
            // The dashboard must be reached before the session is ended; otherwise the wait for
            // the sign-in page below would be met by the page just submitted.
            ASSERT_TRUE(test::spinUntil([&] { return app.router()->location() == "/dashboard"; }));
            repository->sessionEnd.end();
            email = QStringLiteral("aminata.issoufou@ecole.ne");
        }
        ASSERT_TRUE(test::spinUntil([&] { return page() != nullptr; }));
        EXPECT_TRUE(test::spinUntil([&] { return bandeau() == why; })) << bandeau().toStdString();
        const ui::SnackBar* bar = ui::currentSnackBar(&app);
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->kind(), ui::SnackBarKind::Warning);
        EXPECT_FALSE(bar->dismissesItself());
        EXPECT_EQ(page()->emailField()->text(), email);
        // With the address filled in, focus given to the page goes to the password. Checking the
        // proxy, unlike hasFocus, does not need an active window.
        EXPECT_EQ(page()->focusProxy(), page()->passwordField()->edit());
        // The service has already ended the session, so the application must not ask it to log out
        // as well.
        EXPECT_EQ(repository->logouts, 0);

        // Held so that the bar is seen to go at the start of the attempt, before any outcome could
        // show another.
        repository->holdLogin = true;
        page()->passwordField()->edit()->setText(QStringLiteral("secret"));
        QTest::mouseClick(page()->submitButton(), Qt::LeftButton);
        EXPECT_TRUE(test::spinUntil([&] { return bandeau().isEmpty(); }));
        repository->holdLogin = false;
        repository->openGates();
        // The same ending as the fixture's TearDown, repeated in each run because the scope and
        // the window are destroyed at the end of the loop body.
        state::settleWork(scope, std::chrono::seconds(5));
        test::drainEvents();
    }
}
