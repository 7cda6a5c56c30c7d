// The page building blocks: text roles, clickable surfaces, the async-value view, the list with
// its empty state and the confirmation dialog.
#include "core/errors/exceptions.h"
#include "core/theme/app_theme.h"
#include "core/widgets/page_parts.h"
#include "framework/http/http_error.h"
#include "framework/http/user_retry.h"
#include "framework/ui/async_value_view.h"
#include "framework/ui/centered_column.h"
#include "framework/ui/clickable.h"
#include "framework/ui/confirm_dialog.h"
#include "framework/ui/list_view.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"
#include "framework/ui/wheel_guard.h"
#include "support/async_test.h"
#include "support/pixels.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::ui;

namespace {

// Each string holds characters that HTML gives a meaning to: tags, an entity, bare angle brackets
// and ampersands. A label left on Qt's default AutoText format guesses from the content whether to
// read markup, so these are the texts on which that guess would matter.
const QString hostile[] = {
    QStringLiteral("<h1 style='color:red'>GROS</h1>"),
    QStringLiteral("<a href='http://x'>cliquez ici</a>"),
    QStringLiteral("<b>gras</b> &amp; <i>italique</i>"),
    QStringLiteral("a < b && c > d"),
};

} // namespace

// The text theme is set before the first label is made, because the sizes, weights and colours
// expected below are those of the light theme.
TEST(TextRoles, ShowTheTextAsItsCharactersInTheRolesFontAndTheTonesColour) {
    const AppTheme theme = AppTheme::light();
    setTextTheme(theme.textTheme());
    for (const QString& t : hostile) {
        std::unique_ptr<QLabel> label(makeText(Text::Body, t));
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << t.toStdString();
        EXPECT_EQ(label->text(), t);
        // Markup would have drawn fewer characters than the text holds.
        label->adjustSize();
        EXPECT_GE(label->sizeHint().width(), QFontMetrics(label->font()).horizontalAdvance(t));
    }

    // One role with its look, then the pixel size, font weight and text colour that the label must
    // end up with.
    struct Case {
        Text role;
        TextLook look;
        int size;
        int weight;
        QColor color;
    };
    const AppColorScheme& c = theme.colors();
    // The rows pair a role's defaults with one change at a time where they can: Small takes Title
    // from 22 to 18 px and Section from 17 to 15 while the weight stays, strong takes Body from
    // 400 to 500, and a colour given outright is used as it is.
    const Case cases[] = {
        {Text::Title, {}, 22, 700, c.onSurface},
        {Text::Title, {.tone = Tone::OnPrimary, .size = TextSize::Small}, 18, 700, c.onPrimary},
        {Text::Section, {}, 17, 600, c.onSurface},
        {Text::Section, {.size = TextSize::Small}, 15, 600, c.onSurface},
        {Text::Body, {.tone = Tone::Muted}, 14, 400, c.onSurfaceVariant},
        {Text::Body, {.strong = true}, 14, 500, c.onSurface},
        {Text::Caption, {.tone = Tone::Error}, 13, 400, c.error},
        {Text::Figure, {.color = QColor("#D97706")}, 20, 700, QColor("#D97706")},
    };
    for (const Case& k : cases) {
        std::unique_ptr<QLabel> label(makeText(k.role, QStringLiteral("x"), k.look));
        // The size names the failing row in the output. Two Body rows share 14, so for these the
        // weight or the colour in the message tells them apart.
        SCOPED_TRACE(k.size);
        EXPECT_EQ(label->font().pixelSize(), k.size);
        EXPECT_EQ(label->font().weight(), k.weight);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), k.color);
    }

    // A look given later replaces the first one; the text stays plain.
    std::unique_ptr<QLabel> row(makeText(Text::Body, hostile[0]));
    // The label holds a string with tags, so a look that put the text format back to automatic
    // would change what is drawn, not only fail the check below.
    setTextLook(row.get(), Text::Body, {.tone = Tone::Error});
    EXPECT_EQ(row->palette().color(QPalette::WindowText), c.error);
    EXPECT_EQ(row->textFormat(), Qt::PlainText);

    // A name given with the role keeps the look and the parent.
    QWidget page;
    // The page is the parent and deletes the label with itself, hence a raw pointer here where the
    // parentless labels above sit in a unique_ptr.
    auto* named = makeText(Text::Caption, hostile[0], {.tone = Tone::Error}, "montant", &page);
    EXPECT_EQ(named->objectName(), "montant");
    EXPECT_EQ(named->parentWidget(), &page);
    EXPECT_EQ(named->textFormat(), Qt::PlainText);
    EXPECT_EQ(named->palette().color(QPalette::WindowText), c.error);
    EXPECT_EQ(page.findChild<QLabel*>("montant"), named);
}

TEST(TextRoles, TheThemeDrawsTheToneOnScreen) {
    // The theme goes on the application object that the tests of this program share, so the style
    // sheet is cleared at the end to keep it away from the tests that run later.
    AppTheme::light().applyTo(*qApp);
    QWidget page;
    page.resize(200, 60);
    // The label gets its parent before the page is shown: Qt shows existing children along with
    // their window, while a child added afterwards stays hidden until shown itself.
    auto* label = makeText(Text::Title, QStringLiteral("MMMM"), {.tone = Tone::Error}, &page);
    label->move(10, 10);
    page.show();
    // Smoothed letter edges mix the red with the background, so the check counts pixels close to
    // the colour and asks for more than 30 of them instead of comparing an exact picture.
    EXPECT_GT(test::pixelsNear(page.grab().toImage(), QColor("#DC2626"), 30), 30);
    qApp->setStyleSheet(QString());
}

// One counter runs through the whole test: 1 after the left click, 4 after the three keys, 14
// after the replaced action adds its 10, and still 14 once the action is empty.
TEST(Clickable, AReleaseInsideOrAnActivationKeyRunsTheActionOnce) {
    QWidget surface;
    surface.resize(100, 40);
    surface.show();
    int runs = 0;
    // A plain QWidget is enough: the call itself brings the hand cursor and the focus policy, and
    // without the latter the keyboard could not reach the surface.
    setClickAction(&surface, [&] { ++runs; });
    EXPECT_TRUE(isClickable(&surface));
    EXPECT_EQ(surface.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(surface.focusPolicy(), Qt::StrongFocus);

    QTest::mouseClick(&surface, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    QTest::mouseClick(&surface, Qt::RightButton);
    // The surface is 100 px wide, so x = 150 lies beyond its right edge and the release must not
    // count.
    QTest::mouseRelease(&surface, Qt::LeftButton, {}, QPoint(150, 20)); // released outside
    EXPECT_EQ(runs, 1);
    // Return and the keypad's Enter are two different key codes in Qt, so both have to be tried.
    for (const auto key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(&surface, key);
    EXPECT_EQ(runs, 4);
    QTest::keyClick(&surface, Qt::Key_A);
    EXPECT_EQ(runs, 4);

    // Replacing the action keeps one handler; an empty one makes the surface inert.
    setClickAction(&surface, [&] { runs += 10; });
    // Had the first handler stayed attached, this click would add 1 as well and the count would be
    // 15.
    QTest::mouseClick(&surface, Qt::LeftButton);
    EXPECT_EQ(runs, 14);
    setClickAction(&surface, {});
    EXPECT_FALSE(isClickable(&surface));
    // Without an action the surface leaves the tab order. QTest still sends the key straight to
    // the widget, focus or not, so the unchanged count shows that the handler itself is gone.
    EXPECT_EQ(surface.focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(&surface, Qt::LeftButton);
    QTest::keyClick(&surface, Qt::Key_Space);
    EXPECT_EQ(runs, 14);

    ClickableCard card;
    card.resize(100, 40);
    card.show();
    int clicked = 0;
    int handled = 0;
    // The card reports an activation in two ways, by signal and by callback. Both must fire for
    // the mouse and for the key, so each counter ends at 2 and neither replaces the other.
    QObject::connect(&card, &ClickableCard::clicked, [&] { ++clicked; });
    card.setOnClick([&] { ++handled; });
    QTest::mouseClick(&card, Qt::LeftButton);
    QTest::keyClick(&card, Qt::Key_Return);
    EXPECT_EQ(clicked, 2);
    EXPECT_EQ(handled, 2);
}

// A single view goes through loading, three errors, data and reload in turn, so each step also
// shows that the face before it gives way.
TEST(AsyncValueViewTest, ShowsTheSpinnerTheMappedErrorWithReessayerOrTheData) {
    using Value = state::AsyncValue<int>;
    // The view shows this label as its data face. The test keeps the pointer to read what the fill
    // function wrote into it.
    auto* data = makeText(Text::Body);
    AsyncValueView view(data);
    view.resize(400, 300);
    view.show();
    int retries = 0;
    view.setOnRetry([&] { ++retries; });
    // The view decides when to call this: the test only hands it over with the value and then
    // looks at the label.
    const auto fill = [&](const int& v) { data->setText(QString::number(v)); };

    view.showValue(Value::loading(), fill);
    EXPECT_EQ(view.face(), AsyncValueView::Face::Loading);
    EXPECT_TRUE(view.spinner()->isVisible());

    // A remote error shows its mapped exception's text form, not the transport's wrapper.
    http::RequestOptions request;
    request.path = QStringLiteral("/dashboard/snapshot");
    // The transport error carries the mapped exception as its cause, and the text on screen is
    // expected to come from that cause.
    const auto down = http::HttpError(http::ErrorKind::ConnectionError, request)
                          .withCause(std::make_shared<NetworkException>("Impossible de joindre le serveur."));
    // Three kinds of thrown value: a transport error with a cause, a standard exception whose
    // what() text is shown as it is, tags included, and an int, which has no text of its own and
    // falls back to a fixed sentence.
    const std::pair<std::exception_ptr, QString> errors[] = {
        {std::make_exception_ptr(down), "NetworkException: Impossible de joindre le serveur."},
        {std::make_exception_ptr(std::runtime_error("<b>panne</b>")), "<b>panne</b>"},
        {std::make_exception_ptr(42), "Erreur inconnue"},
    };
    for (const auto& [error, text] : errors) {
        view.showValue(Value::error(error), fill);
        EXPECT_EQ(view.face(), AsyncValueView::Face::Error);
        EXPECT_EQ(view.errorLabel()->text(), text);
        EXPECT_EQ(view.errorLabel()->textFormat(), Qt::PlainText);
    }
    EXPECT_EQ(view.retryButton()->text(), "Réessayer");
    EXPECT_TRUE(view.retryButton()->isVisible());
    // The last error of the loop is still on screen, which is why the button is visible and can
    // take the click.
    QTest::mouseClick(view.retryButton(), Qt::LeftButton);
    EXPECT_EQ(retries, 1);

    view.showValue(Value::data(7), fill);
    EXPECT_EQ(view.face(), AsyncValueView::Face::Data);
    EXPECT_EQ(data->text(), "7");

    // A reload keeps the data on screen only when asked to.
    const Value reloading = Value::loading().withPrevious(Value::data(8));
    // This value is loading but carries 8 from before. With the default setting the loading state
    // wins and the spinner comes back.
    view.showValue(reloading, fill);
    EXPECT_EQ(view.face(), AsyncValueView::Face::Loading);
    view.setKeepDataWhileReloading(true);
    // The same value is shown again after the setting changed. The label last held 7, so reading 8
    // proves that the carried value went through the fill function.
    view.showValue(reloading, fill);
    EXPECT_EQ(view.face(), AsyncValueView::Face::Data);
    EXPECT_EQ(data->text(), "8");

    // No retry callback is set on this one, so its button must stay hidden. The view has to be
    // shown first, because isVisible() is false for any child of a hidden window and the check
    // would then prove nothing.
    AsyncValueView noRetry(new QWidget);
    noRetry.show();
    noRetry.showError("x");
    EXPECT_FALSE(noRetry.retryButton()->isVisible());
}

// The empty text has to follow two kinds of model signal: the reset that setStringList() sends,
// and the row signals of removeRows() and insertRows(). Listening to one kind alone would leave
// the text wrong after the other.
TEST(ListViewTest, ShowsTheEmptyTextWhileTheModelHasNoRow) {
    ListView list(QStringLiteral("Aucun élève inscrit."));
    list.show();
    EXPECT_TRUE(list.showsEmptyText()); // no model yet
    EXPECT_EQ(list.emptyLabel()->text(), "Aucun élève inscrit.");
    EXPECT_EQ(list.emptyLabel()->textFormat(), Qt::PlainText);

    QStringListModel model;
    list.setModel(&model);
    EXPECT_TRUE(list.showsEmptyText());
    model.setStringList({"Aïcha", "Moussa"}); // reset
    EXPECT_FALSE(list.showsEmptyText());
    EXPECT_TRUE(list.view()->isVisible());
    model.removeRows(0, 2);
    EXPECT_TRUE(list.showsEmptyText());
    // The inserted row holds an empty string, and it still counts: the number of rows decides, not
    // their content.
    model.insertRows(0, 1);
    EXPECT_FALSE(list.showsEmptyText());

    // Another model is followed, the old one no longer.
    QStringListModel other;
    list.setModel(&other);
    EXPECT_TRUE(list.showsEmptyText());
    // The old model is emptied and then gains a row. A connection left on it could hide the text
    // here, although the model now on show still has no row.
    model.setStringList({});
    model.insertRows(0, 1);
    EXPECT_TRUE(list.showsEmptyText());
}

TEST(ConfirmDialogTest, AnnulerRunsNothingTheActionRunsOnceAndADestructiveOneIsRed) {
    // The button colours checked below come from the theme, so it must be applied before the
    // dialogs are drawn.
    AppTheme::light().applyTo(*qApp);
    QWidget parent;
    parent.show();
    int confirmed = 0;
    // ask() returns while the dialog is still open, and the answer arrives later through the
    // callback. The QPointer turns null when the dialog is destroyed, which is how the test sees
    // it go.
    QPointer<ConfirmDialog> dialog = ConfirmDialog::ask(
        &parent, "Supprimer l'élève", "<b>Aïcha</b> sera supprimée.", "Supprimer", [&] { ++confirmed; },
        ConfirmDialog::Kind::Destructive);
    EXPECT_EQ(dialog->titleLabel()->text(), "Supprimer l'élève");
    EXPECT_EQ(dialog->textLabel()->text(), "<b>Aïcha</b> sera supprimée.");
    EXPECT_EQ(dialog->textLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog->cancelButton()->text(), "Annuler");
    EXPECT_EQ(dialog->actionButton()->text(), "Supprimer");
    // The sample point lies 6 px from the left edge at mid-height, where the button's fill is
    // expected rather than its caption.
    const QImage action = dialog->actionButton()->grab().toImage();
    EXPECT_EQ(action.pixelColor(6, action.height() / 2), QColor("#DC2626"));

    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    // The dialog disappears while events are processed, so the test runs the event loop until the
    // pointer is null. The counter is read only afterwards, which also covers a callback run
    // during the closing.
    EXPECT_TRUE(test::spinUntil([&] { return dialog.isNull(); }));
    EXPECT_EQ(confirmed, 0);

    // No kind is passed here, so this dialog shows the default one, whose action button has the
    // green of the theme instead of the red.
    dialog =
        ConfirmDialog::ask(&parent, "Publier", "L'annonce sera visible.", "Publier", [&] { ++confirmed; });
    const QImage normal = dialog->actionButton()->grab().toImage();
    EXPECT_EQ(normal.pixelColor(6, normal.height() / 2), QColor("#006B3C"));
    QTest::mouseClick(dialog->actionButton(), Qt::LeftButton);
    EXPECT_TRUE(test::spinUntil([&] { return dialog.isNull(); }));
    // The counter is shared with the cancelled dialog: 1 means that the cancel added nothing and
    // the action ran a single time.
    EXPECT_EQ(confirmed, 1);
    qApp->setStyleSheet(QString());
}

// One notch of the wheel, downwards, over the middle of `widget`.
static void turnWheel(QWidget* widget) {
    // The event needs the position twice, relative to the widget and to the screen. The angle is
    // in eighths of a degree, so -120 is the usual 15 degree notch.
    const QPointF local = QPointF(widget->rect().center());
    QWheelEvent wheel(local, QPointF(widget->mapToGlobal(local.toPoint())), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent() passes through the application's notify(), so filters installed on the
    // application see the wheel before the widget does, and a wheel event left ignored goes on to
    // the parent widgets.
    QCoreApplication::sendEvent(widget, &wheel);
}

TEST(WheelGuard, AFieldWithoutTheFocusLetsThePageScrollAndKeepsItsValue) {
    // Installing twice must give back the same object, so that a second call does not stack
    // another filter on the application.
    QObject* guard = installWheelGuard(*qApp);
    EXPECT_EQ(installWheelGuard(*qApp), guard);
    QScrollArea page;
    // The scroll area takes ownership of this widget and, through the layout, of the fields, so
    // nothing here is deleted by hand.
    auto* contenu = new QWidget;
    auto* colonne = new QVBoxLayout(contenu);
    auto* choix = new QComboBox;
    choix->addItems({"2nde A", "Tle A", "Tle C"});
    auto* nombre = new QSpinBox;
    nombre->setValue(5);
    auto* date = new QDateEdit(QDate(2026, 3, 2));
    auto* autre = new QLineEdit;
    colonne->addWidget(autre);
    colonne->addWidget(choix);
    colonne->addWidget(nombre);
    colonne->addWidget(date);
    // The gap makes the content far taller than the 200 px window. Without it there would be
    // nothing to scroll and the scroll bar would stay at 0.
    colonne->addSpacing(2000);
    page.setWidget(contenu);
    page.resize(300, 200);
    page.show();
    // A widget has the keyboard focus only in an active window, so the test stops here if the
    // window does not become active: the focus steps below would mean nothing.
    QApplication::setActiveWindow(&page);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    autre->setFocus();

    // The value is read as text through a function, so that one loop can compare three widgets
    // with different value types.
    struct Field {
        const char* name;
        QWidget* widget;
        std::function<QString()> value;
    };
    const std::vector<Field> fields{
        {"drop-down", choix, [&] { return choix->currentText(); }},
        {"spin box", nombre, [&] { return nombre->text(); }},
        {"date field", date, [&] { return date->text(); }},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        // Qt gives these fields WheelFocus by default, under which the wheel alone would hand them
        // the focus. StrongFocus keeps only Tab and the click.
        EXPECT_EQ(f.widget->focusPolicy(), Qt::StrongFocus);
        const QString avant = f.value();
        // Back to the top for each field, so that a position above 0 can only come from the notch
        // that follows.
        page.verticalScrollBar()->setValue(0);
        turnWheel(f.widget);
        EXPECT_EQ(f.value(), avant);
        EXPECT_GT(page.verticalScrollBar()->value(), 0);
        // Once worked in, the field turns with the wheel.
        f.widget->setFocus();
        ASSERT_TRUE(f.widget->hasFocus());
        // The starting values leave room for a downward notch: the drop-down stands on its first
        // entry and can go to the next, and the spin box can go from 5 to 4.
        turnWheel(f.widget);
        EXPECT_NE(f.value(), avant);
        // The focus returns to the line edit, so each field is first tried without it.
        autre->setFocus();
    }
    // Destroying a QObject also removes it as an event filter, so later tests get the ordinary
    // wheel back.
    delete guard;
}

namespace {

// The empty-list message of the list pages: a text of two lines, or one that wraps, is shown
// whole and centred.
TEST(PageParts, AMessageOfSeveralLinesIsShownWholeAndCentred) {
    page_parts::MessageView vue;
    vue.resize(1280, 560);
    vue.afficher(QStringLiteral("receipt"), Qt::gray,
                 QStringLiteral("Aucune fiche ce mois-ci.\nUtilisez « Paie du mois » pour tout le personnel, "
                                "puis versez chaque fiche."));
    vue.show();
    // Showing the view only queues part of the layout work. The events must run before the label's
    // geometry means anything.
    QApplication::processEvents();
    auto* texte = vue.findChild<QLabel*>(QStringLiteral("texteMessage"));
    ASSERT_TRUE(texte);
    // heightForWidth() is the height that the wrapped text needs at the label's present width; a
    // smaller label would cut lines off. The next check is independent of it: the line break in
    // the text alone demands two lines.
    EXPECT_GE(texte->height(), texte->heightForWidth(texte->width()));
    EXPECT_GE(texte->height(), 2 * texte->fontMetrics().lineSpacing());
    const int centre = texte->geometry().center().x();
    // The label's own centre is compared with the middle of the view, 640 for a width of 1280,
    // with 2 px left for rounding.
    EXPECT_NEAR(centre, vue.width() / 2, 2);
}

// The loading, error and empty states of the pages: a message that wraps is shown whole, centred.
TEST(CenteredColumn, AMessageThatWrapsIsShownWholeAndCentred) {
    QLabel* message = makeText(Text::Body, QStringLiteral("Accès réservé au personnel de l'établissement."));
    // This centres the text inside the label. The last check of the test is about the label's
    // place in the page, which the column decides.
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    // The returned widget has no parent, so the unique_ptr owns it, and the spinner and the
    // message go with it.
    std::unique_ptr<QWidget> page(centeredColumn({new Spinner, message}));
    page->resize(1280, 560);
    page->show();
    QApplication::processEvents();
    EXPECT_GE(message->height(), message->heightForWidth(message->width()));
    EXPECT_NEAR(message->geometry().center().x(), page->width() / 2, 2);
}

} // namespace

namespace {

// A page's wait that lasts says the service is slow beneath its wheel, until it is hidden; a
// button's small wheel and the splash's never do.
TEST(SpinnerTest, APagesLongWaitSaysTheServiceIsSlow) {
    // The three spinners share one page and are shown at the same moment, so they have waited
    // equally long whenever their notes are compared.
    QWidget page;
    auto* colonne = new QVBoxLayout(&page);
    auto* attente = new Spinner(40, 4);
    auto* bouton = new Spinner(20, 2);
    auto* accueil = new Spinner(32, 3);
    // The note can be switched off per spinner. The 20 px one below the switch is left at its
    // defaults and is expected to show none either.
    accueil->setSlowNote(false);
    for (Spinner* s : {attente, bouton, accueil})
        colonne->addWidget(s, 0, Qt::AlignCenter);
    page.resize(600, 400);
    page.show();
    // The condition is never true, so this simply runs the event loop for a second. With the next
    // wait, it places the note after the first second and within about six.
    test::spinUntil([] { return false; }, 1000);
    EXPECT_EQ(attente->slowNote(), QString());
    ASSERT_TRUE(test::spinUntil([&] { return !attente->slowNote().isEmpty(); }, 5000));
    EXPECT_EQ(attente->slowNote(), QStringLiteral("Le service met du temps à répondre…"));
    // The note is added beneath the 40 px wheel, so the widget has to grow or the text would have
    // no room.
    EXPECT_GT(attente->height(), 40);
    EXPECT_EQ(bouton->slowNote(), QString());
    EXPECT_EQ(accueil->slowNote(), QString());

    // Shown again, a new wait begins.
    attente->hide();
    attente->show();
    // No event runs between show() and these checks, so the note and the extra height must already
    // be gone when show() returns.
    EXPECT_EQ(attente->slowNote(), QString());
    EXPECT_EQ(attente->size(), QSize(40, 40));
}

// "Réessayer" of an asynchronous value tells whoever listens for a user's retry, then retries.
TEST(AsyncValueViewTest, RetryTellsTheUsersRetry) {
    AsyncValueView view(makeText(Text::Body));
    view.show();
    // The order of the entries is the point here, so both callbacks write into the same list.
    std::vector<QString> suite;
    view.setOnRetry([&] { suite.push_back(QStringLiteral("page")); });
    const auto ecoute = http::onUserRetry([&] { suite.push_back(QStringLiteral("service")); });
    view.showError(QStringLiteral("Le service ne répond pas."));
    QTest::mouseClick(view.retryButton(), Qt::LeftButton);
    // The page's callback was registered first and still comes second, so the order does not
    // follow registration: listeners hear of the retry before the page asks again.
    EXPECT_EQ(suite, (std::vector<QString>{QStringLiteral("service"), QStringLiteral("page")}));
}

} // namespace
