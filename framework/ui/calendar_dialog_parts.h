#pragma once

#include <QDate>
#include <QDialog>

#include <functional>
#include <utility>

class QCalendarWidget;
class QLabel;
class QLocale;
class QPushButton;
class QString;

namespace korvane::ui::calendar_parts {

// What the day picker and the period picker share: French calendar, same look, same layout.
const QLocale& frenchLocale();
QLabel* plainLabel(const QString& text);

// French, weeks from Monday, weekends drawn like other days, light arrows on the coloured bar,
// days outside [first, last] (an invalid bound is open) not selectable.
void setUpCalendar(QCalendarWidget* calendar, const QDialog* dialog, QDate first, QDate last);

// The help line, the chosen value in large, the calendar, then Annuler and OK at the end.
void layOut(QDialog* dialog, QLabel* help, QLabel* shown, QCalendarWidget* calendar, QPushButton* cancel,
            QPushButton* ok);

// Opens `dialog` without blocking, deleted once closed, and calls `onDone` once with what `chosen`
// returns then (nothing after a cancel).
template <class Dialog, class Value>
Dialog* openForChoice(Dialog* dialog, std::function<void(Value)> onDone, Value (Dialog::*chosen)() const) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, chosen, onDone = std::move(onDone)](int) {
        if (onDone)
            onDone((dialog->*chosen)());
    });
    dialog->open();
    return dialog;
}

} // namespace korvane::ui::calendar_parts
