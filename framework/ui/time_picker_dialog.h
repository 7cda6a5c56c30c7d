#pragma once

#include <QDialog>
#include <QTime>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QSpinBox;

namespace korvane::ui {

struct TimePickerOptions {
    QTime initialTime{8, 0};
    // The line above the chosen time, such as "Heure de début".
    QString helpText = QStringLiteral("Choisir une heure");
};

// Hours and minutes in the 24-hour French form, opening on `initialTime` (08:00 when invalid).
// "OK" chooses the time shown; "Annuler" and Escape choose nothing.
class TimePickerDialog : public QDialog {
    Q_OBJECT
public:
    explicit TimePickerDialog(const TimePickerOptions& options, QWidget* parent = nullptr);

    QSpinBox* hours() const { return hours_; }
    QSpinBox* minutes() const { return minutes_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QString helpText() const;
    QTime time() const;
    // The chosen time once the dialog was accepted; nothing while open or after a cancel.
    std::optional<QTime> chosenTime() const { return chosen_; }

    void done(int result) override;

private:
    void showTime();

    QLabel* help_;
    QLabel* shown_;
    QSpinBox* hours_;
    QSpinBox* minutes_;
    QPushButton* ok_;
    QPushButton* cancel_;
    std::optional<QTime> chosen_;
};

// Opens a picker over `parent`'s window without blocking and calls `onDone` once with the chosen
// time, or nothing when it is cancelled or closed. The dialog deletes itself.
TimePickerDialog* pickTime(QWidget* parent, const TimePickerOptions& options,
                           std::function<void(std::optional<QTime>)> onDone);

} // namespace korvane::ui
