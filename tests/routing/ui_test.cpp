/*
 * Exercises snack bars, validated text fields, busy buttons, guarded event delivery and the French
 * translations on live Qt objects. What must happen at once is checked straight after the call,
 * while deletions, timers and directory loading are checked after the event loop has run through
 * drainEvents or spinUntil. QPointer variables show when a snack bar has really been deleted, as
 * they turn null by themselves. Translators and the default locale belong to the whole process, so
 * the tests that change them put them back at their end.
 */
#include "framework/log/logger.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/guarded_application.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text_field.h"
#include "framework/ui/translations.h"
#include "support/async_test.h"

#include <QAbstractFileIconProvider>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>
#include <QTranslator>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <vector>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

// Samples six pixels in from the left edge at half height, a spot where the widget's fill is
// expected instead of its text.
QColor centreColour(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    return image.pixelColor(6, image.height() / 2);
}

// Searches all descendants of the window and leaves out hidden bars, because a replaced bar can
// still be a child of the window while its deletion is pending.
std::vector<ui::SnackBar*> visibleSnackBars(QWidget* window) {
    std::vector<ui::SnackBar*> out;
    for (auto* bar : window->findChildren<ui::SnackBar*>())
        if (bar->isVisible())
            out.push_back(bar);
    return out;
}

} // namespace

TEST(SnackBar, ShowsOneAtATimeTheNewestReplacingTheOther) {
    QWidget window;
    window.resize(800, 600);
    auto* page = new QWidget(&window);
    window.show();

    QPointer<ui::SnackBar> first =
        ui::showSnackBar(page, "Identifiants incorrects.", ui::SnackBarKind::Error);
    ASSERT_TRUE(first);
    // The caller passes a page, but the bar is attached to the window that holds it; the checks
    // after the page's deletion depend on this.
    EXPECT_EQ(first->parentWidget(), &window);
    EXPECT_EQ(ui::currentSnackBar(page), first);

    QPointer<ui::SnackBar> second = ui::showSnackBar(
        page, "Compte désactivé. <b>Contactez</b> l'administrateur.", ui::SnackBarKind::Error);
    // No event has run yet, so the replacement must already have taken the first bar off the
    // screen. Its deletion is checked only after drainEvents.
    EXPECT_EQ(visibleSnackBars(&window), std::vector<ui::SnackBar*>{second.data()});
    EXPECT_EQ(ui::currentSnackBar(&window), second);
    EXPECT_EQ(second->text(), "Compte désactivé. <b>Contactez</b> l'administrateur.");
    // Plain text makes the label show the tags in the message as typed instead of interpreting
    // them as formatting.
    EXPECT_EQ(second->findChild<QLabel*>()->textFormat(), Qt::PlainText);
    test::drainEvents();
    EXPECT_TRUE(first.isNull());

    // Floating at the bottom of the window, above the page.
    EXPECT_EQ(second->geometry().bottom(), window.height() - 16 - 1);
    window.resize(1000, 700);
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1: in a window 700
    // high with a 16-pixel gap it is 683. No events are drained first, so the bar must follow the
    // resize directly.
    EXPECT_EQ(second->geometry().bottom(), 700 - 16 - 1);
    // The gaps on both sides must be equal. With a right edge at 699, the right gap is 1000 - 1 -
    // 699 = 300, so the left edge must be 300 too.
    EXPECT_EQ(second->geometry().left(), 1000 - 1 - second->geometry().right());

    // The page going away (a navigation) leaves the message on screen.
    delete page;
    EXPECT_TRUE(second->isVisible());
    ui::hideSnackBar(&window);
    // The bar stops being the current one as soon as it is hidden, without waiting for its
    // deletion.
    EXPECT_EQ(ui::currentSnackBar(&window), nullptr);
    EXPECT_TRUE(visibleSnackBars(&window).empty());
}

TEST(SnackBar, TakesTheColourOfItsKind) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    // The Default kind has no colour of its own: its expected background is the WindowText set
    // here and its text the Base. Fixing both makes the last case independent of the platform's
    // palette.
    QPalette palette = window.palette();
    palette.setColor(QPalette::WindowText, QColor("#111827"));
    palette.setColor(QPalette::Base, Qt::white);
    window.setPalette(palette);

    struct Case {
        ui::SnackBarKind kind;
        QColor background;
        QColor text;
    };
    for (const Case& c : {Case{ui::SnackBarKind::Error, QColor("#DC2626"), Qt::white},
                          Case{ui::SnackBarKind::Success, QColor("#15803D"), Qt::white},
                          Case{ui::SnackBarKind::Warning, QColor("#D97706"), Qt::white},
                          Case{ui::SnackBarKind::Default, QColor("#111827"), Qt::white}}) {
        ui::SnackBar* bar = ui::showSnackBar(&window, "Message", c.kind);
        EXPECT_EQ(bar->background(), c.background);
        EXPECT_EQ(bar->foreground(), c.text);
        // background() is what the bar reports; this checks that the same colour is really
        // painted.
        EXPECT_EQ(centreColour(bar), c.background);
    }
}

TEST(SnackBar, GoesAwayAfterItsDuration) {
    QWidget window;
    window.resize(400, 300);
    window.show();
    QPointer<ui::SnackBar> bar = ui::showSnackBar(&window, "Numéro copié", ui::SnackBarKind::Default, 20ms);
    // The 20 ms timer can only fire from the event loop, which has not run since the bar was
    // shown, so this does not depend on the machine's speed.
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(test::spinUntil([&] { return bar.isNull(); }));

    // A replaced snack bar goes at once, and its timer with it.
    QPointer<ui::SnackBar> shortOne = ui::showSnackBar(&window, "a", ui::SnackBarKind::Default, 10ms);
    QPointer<ui::SnackBar> longOne = ui::showSnackBar(&window, "b", ui::SnackBarKind::Default, 60s);
    test::drainEvents();
    EXPECT_TRUE(shortOne.isNull());
    EXPECT_TRUE(longOne && longOne->isVisible());
}

// In a dialog the message must leave the buttons at its foot usable.
TEST(SnackBar, LeavesADialogsButtonsUncovered) {
    QDialog dialog;
    auto* colonne = new QVBoxLayout(&dialog);
    colonne->addWidget(new QLabel(QStringLiteral("Paiement enregistré")));
    // The stretch pushes the buttons to the foot of the dialog, just where a snack bar would
    // otherwise sit.
    colonne->addStretch(1);
    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Close);
    colonne->addWidget(boutons);
    dialog.resize(420, 300);
    dialog.show();
    // Lets the layout settle, so that the positions compared below are final.
    test::drainEvents();
    ui::SnackBar* bar = ui::showSnackBar(boutons, "Numéro copié");
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->parentWidget(), &dialog);
    // The bar's geometry is relative to the dialog, its parent, so the button box is mapped to the
    // same coordinates before the two are compared.
    const QRect zoneBoutons(boutons->mapTo(&dialog, QPoint(0, 0)), boutons->size());
    EXPECT_FALSE(bar->geometry().intersects(zoneBoutons));
    // Moving the bar clear of the buttons must not push it out of the dialog.
    EXPECT_TRUE(dialog.rect().contains(bar->geometry()));

    // A page keeps it at the foot of its window.
    QWidget window;
    window.resize(420, 300);
    window.show();
    ui::SnackBar* enBas = ui::showSnackBar(&window, "Paiement enregistré");
    EXPECT_EQ(enBas->geometry().bottom(), window.height() - 16 - 1);
}

// An action offered beside the message runs once when pressed, and the message goes with it; in
// a dialog, its own button is not taken for one of the dialog's actions: a dialog without any keeps
// the message at its foot as it resizes.
TEST(SnackBar, RunsItsActionOnceAndGoes) {
    QDialog dialog;
    auto* colonne = new QVBoxLayout(&dialog);
    colonne->addWidget(new QLabel(QStringLiteral("Modifications")));
    colonne->addStretch(1);
    dialog.resize(420, 300);
    dialog.show();
    test::drainEvents();
    int pressions = 0;
    QPointer<ui::SnackBar> bar = ui::showSnackBar(&dialog, QStringLiteral("1 modification refusée."),
                                                  ui::SnackBarKind::Warning, ui::untilHidden,
                                                  {QStringLiteral("Voir"), [&] { ++pressions; }});
    ASSERT_TRUE(bar && bar->action());
    EXPECT_EQ(bar->action()->text(), QStringLiteral("Voir"));
    EXPECT_TRUE(bar->action()->isVisible());
    dialog.resize(440, 320);
    EXPECT_EQ(bar->geometry().bottom(), 320 - 16 - 1);

    // The click is handled before mouseClick returns, so the count and the missing current bar are
    // checked at once; the deletion needs the event loop and is checked after it.
    QTest::mouseClick(bar->action(), Qt::LeftButton);
    EXPECT_EQ(pressions, 1);
    EXPECT_EQ(ui::currentSnackBar(&dialog), nullptr);
    test::drainEvents();
    EXPECT_TRUE(bar.isNull());

    // Without one, none is shown.
    EXPECT_EQ(ui::showSnackBar(&dialog, QStringLiteral("Numéro copié"))->action(), nullptr);
}

TEST(TextField, ShowsItsMessageOnlyWhenChecked) {
    ui::TextField email;
    ui::TextField password;
    // A validator returns the message to show, or nullopt when the text is accepted. Trimming
    // makes a text of spaces count as empty.
    email.setValidator([](const QString& text) -> std::optional<QString> {
        if (text.trimmed().isEmpty())
            return QStringLiteral("L'email est requis");
        return std::nullopt;
    });
    password.setValidator([](const QString& text) -> std::optional<QString> {
        if (text.trimmed().isEmpty())
            return QStringLiteral("Le mot de passe est requis");
        return std::nullopt;
    });

    email.edit()->setText("");
    EXPECT_EQ(email.errorText(), "");
    // Both fields are checked, even after the first fails.
    EXPECT_FALSE(ui::validateAll({&email, &password}));
    EXPECT_EQ(email.errorText(), "L'email est requis");
    EXPECT_EQ(password.errorText(), "Le mot de passe est requis");
    // The flag is a dynamic property on the inner line edit, where a style sheet selector can
    // match it.
    EXPECT_TRUE(email.edit()->property("error").toBool());

    // Typing does not re-check.
    email.edit()->setText("a@b.ne");
    // The address is now acceptable, yet the old message stays until the next validateAll, which
    // runs the validators again and clears it.
    EXPECT_EQ(email.errorText(), "L'email est requis");
    password.edit()->setText("secret");
    EXPECT_TRUE(ui::validateAll({&email, &password}));
    EXPECT_EQ(email.errorText(), "");
    EXPECT_FALSE(email.edit()->property("error").toBool());
}

TEST(BusyButton, ShowsASpinnerInPlaceOfItsTextWhileBusy) {
    ui::BusyButton button("Se connecter");
    button.resize(300, 50);
    button.show();
    button.setBusy(true);
    EXPECT_FALSE(button.isEnabled());
    EXPECT_EQ(button.text(), "");
    // isVisible() is true only when the parents are shown as well, which is why the button was
    // shown first.
    EXPECT_TRUE(button.spinner()->isVisible());
    EXPECT_TRUE(button.spinner()->isSpinning());
    EXPECT_EQ(button.spinner()->geometry().center(), button.rect().center());

    button.setBusy(false);
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(button.text(), "Se connecter");
    EXPECT_FALSE(button.spinner()->isVisible());
    EXPECT_FALSE(button.spinner()->isSpinning());

    // A button disabled before stays disabled after.
    button.setEnabled(false);
    button.setBusy(true);
    button.setBusy(false);
    EXPECT_FALSE(button.isEnabled());
}

// A dialog's save lock sets the button's enabled state and its busy spell in either order; what
// the owner asked last holds once the spell ends, and nothing enables the button during it.
TEST(BusyButton, TheOwnersEnabledStateHoldsAfterTheBusySpellInAnyOrder) {
    enum Step { Enable, Disable, Busy, Idle };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool enabledAfter;
    };
    // In the first case, Enable arrives during the spell: the button stays disabled, the request
    // is remembered, and Idle then applies it, giving true. In the third, Disable arrives during
    // the spell and Idle must not undo it, giving false.
    const Case cases[] = {
        {"disabled then busy, enabled then idle (a save that failed)", {Disable, Busy, Enable, Idle}, true},
        {"busy then disabled, idle then enabled", {Busy, Disable, Idle, Enable}, true},
        {"disabled during the spell", {Busy, Disable, Idle}, false},
        {"disabled before, untouched during", {Disable, Busy, Idle}, false},
        {"a second spell after a failed one",
         {Disable, Busy, Enable, Idle, Disable, Busy, Enable, Idle},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        auto* button = new ui::BusyButton("Enregistrer", &parent);
        parent.show();
        for (const Step step : c.steps) {
            if (step == Enable || step == Disable)
                button->setEnabled(step == Enable);
            else
                button->setBusy(step == Busy);
            // Checked after every step, so an Enable that took effect in the middle of a spell
            // fails here even if the final state is right.
            if (button->isBusy()) {
                EXPECT_FALSE(button->isEnabled());
            }
        }
        EXPECT_EQ(button->isEnabled(), c.enabledAfter);
        EXPECT_EQ(button->text(), "Enregistrer");
    }

    // A parent that comes back during the spell does not enable it either.
    QWidget parent;
    auto* button = new ui::BusyButton("Enregistrer", &parent);
    parent.show();
    button->setBusy(true);
    // Qt passes a parent's change of enabled state on to its children, a route that does not go
    // through a call on the button itself.
    parent.setEnabled(false);
    parent.setEnabled(true);
    EXPECT_FALSE(button->isEnabled());
    button->setBusy(false);
    EXPECT_TRUE(button->isEnabled());
}

namespace {

// Fails in two ways on demand: a User event throws a standard exception with a two-line text, and
// User + 1 throws a plain int. Other events are counted and handled normally, so the count shows
// what got through.
class Throwing : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User)
            throw std::runtime_error("Mise en page impossible\nà la ligne 12 du tableau");
        if (event->type() == QEvent::User + 1)
            throw 42;
        ++handled;
        return QObject::event(event);
    }
    int handled = 0;
};

} // namespace

TEST(GuardedApplication, LogsAnErrorFromAnEventHandlerAndGoesOn) {
    // Collects the log entries made while it is in scope, so they can be counted and read below.
    log::ScopedLogCapture capture;
    Throwing receiver;
    std::ostringstream report;

    QEvent failing(QEvent::User);
    EXPECT_FALSE(ui::deliverGuarded(qApp, &receiver, &failing, report));
    const auto entries = capture.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, log::Level::Error);
    // The log message takes only the first line of the exception's text; the entry's error field
    // and the report keep all of it.
    EXPECT_EQ(entries[0].message, "Erreur Qt : Mise en page impossible");
    EXPECT_EQ(entries[0].error, "Mise en page impossible\nà la ligne 12 du tableau");
    const QString printed = QString::fromStdString(report.str());
    EXPECT_TRUE(printed.contains("std::runtime_error")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("Mise en page impossible\nà la ligne 12 du tableau"));

    // The next event is delivered as usual.
    QEvent ordinary(QEvent::Type(QEvent::User + 2));
    EXPECT_NO_THROW(ui::deliverGuarded(qApp, &receiver, &ordinary, report));
    EXPECT_EQ(receiver.handled, 1);

    // Drops the first failure's entry, so that the count of one below belongs to the second.
    capture.clear();
    QEvent odd(QEvent::Type(QEvent::User + 1));
    EXPECT_FALSE(ui::deliverGuarded(qApp, &receiver, &odd, report));
    ASSERT_EQ(capture.entries().size(), 1u);
    // A thrown int has no what() to quote, so the message is a fixed one and the type's name goes
    // to the report.
    EXPECT_EQ(capture.entries()[0].message, "Erreur Qt : exception inconnue");
    EXPECT_TRUE(QString::fromStdString(report.str()).contains("int"));
}

TEST(GuardedApplication, KeepsARealApplicationRunning) {
    // Runs a separate program, because an exception escaping a real event loop could end the whole
    // test process. The path comes from a build definition.
    QProcess probe;
    probe.start(QStringLiteral(KORVANE_GUARDED_APP_PROBE), {});
    ASSERT_TRUE(probe.waitForFinished(30000));
    const QString out = QString::fromUtf8(probe.readAllStandardOutput());
    const QString err = QString::fromUtf8(probe.readAllStandardError());
    // A normal exit with code 0 rules out a crash; the error output is attached to explain a
    // failure.
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(probe.exitCode(), 0) << err.toStdString();
    // Standard output carries the log lines, which stop after the first line of each error. The
    // complete text, with its second line and the exception's type, is looked for on standard
    // error.
    EXPECT_TRUE(out.contains("ERROR Erreur Qt : Minuterie en échec\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("ERROR Erreur Qt : Débordement de la mise en page\n")) << out.toStdString();
    // Printed by the probe itself, as evidence that it went on running despite the errors logged
    // above.
    EXPECT_TRUE(out.contains("CONTINUED")) << out.toStdString();
    EXPECT_TRUE(err.contains("Minuterie en échec\nsuite du rapport")) << err.toStdString();
    EXPECT_TRUE(err.contains("std::logic_error")) << err.toStdString();
}

TEST(Translations, TheFileDialogNamesKindsInFrenchAndDatesInTheApplicationsLocale) {
    QTranslator* translator = ui::installFrenchTranslations(*qApp);
    ASSERT_NE(translator, nullptr);
    QTemporaryDir dossier;
    ASSERT_TRUE(QDir(dossier.path()).mkdir(QStringLiteral("sous-dossier")));
    const QFileInfo sousDossier(dossier.filePath(QStringLiteral("sous-dossier")));
    EXPECT_EQ(QAbstractFileIconProvider().type(sousDossier), "Dossier");

    // A default-constructed QLocale takes the current default, so this keeps the value to put back
    // at the end.
    const QLocale avant;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    QFileDialog dialogue(nullptr, QStringLiteral("Choisir"), dossier.path());
    // Only Qt's own dialog is built on models that can be read here; a native one exposes none of
    // its rows.
    dialogue.setOption(QFileDialog::DontUseNativeDialog);
    ui::localiseFileDialog(dialogue);
    // Once localised, the dialog shows its files through a proxy model. The file system model is
    // its source, and indexes have to be mapped between the two.
    auto* fichiers = qobject_cast<QFileSystemModel*>(dialogue.proxyModel()->sourceModel());
    ASSERT_NE(fichiers, nullptr);
    const QModelIndex racine = dialogue.proxyModel()->mapFromSource(fichiers->index(dossier.path()));
    // QFileSystemModel reads directories in a background thread, so the single row appears only
    // after events have been processed.
    ASSERT_TRUE(test::spinUntil([&] { return dialogue.proxyModel()->rowCount(racine) == 1; }));
    const QModelIndex ligne = dialogue.proxyModel()->index(0, 0, racine);
    // In QFileSystemModel, column 2 is the kind of file and column 3 the date of last change.
    EXPECT_EQ(ligne.siblingAtColumn(2).data().toString(), "Dossier");
    EXPECT_EQ(ligne.siblingAtColumn(3).data().toString(),
              QLocale().toString(sousDossier.lastModified(), QLocale::ShortFormat));
    QLocale::setDefault(avant);
    // The translator is uninstalled and then deleted by the test, so that later tests see Qt's
    // texts untranslated.
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

TEST(Translations, GiveQtsOwnDialogsTheirFrenchTexts) {
    QTranslator* translator = ui::installFrenchTranslations(*qApp);
    ASSERT_NE(translator, nullptr);
    QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), "Annuler");
    // The ampersand marks the keyboard shortcut and is not part of the visible word: "&Oui"
    // becomes "Oui".
    EXPECT_EQ(buttons.button(QDialogButtonBox::Yes)->text().remove('&'), "Oui");
    QCoreApplication::removeTranslator(translator);
    delete translator;
}
