#include "framework/ui/busy_button.h"

#include "framework/ui/spinner.h"

namespace korvane::ui {

BusyButton::BusyButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
    , spinner_(new Spinner(20, 2, this)) {
    spinner_->hide();
}

void BusyButton::setBusy(bool busy) {
    if (busy == busy_)
        return;
    busy_ = busy;
    if (busy) {
        enabledBefore_ = isEnabled();
        // Taken before disabling: the disabled text colour is greyed.
        if (!spinnerColor_.isValid()) {
            ensurePolished();
            spinner_->setColor(palette().color(QPalette::Active, QPalette::ButtonText));
        }
        text_ = text();
        setText(QString());
        setEnabled(false);
        placeSpinner();
        spinner_->show();
    } else {
        spinner_->hide();
        setText(text_);
        setEnabled(enabledBefore_);
    }
}

void BusyButton::setSpinnerColor(const QColor& color) {
    spinnerColor_ = color;
    spinner_->setColor(color);
}

void BusyButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    placeSpinner();
}

void BusyButton::placeSpinner() {
    const QSize size = spinner_->size();
    spinner_->move((width() - size.width()) / 2, (height() - size.height()) / 2);
}

} // namespace korvane::ui
