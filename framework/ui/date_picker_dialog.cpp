#include "framework/ui/date_picker_dialog.h"

#include "framework/ui/resources.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane::ui {

namespace {

const QLocale& francais() {
    static const QLocale locale(QLocale::French, QLocale::France);
    return locale;
}

QLabel* texteSimple(const QString& texte) {
    auto* label = new QLabel(texte);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

QDate DatePickerDialog::clamp(QDate date, QDate first, QDate last) {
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
    , help_(texteSimple(options.helpText))
    , shown_(texteSimple({}))
    , calendar_(new QCalendarWidget)
    , ok_(new QPushButton(QStringLiteral("OK")))
    , cancel_(new QPushButton(QStringLiteral("Annuler"))) {
    setObjectName(QStringLiteral("datePicker"));
    setWindowTitle(options.helpText);
    setLocale(francais());

    help_->setObjectName(QStringLiteral("datePickerHelp"));
    help_->setProperty("textRole", QStringLiteral("labelLarge"));
    shown_->setObjectName(QStringLiteral("datePickerDate"));
    shown_->setProperty("textRole", QStringLiteral("headlineMedium"));

    calendar_->setLocale(francais());
    calendar_->setFirstDayOfWeek(Qt::Monday);
    calendar_->setGridVisible(false);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar_->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    // Weekends look like any other day: schools open on Saturdays.
    QTextCharFormat jour;
    jour.setForeground(palette().color(QPalette::Text));
    calendar_->setWeekdayTextFormat(Qt::Saturday, jour);
    calendar_->setWeekdayTextFormat(Qt::Sunday, jour);
    // The style's own arrows are drawn for a light bar; the bar is the highlight colour.
    initResources();
    for (auto [nom, image] : {std::pair{"qt_calendar_prevmonth", ":/korvane/ui/chevron_left_light.svg"},
                              std::pair{"qt_calendar_nextmonth", ":/korvane/ui/chevron_right_light.svg"}})
        if (auto* fleche = calendar_->findChild<QToolButton*>(QString::fromLatin1(nom)))
            fleche->setIcon(QIcon(QString::fromLatin1(image)));
    if (first_.isValid())
        calendar_->setMinimumDate(first_);
    if (last_.isValid())
        calendar_->setMaximumDate(last_);
    calendar_->setSelectedDate(clamp(options.initialDate, first_, last_));
    connect(calendar_, &QCalendarWidget::selectionChanged, this, &DatePickerDialog::showDate);
    connect(calendar_, &QCalendarWidget::activated, this, [this] { accept(); });

    ok_->setObjectName(QStringLiteral("datePickerOk"));
    ok_->setDefault(true);
    cancel_->setObjectName(QStringLiteral("datePickerCancel"));
    cancel_->setProperty("variant", QStringLiteral("text"));
    ok_->setProperty("variant", QStringLiteral("text"));
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(cancel_);
    boutons->addWidget(ok_);

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(24, 20, 24, 16);
    colonne->setSpacing(8);
    colonne->addWidget(help_);
    colonne->addWidget(shown_);
    colonne->addSpacing(8);
    calendar_->setMinimumSize(320, 240);
    colonne->addWidget(calendar_, 1);
    colonne->addLayout(boutons);
    showDate();
}

QString DatePickerDialog::helpText() const {
    return help_->text();
}

QDate DatePickerDialog::date() const {
    return clamp(calendar_->selectedDate(), first_, last_);
}

void DatePickerDialog::showDate() {
    const QString texte = francais().toString(date(), QStringLiteral("ddd d MMM yyyy"));
    shown_->setText(texte.isEmpty() ? texte : texte.left(1).toUpper() + texte.mid(1));
}

void DatePickerDialog::done(int result) {
    chosen_ = result == QDialog::Accepted ? std::optional(date()) : std::nullopt;
    QDialog::done(result);
}

DatePickerDialog* pickDate(QWidget* parent, const DatePickerOptions& options,
                           std::function<void(std::optional<QDate>)> onDone) {
    auto* dialog = new DatePickerDialog(options, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, onDone = std::move(onDone)](int) {
        if (onDone)
            onDone(dialog->chosenDate());
    });
    dialog->open();
    return dialog;
}

} // namespace korvane::ui
