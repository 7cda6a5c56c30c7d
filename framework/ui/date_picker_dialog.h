#pragma once

#include <QDate>
#include <QDialog>

#include <functional>
#include <optional>

class QCalendarWidget;
class QLabel;
class QPushButton;

namespace korvane::ui {

struct DatePickerOptions {
    QDate initialDate{};
    QDate firstDate{};
    QDate lastDate{};
    // The line above the chosen date, such as "Date de début".
    QString helpText = QStringLiteral("Choisir une date");
};

// A calendar in French (month and day names, weeks from Monday) that offers only the days from
// `firstDate` to `lastDate`, opening on `initialDate` (brought within the bounds). "OK" and a
// double click choose the highlighted day; "Annuler" and Escape choose nothing.
class DatePickerDialog : public QDialog {
    Q_OBJECT
public:
    explicit DatePickerDialog(const DatePickerOptions& options, QWidget* parent = nullptr);

    QCalendarWidget* calendar() const { return calendar_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QString helpText() const;
    // The highlighted day, always within the bounds.
    QDate date() const;
    // The chosen day once the dialog was accepted; nothing while open or after a cancel.
    std::optional<QDate> chosenDate() const { return chosen_; }

    static QDate clamp(QDate date, QDate first, QDate last);

    void done(int result) override;

private:
    void showDate();

    QDate first_;
    QDate last_;
    QLabel* help_;
    QLabel* shown_;
    QCalendarWidget* calendar_;
    QPushButton* ok_;
    QPushButton* cancel_;
    std::optional<QDate> chosen_;
};

// Opens a picker over `parent`'s window without blocking and calls `onDone` once with the
// chosen day, or nothing when it is cancelled or closed. The dialog deletes itself.
DatePickerDialog* pickDate(QWidget* parent, const DatePickerOptions& options,
                           std::function<void(std::optional<QDate>)> onDone);

} // namespace korvane::ui
