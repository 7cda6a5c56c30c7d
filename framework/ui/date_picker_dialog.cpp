/*
 * Lets the user choose one day in a calendar with optional bounds. The calendar itself holds the
 * highlighted day: date reads it back through clamp, and showDate rewrites the heading from it on
 * each selection change. Accepting and rejecting both end in done, which settles chosen_.
 */
#include "framework/ui/date_picker_dialog.h"

#include "framework/ui/calendar_dialog_parts.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

namespace korvane::ui {

using namespace calendar_parts;

QDate DatePickerDialog::clamp(QDate date, QDate first, QDate last) {
    // An invalid date falls back to the first bound, or to the last if there is no first; with
    // neither bound it stays invalid. With bounds of 1 and 31 March, 5 April gives 31 March.
    if (!date.isValid())
        date = first.isValid() ? first : last;
    if (first.isValid() && date < first)
        return first;
    if (last.isValid() && date > last)
        return last;
    return date;
}

DatePickerDialog::DatePickerDialog(const DatePickerOptions& options, QWidget* parent)
    : QDialog(parent)
    , first_(options.firstDate)
    , last_(options.lastDate)
    , help_(plainLabel(options.helpText))
    , shown_(plainLabel({}))
    , calendar_(new QCalendarWidget)
    , ok_(new QPushButton(QStringLiteral("OK")))
    , cancel_(new QPushButton(QStringLiteral("Annuler"))) {
    setObjectName(QStringLiteral("datePicker"));
    setWindowTitle(options.helpText);
    setLocale(frenchLocale());

    help_->setObjectName(QStringLiteral("datePickerHelp"));
    shown_->setObjectName(QStringLiteral("datePickerDate"));

    setUpCalendar(calendar_, this, first_, last_);
    calendar_->setSelectedDate(clamp(options.initialDate, first_, last_));
    connect(calendar_, &QCalendarWidget::selectionChanged, this, &DatePickerDialog::showDate);
    connect(calendar_, &QCalendarWidget::activated, this, [this] { accept(); });

    ok_->setObjectName(QStringLiteral("datePickerOk"));
    ok_->setDefault(true);
    cancel_->setObjectName(QStringLiteral("datePickerCancel"));
    layOut(this, help_, shown_, calendar_, cancel_, ok_);
    // The initial selection was made before selectionChanged was connected, so the heading has to
    // be filled here.
    showDate();
}

QString DatePickerDialog::helpText() const {
    return help_->text();
}

QDate DatePickerDialog::date() const {
    return clamp(calendar_->selectedDate(), first_, last_);
}

void DatePickerDialog::showDate() {
    const QString texte = frenchLocale().toString(date(), QStringLiteral("ddd d MMM yyyy"));
    // French day names start in lower case, so the first letter is raised: "lun. 3 mars 2025"
    // becomes "Lun. 3 mars 2025".
    shown_->setText(texte.isEmpty() ? texte : texte.left(1).toUpper() + texte.mid(1));
}

void DatePickerDialog::done(int result) {
    // Set before the base call, which emits the finished, accepted and rejected signals: a slot on
    // those can already read chosenDate.
    chosen_ = result == QDialog::Accepted ? std::optional(date()) : std::nullopt;
    QDialog::done(result);
}

DatePickerDialog* pickDate(QWidget* parent, const DatePickerOptions& options,
                           std::function<void(std::optional<QDate>)> onDone) {
    return openForChoice(new DatePickerDialog(options, parent), std::move(onDone),
                         &DatePickerDialog::chosenDate);
}

} // namespace korvane::ui
