/*
 * Exercises the date picker dialog on its own: what it opens on, what its callback receives, how
 * it keeps to its bounds and how its month bar is painted. Tests open it through `ouvrir`, act on
 * its calendar or buttons, then read the `Choix` that the callback filled. The callback runs
 * during the click or key press itself, so the answer can be checked without running the event
 * loop.
 */
#include "framework/ui/date_picker_dialog.h"
#include "support/async_test.h"
#include "support/scoped_theme.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::ui;

namespace {

const DatePickerOptions kBornes{.initialDate = QDate(2026, 10, 1),
                                .firstDate = QDate(2020, 1, 1),
                                .lastDate = QDate(2050, 1, 1),
                                .helpText = QStringLiteral("Date de debut")};

// `appele` separates a callback that ran without a date, which is a cancel, from one that did not
// run.
struct Choix {
    bool appele = false;
    std::optional<QDate> date;
};

// The callback keeps a reference to `choix`, which must therefore live until the dialog has
// answered.
DatePickerDialog* ouvrir(QWidget& parent, Choix& choix, DatePickerOptions options = kBornes) {
    return pickDate(&parent, options, [&choix](std::optional<QDate> d) {
        choix.appele = true;
        choix.date = d;
    });
}

} // namespace

TEST(DatePicker, OpensOnTheGivenDateInFrenchAndGivesTheChosenDay) {
    QWidget parent;
    parent.show();
    Choix choix;
    DatePickerDialog* dialogue = ouvrir(parent, choix);
    EXPECT_EQ(dialogue->calendar()->selectedDate(), QDate(2026, 10, 1));
    EXPECT_EQ(dialogue->calendar()->monthShown(), 10);
    EXPECT_EQ(dialogue->calendar()->locale().language(), QLocale::French);
    EXPECT_EQ(dialogue->calendar()->firstDayOfWeek(), Qt::Monday);
    EXPECT_EQ(dialogue->helpText(), "Date de debut");
    // The heading shortens both names: 1 October 2026 is a Thursday, hence "Jeu." and "oct.".
    EXPECT_EQ(dialogue->findChild<QLabel*>("datePickerDate")->text(), "Jeu. 1 oct. 2026");

    dialogue->calendar()->setSelectedDate(QDate(2026, 10, 15));
    QTest::mouseClick(dialogue->okButton(), Qt::LeftButton);
    EXPECT_TRUE(choix.appele);
    EXPECT_EQ(choix.date, QDate(2026, 10, 15));
}

TEST(DatePicker, ACancelGivesNoDate) {
    QWidget parent;
    parent.show();
    // The first pass cancels with the button, the second with Escape; both must answer in the same
    // way.
    for (int maniere = 0; maniere < 2; ++maniere) {
        Choix choix;
        QPointer<DatePickerDialog> dialogue = ouvrir(parent, choix);
        // Moving the selection first proves that a cancel drops it instead of returning the last
        // day shown.
        dialogue->calendar()->setSelectedDate(QDate(2027, 1, 5));
        if (maniere == 0)
            QTest::mouseClick(dialogue->cancelButton(), Qt::LeftButton);
        else
            QTest::keyClick(dialogue, Qt::Key_Escape);
        EXPECT_TRUE(choix.appele);
        EXPECT_FALSE(choix.date);
        // Deletion is deferred, so the guarded pointer becomes null once the events have run.
        test::drainEvents();
        EXPECT_FALSE(dialogue); // deleted on close
    }
}

TEST(DatePicker, NoDayOutsideItsBoundsCanBeChosen) {
    QWidget parent;
    parent.show();
    // Pairs an opening date with the day expected: one day too early moves up to the first bound,
    // one day too late moves down to the last, and an invalid date takes the first. Both bounds
    // can be chosen themselves.
    const std::pair<QDate, QDate> cas[] = {
        {QDate(2019, 12, 31), QDate(2020, 1, 1)},
        {QDate(2050, 1, 2), QDate(2050, 1, 1)},
        {QDate(), QDate(2020, 1, 1)},
    };
    for (const auto& [ouverture, attendu] : cas) {
        Choix choix;
        DatePickerOptions options = kBornes;
        options.initialDate = ouverture;
        DatePickerDialog* dialogue = ouvrir(parent, choix, options);
        EXPECT_EQ(dialogue->date(), attendu);
        // Selecting beyond the bounds moves nothing past them.
        dialogue->calendar()->setSelectedDate(QDate(1999, 5, 5));
        EXPECT_GE(dialogue->date(), QDate(2020, 1, 1));
        dialogue->calendar()->setSelectedDate(QDate(2077, 5, 5));
        EXPECT_LE(dialogue->date(), QDate(2050, 1, 1));
        // Key input takes another path than setSelectedDate, so the bounds are checked once more
        // on the date that OK returns.
        QTest::keyClick(dialogue->calendar(), Qt::Key_PageDown, Qt::ControlModifier);
        QTest::mouseClick(dialogue->okButton(), Qt::LeftButton);
        ASSERT_TRUE(choix.date);
        EXPECT_GE(*choix.date, QDate(2020, 1, 1));
        EXPECT_LE(*choix.date, QDate(2050, 1, 1));
    }
}

// Pointed at, the month bar's buttons keep the bar's colour under a light arrow or text, where the
// style drew a white square over the light arrow.
TEST(DatePicker, TheMonthBarsButtonsStayReadableUnderThePointer) {
    test::ScopedAppTheme theme;
    QWidget parent;
    parent.show();
    Choix choix;
    DatePickerDialog* dialogue = ouvrir(parent, choix);
    test::drainEvents();
    // These object names belong to the inside of QCalendarWidget, so the assertions would stop the
    // test if Qt renamed them.
    auto* barre = dialogue->calendar()->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"));
    ASSERT_TRUE(barre);
    for (const char* nom : {"qt_calendar_prevmonth", "qt_calendar_nextmonth", "qt_calendar_monthbutton",
                            "qt_calendar_yearbutton"}) {
        auto* bouton = dialogue->calendar()->findChild<QToolButton*>(QString::fromLatin1(nom));
        ASSERT_TRUE(bouton) << nom;
        // Sets the hover state without moving a real pointer, and clears it after the picture so
        // the next button is examined alone.
        bouton->setAttribute(Qt::WA_UnderMouse, true);
        // Grabs the area from the bar, not from the button, so the bar's colour behind a
        // transparent button is included.
        const QImage image = barre->grab(bouton->geometry()).toImage();
        bouton->setAttribute(Qt::WA_UnderMouse, false);
        int clairs = 0;
        int sombres = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // Lightness runs from 0 to 255; values from 160 to 220 count as neither light nor
                // dark. A 30 by 20 button has 600 pixels, so at least 301 must be dark, and at
                // least 5 light ones must form the arrow or text.
                const int l = image.pixelColor(x, y).lightness();
                clairs += l > 220;
                sombres += l < 160;
            }
        const int total = image.width() * image.height();
        EXPECT_GT(sombres, total / 2) << nom << " : " << sombres << " / " << total;
        EXPECT_GT(clairs, 4) << nom;
    }
    dialogue->reject();
}
