/*
 * Supplies the pieces that calendar dialogs are assembled from. The caller creates the dialog and
 * its widgets, has the calendar configured, then hands them all over to be arranged and wired. The
 * two buttons end the dialog through accept and reject, and both of those emit the finished signal
 * that openForChoice listens to.
 */
#include "framework/ui/calendar_dialog_parts.h"

#include "framework/ui/resources.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane::ui::calendar_parts {

// Built on first use and kept for the whole run, so the returned reference stays valid.
const QLocale& frenchLocale() {
    static const QLocale locale(QLocale::French, QLocale::France);
    return locale;
}

// Plain text keeps Qt from reading markup into the string, which QLabel would otherwise detect by
// itself.
QLabel* plainLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void setUpCalendar(QCalendarWidget* calendar, const QDialog* dialog, QDate first, QDate last) {
    calendar->setLocale(frenchLocale());
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setGridVisible(false);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    // Weekends look like any other day: schools open on Saturdays.
    QTextCharFormat day;
    // QCalendarWidget draws weekends in red unless told otherwise. The colour is copied here, so a
    // later palette change does not reach these two days.
    day.setForeground(dialog->palette().color(QPalette::Text));
    calendar->setWeekdayTextFormat(Qt::Saturday, day);
    calendar->setWeekdayTextFormat(Qt::Sunday, day);
    // The style's own arrows are drawn for a light bar; the bar is the highlight colour.
    initResources();
    // The arrows are reached by the object names Qt gives them inside its own widget. If a name is
    // not found, that button simply keeps the style's arrow.
    for (auto [name, image] : {std::pair{"qt_calendar_prevmonth", ":/korvane/ui/chevron_left_light.svg"},
                               std::pair{"qt_calendar_nextmonth", ":/korvane/ui/chevron_right_light.svg"}})
        if (auto* arrow = calendar->findChild<QToolButton*>(QString::fromLatin1(name)))
            arrow->setIcon(QIcon(QString::fromLatin1(image)));
    // An invalid date is skipped, which leaves the calendar's own bound on that side.
    if (first.isValid())
        calendar->setMinimumDate(first);
    if (last.isValid())
        calendar->setMaximumDate(last);
}

void layOut(QDialog* dialog, QLabel* help, QLabel* shown, QCalendarWidget* calendar, QPushButton* cancel,
            QPushButton* ok) {
    help->setProperty("textRole", QStringLiteral("labelLarge"));
    shown->setProperty("textRole", QStringLiteral("headlineMedium"));
    cancel->setProperty("variant", QStringLiteral("text"));
    ok->setProperty("variant", QStringLiteral("text"));
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);

    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(8);
    column->addWidget(help);
    column->addWidget(shown);
    column->addSpacing(8);
    calendar->setMinimumSize(320, 240);
    // The calendar is the one item with a stretch factor, so it takes the extra height when the
    // dialog grows.
    column->addWidget(calendar, 1);
    column->addLayout(buttons);
}

} // namespace korvane::ui::calendar_parts
