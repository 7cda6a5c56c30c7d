/*
 * Lets the user pick a range on a single calendar, one day at a time. start_ and end_ hold the
 * range in progress: neither set, the start alone, or both with start_ not after end_. pickDay
 * moves between these states, and showRange redraws the shading, the heading and the OK button
 * from them, so it has to run after each change. done copies a finished range into chosen_ when
 * the dialog is accepted.
 */
#include "framework/ui/date_range_picker_dialog.h"

#include "framework/ui/calendar_dialog_parts.h"
#include "framework/ui/date_picker_dialog.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTextCharFormat>

namespace korvane::ui {

using namespace calendar_parts;

namespace {

QString jour(QDate d) {
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

DateRangePickerDialog::DateRangePickerDialog(const DateRangePickerOptions& options, QWidget* parent)
    : QDialog(parent)
    , first_(options.firstDate)
    , last_(options.lastDate)
    , help_(plainLabel(options.helpText))
    , shown_(plainLabel({}))
    , calendar_(new QCalendarWidget)
    , ok_(new QPushButton(QStringLiteral("OK")))
    , cancel_(new QPushButton(QStringLiteral("Annuler"))) {
    setObjectName(QStringLiteral("dateRangePicker"));
    setWindowTitle(options.helpText);
    setLocale(frenchLocale());
    shown_->setObjectName(QStringLiteral("dateRangePickerRange"));

    setUpCalendar(calendar_, this, first_, last_);

    // A range with one invalid end is ignored as a whole, which leaves both ends unset.
    if (options.initialRange && options.initialRange->start.isValid() &&
        options.initialRange->end.isValid()) {
        // Each end is clamped on its own, so a range wholly outside the bounds shrinks to one day:
        // with 1 March as the first day, 10 to 20 February becomes 1 March to 1 March.
        start_ = DatePickerDialog::clamp(options.initialRange->start, first_, last_);
        end_ = DatePickerDialog::clamp(options.initialRange->end, first_, last_);
        // Reversed ends are put in order, as the shading loop runs forward from start to end.
        if (end_ < start_)
            std::swap(start_, end_);
        calendar_->setSelectedDate(end_);
    } else {
        calendar_->setSelectedDate(DatePickerDialog::clamp(QDate(), first_, last_));
    }
    // A click and Return on a day both pick it.
    connect(calendar_, &QCalendarWidget::clicked, this, &DateRangePickerDialog::pickDay);
    connect(calendar_, &QCalendarWidget::activated, this, &DateRangePickerDialog::pickDay);

    ok_->setObjectName(QStringLiteral("dateRangePickerOk"));
    cancel_->setObjectName(QStringLiteral("dateRangePickerCancel"));
    // Return in the calendar picks a day, so neither button may answer it as the dialog's default.
    ok_->setAutoDefault(false);
    cancel_->setAutoDefault(false);
    layOut(this, help_, shown_, calendar_, cancel_, ok_);
    showRange();
}

void DateRangePickerDialog::pickDay(QDate day) {
    if (!day.isValid() || (first_.isValid() && day < first_) || (last_.isValid() && day > last_))
        return;
    // A new range begins when none is started, when the last one is complete, or when the day
    // precedes the start. Picking 10, 15 and 12 March gives 10 to 15, then a new start on the
    // 12th. Picking the start day again ends a one-day range.
    if (!start_.isValid() || end_.isValid() || day < start_) {
        start_ = day;
        end_ = {};
    } else {
        end_ = day;
    }
    showRange();
}

std::optional<DateRange> DateRangePickerDialog::range() const {
    if (!start_.isValid() || !end_.isValid())
        return std::nullopt;
    return DateRange{start_, end_};
}

QString DateRangePickerDialog::rangeText() const {
    return shown_->text();
}

void DateRangePickerDialog::showRange() {
    // Clear the previous shading, then shade the days of the range.
    for (QDate d = shadedStart_; d.isValid() && d <= shadedEnd_; d = d.addDays(1))
        calendar_->setDateTextFormat(d, QTextCharFormat());
    // The shaded days are kept apart from start_ and end_, because pickDay has already changed
    // those by the time the next call clears the old shading.
    shadedStart_ = start_;
    shadedEnd_ = end_.isValid() ? end_ : start_;
    QTextCharFormat plage;
    QColor fond = palette().color(QPalette::Highlight);
    fond.setAlpha(60);
    plage.setBackground(fond);
    for (QDate d = shadedStart_; d.isValid() && d <= shadedEnd_; d = d.addDays(1))
        calendar_->setDateTextFormat(d, plage);

    if (!start_.isValid())
        shown_->setText(QStringLiteral("Début → Fin"));
    else if (!end_.isValid())
        shown_->setText(jour(start_) + QStringLiteral(" → …"));
    else
        shown_->setText(jour(start_) + QStringLiteral(" → ") + jour(end_));
    ok_->setEnabled(range().has_value());
}

void DateRangePickerDialog::done(int result) {
    // range gives nothing while an end is missing, so accepting from code with an unfinished range
    // leaves chosen_ empty too.
    chosen_ = result == QDialog::Accepted ? range() : std::nullopt;
    QDialog::done(result);
}

DateRangePickerDialog* pickDateRange(QWidget* parent, const DateRangePickerOptions& options,
                                     std::function<void(std::optional<DateRange>)> onDone) {
    return openForChoice(new DateRangePickerDialog(options, parent), std::move(onDone),
                         &DateRangePickerDialog::chosenRange);
}

} // namespace korvane::ui
