/*
 * Lets the user pick a time with two spin boxes and repeats it as text above them. The spin boxes
 * hold the picked value while the dialog is open: time() reads them, and showTime() copies it to
 * the label at each change. Both buttons end in done(), which sets chosen_ from the result code,
 * and pickTime() hands openForChoice() the getter that reads it.
 */
#include "framework/ui/time_picker_dialog.h"

#include "framework/ui/calendar_dialog_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace korvane::ui {

using namespace calendar_parts;

namespace {

QSpinBox* champ(const char* nom, int maximum, int valeur, const QString& suffixe) {
    auto* spin = new QSpinBox;
    spin->setObjectName(QString::fromLatin1(nom));
    spin->setRange(0, maximum);
    // Stepping past an end goes round: 59 min plus one gives 0 min, with no carry into the hours.
    spin->setWrapping(true);
    spin->setValue(valeur);
    spin->setSuffix(suffixe);
    return spin;
}

} // namespace

TimePickerDialog::TimePickerDialog(const TimePickerOptions& options, QWidget* parent)
    : QDialog(parent)
    , help_(plainLabel(options.helpText))
    , shown_(plainLabel({})) {
    // Seconds are dropped: an initial time of 14:37:52 opens on 14:37.
    const QTime depart = options.initialTime.isValid() ? options.initialTime : QTime(8, 0);
    hours_ = champ("timePickerHours", 23, depart.hour(), QStringLiteral(" h"));
    minutes_ = champ("timePickerMinutes", 59, depart.minute(), QStringLiteral(" min"));
    ok_ = new QPushButton(QStringLiteral("OK"));
    cancel_ = new QPushButton(QStringLiteral("Annuler"));
    setObjectName(QStringLiteral("timePicker"));
    setWindowTitle(options.helpText);
    setLocale(frenchLocale());
    help_->setObjectName(QStringLiteral("timePickerHelp"));
    shown_->setObjectName(QStringLiteral("timePickerTime"));
    ok_->setObjectName(QStringLiteral("timePickerOk"));
    ok_->setDefault(true);
    cancel_->setObjectName(QStringLiteral("timePickerCancel"));

    auto* champs = new QHBoxLayout;
    champs->addWidget(hours_);
    champs->addWidget(minutes_);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(cancel_);
    boutons->addWidget(ok_);
    auto* colonne = new QVBoxLayout(this);
    colonne->addWidget(help_);
    colonne->addWidget(shown_);
    colonne->addLayout(champs);
    colonne->addLayout(boutons);

    connect(hours_, &QSpinBox::valueChanged, this, &TimePickerDialog::showTime);
    connect(minutes_, &QSpinBox::valueChanged, this, &TimePickerDialog::showTime);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // The spin boxes got their values before the connections were made, so the label needs this
    // first fill.
    showTime();
}

QString TimePickerDialog::helpText() const {
    return help_->text();
}

QTime TimePickerDialog::time() const {
    return QTime(hours_->value(), minutes_->value());
}

void TimePickerDialog::showTime() {
    shown_->setText(time().toString(QStringLiteral("HH:mm")));
}

void TimePickerDialog::done(int result) {
    // accept() and reject() both come through here. chosen_ is set before the base call, which
    // emits finished(), so a handler of that signal already reads the final chosenTime().
    chosen_ = result == QDialog::Accepted ? std::optional(time()) : std::nullopt;
    QDialog::done(result);
}

TimePickerDialog* pickTime(QWidget* parent, const TimePickerOptions& options,
                           std::function<void(std::optional<QTime>)> onDone) {
    return openForChoice(new TimePickerDialog(options, parent), std::move(onDone),
                         &TimePickerDialog::chosenTime);
}

} // namespace korvane::ui
