#include "framework/ui/busy_button.h"

#include "framework/ui/spinner.h"

#include <QEvent>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <utility>

namespace korvane::ui {

// The owner's wish is Qt's own flag: WA_ForceDisabled is set by setEnabled(false) and cleared by
// setEnabled(true), and nothing else touches it. A busy button is disabled without keeping that
// flag, so whatever the owner asks meanwhile is still there when the spell ends.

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
        // Taken before disabling: the disabled text colour is greyed.
        if (!spinnerColor_.isValid()) {
            ensurePolished();
            spinner_->setColor(palette().color(QPalette::Active, QPalette::ButtonText));
        }
        icon_ = icon();
        if (icon_.isNull()) {
            text_ = text();
            setText(QString());
            spinner_->setDiameter(20);
        } else {
            // A blank of the icon's size keeps the label where it was.
            QPixmap blank(iconSize());
            blank.fill(Qt::transparent);
            setIcon(QIcon(blank));
            spinner_->setDiameter(std::min(iconSize().width(), iconSize().height()));
        }
        holdDisabled();
        placeSpinner();
        spinner_->show();
    } else {
        spinner_->hide();
        if (icon_.isNull())
            setText(text_);
        else
            setIcon(std::exchange(icon_, QIcon()));
        setEnabled(!testAttribute(Qt::WA_ForceDisabled));
    }
}

void BusyButton::holdDisabled() {
    const bool wanted = !testAttribute(Qt::WA_ForceDisabled);
    holding_ = true;
    setEnabled(false);
    setAttribute(Qt::WA_ForceDisabled, !wanted);
    holding_ = false;
}

void BusyButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    // The owner enabled it, or its parent came back: still busy, so still disabled.
    if (event->type() == QEvent::EnabledChange && busy_ && !holding_ && isEnabled())
        holdDisabled();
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
    if (icon_.isNull()) {
        spinner_->move((width() - size.width()) / 2, (height() - size.height()) / 2);
        return;
    }
    // Where the style draws the icon: icon, 4 pixels, label, centred together in the contents.
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const int label = text().isEmpty() ? 0 : option.fontMetrics.horizontalAdvance(text()) + 4;
    const int left = contents.x() + (contents.width() - iconSize().width() - label) / 2;
    spinner_->move(left + (iconSize().width() - size.width()) / 2,
                   contents.y() + (contents.height() - size.height()) / 2);
}

} // namespace korvane::ui
