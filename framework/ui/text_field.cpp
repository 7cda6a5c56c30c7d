/*
 * A line edit with its error message underneath, checked when the caller asks. `validate` passes
 * the validator's verdict to `setErrorText`, which keeps the message, its visibility and the
 * edit's `error` property in step.
 */
#include "framework/ui/text_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

namespace korvane::ui {

TextField::TextField(QWidget* parent)
    : QWidget(parent)
    , edit_(new QLineEdit(this))
    , error_(new QLabel(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(edit_);
    layout->addWidget(error_);
    error_->setObjectName(QStringLiteral("fieldError"));
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->hide();
    setFocusProxy(edit_);
}

QString TextField::text() const {
    return edit_->text();
}

bool TextField::validate() {
    // Without a validator the field is valid, and any earlier error is cleared.
    const std::optional<QString> message = validator_ ? validator_(edit_->text()) : std::nullopt;
    setErrorText(message.value_or(QString()));
    return !message;
}

QString TextField::errorText() const {
    // Tests the label's own hidden flag, so an error set before the form is on screen is still
    // reported.
    return error_->isHidden() ? QString() : error_->text();
}

void TextField::setErrorText(const QString& text) {
    error_->setText(text);
    error_->setVisible(!text.isEmpty());
    // The style sheet draws the red border from this property; re-polish to apply it.
    edit_->setProperty("error", !text.isEmpty());
    edit_->style()->unpolish(edit_);
    edit_->style()->polish(edit_);
    edit_->update();
}

bool validateAll(std::initializer_list<TextField*> fields) {
    bool valid = true;
    // `validate` stands before `&&`, so the fields after a failing one are checked too and show
    // their own errors.
    for (TextField* field : fields)
        valid = field->validate() && valid;
    return valid;
}

} // namespace korvane::ui
