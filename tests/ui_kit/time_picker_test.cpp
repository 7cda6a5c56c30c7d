/*
 * Opens the time picker, works it as a user would and checks what its callback receives. A helper
 * stores the number of calls and the optional time in a local record, which the callback holds by
 * reference and which must therefore outlive the dialog's answer. Accepting gives one call with
 * the time, while Cancel or Escape gives one call with an empty optional.
 */
#include "framework/ui/time_picker_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace korvane::ui;

namespace {

// The count tells a call that brought no time from no call at all.
struct Choix {
    int appels = 0;
    std::optional<QTime> heure;
};

TimePickerDialog* ouvrir(QWidget& parent, Choix& choix, TimePickerOptions options = {}) {
    return pickTime(&parent, options, [&choix](std::optional<QTime> h) {
        ++choix.appels;
        choix.heure = h;
    });
}

} // namespace

TEST(TimePicker, OpensOnTheGivenTimeWindowModalAndGivesTheChosenOne) {
    QWidget parent;
    parent.show();
    Choix choix;
    TimePickerDialog* dialogue = ouvrir(parent, choix);
    EXPECT_EQ(dialogue->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialogue->time(), QTime(8, 0));
    EXPECT_EQ(dialogue->findChild<QLabel*>("timePickerTime")->text(), "08:00");

    dialogue->hours()->setValue(9);
    dialogue->minutes()->setValue(59);
    EXPECT_EQ(dialogue->findChild<QLabel*>("timePickerTime")->text(), "09:59");
    // The guard is taken before the click, since the raw pointer is not to be trusted afterwards.
    QPointer<TimePickerDialog> garde = dialogue;
    QTest::mouseClick(dialogue->okButton(), Qt::LeftButton);
    EXPECT_EQ(choix.appels, 1);
    EXPECT_EQ(choix.heure, QTime(9, 59));
    // Runs the pending deleteLater() at once, without a full event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(garde.isNull());
}

TEST(TimePicker, ACancelOrEscapeGivesNothing) {
    QWidget parent;
    parent.show();
    for (int maniere = 0; maniere < 2; ++maniere) {
        Choix choix;
        TimePickerDialog* dialogue = ouvrir(parent, choix, {.initialTime = QTime(14, 30)});
        EXPECT_EQ(dialogue->time(), QTime(14, 30));
        // The hour is changed first, so an abandoned edit would show up in the result.
        dialogue->hours()->setValue(10);
        if (maniere == 0)
            QTest::mouseClick(dialogue->cancelButton(), Qt::LeftButton);
        else
            QTest::keyClick(dialogue, Qt::Key_Escape);
        EXPECT_EQ(choix.appels, 1) << maniere;
        EXPECT_FALSE(choix.heure) << maniere;
    }
}
