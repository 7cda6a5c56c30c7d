#pragma once

#include <QDate>
#include <QDialog>

#include <functional>
#include <optional>

class QCalendarWidget;
class QLabel;
class QPushButton;

namespace korvane::ui {

struct DateRange {
    QDate start;
    QDate end;
    friend bool operator==(const DateRange&, const DateRange&) = default;
};

struct DateRangePickerOptions {
    // Preselected when valid.
    std::optional<DateRange> initialRange{};
    QDate firstDate{};
    QDate lastDate{};
    QString helpText = QStringLiteral("Choisir une période");
};

// A French calendar (weeks from Monday) for a range of days within `firstDate`..`lastDate`: the
// first day picked starts the range, the second ends it (a day before the start starts it again),
// a third starts a new range. The range is shaded; "OK" takes it once both ends are set,
// "Annuler" and Escape take nothing.
class DateRangePickerDialog : public QDialog {
    Q_OBJECT
public:
    explicit DateRangePickerDialog(const DateRangePickerOptions& options, QWidget* parent = nullptr);

    QCalendarWidget* calendar() const { return calendar_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    // What the heading shows: "01/03/2025 → 15/03/2025", or the start and "…" while the end is missing.
    QString rangeText() const;
    // A day picked with the mouse or the keyboard; days out of bounds are ignored.
    void pickDay(QDate day);
    // The range being picked; nothing until both ends are set.
    std::optional<DateRange> range() const;
    // The range once the dialog was accepted; nothing while open or after a cancel.
    std::optional<DateRange> chosenRange() const { return chosen_; }

    void done(int result) override;

private:
    void showRange();

    QDate first_;
    QDate last_;
    QDate start_;
    QDate end_;
    QDate shadedStart_;
    QDate shadedEnd_;
    QLabel* help_;
    QLabel* shown_;
    QCalendarWidget* calendar_;
    QPushButton* ok_;
    QPushButton* cancel_;
    std::optional<DateRange> chosen_;
};

// Opens the picker over `parent`'s window without blocking and calls `onDone` once with the chosen
// range, or nothing when it is cancelled or closed. The dialog deletes itself.
DateRangePickerDialog* pickDateRange(QWidget* parent, const DateRangePickerOptions& options,
                                     std::function<void(std::optional<DateRange>)> onDone);

} // namespace korvane::ui
