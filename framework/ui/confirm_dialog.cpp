/*
 * Builds a confirmation dialog and wires its answers: the cancel button rejects, the action button
 * accepts, and ask turns acceptance into a call to onConfirm. ask shows the dialog without
 * blocking and returns at once, so the answer arrives later through the accepted signal.
 */
#include "framework/ui/confirm_dialog.h"

#include "framework/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane::ui {

ConfirmDialog::ConfirmDialog(const QString& title, const QString& text, const QString& action, Kind kind,
                             QWidget* parent)
    : QDialog(parent)
    , title_(makeText(Text::Section, title))
    , text_(makeText(Text::Body, text, {.tone = Tone::Muted}))
    , cancel_(new QPushButton(QStringLiteral("Annuler")))
    , action_(new QPushButton(action)) {
    setObjectName(QStringLiteral("confirmDialog"));
    setWindowTitle(title);
    setMinimumWidth(360);
    title_->setObjectName(QStringLiteral("titreConfirmation"));
    title_->setWordWrap(true);
    text_->setObjectName(QStringLiteral("texteConfirmation"));
    text_->setWordWrap(true);
    cancel_->setObjectName(QStringLiteral("boutonAnnuler"));
    cancel_->setProperty("variant", QStringLiteral("text"));
    // An auto-default button takes over as the default when it gets the focus; turned off here,
    // the action button stays the default.
    cancel_->setAutoDefault(false);
    action_->setObjectName(QStringLiteral("boutonAction"));
    action_->setProperty("variant", kind == Kind::Destructive ? QStringLiteral("danger") : QString());
    action_->setDefault(true);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(action_, &QPushButton::clicked, this, &QDialog::accept);

    // The buttons were created without a parent; adding them to the layouts makes the dialog their
    // owner.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(12);
    column->addWidget(title_);
    column->addWidget(text_);
    column->addSpacing(8);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(action_);
    column->addLayout(buttons);
}

ConfirmDialog* ConfirmDialog::ask(QWidget* parent, const QString& title, const QString& text,
                                  const QString& action, std::function<void()> onConfirm, Kind kind) {
    auto* dialog = new ConfirmDialog(title, text, action, kind, parent);
    // The pointer returned below is therefore good only until the dialog has closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog is the context object too, so the connection and the callback it holds go away
    // with it. After a rejection onConfirm is dropped without being called.
    connect(dialog, &QDialog::accepted, dialog, [onConfirm = std::move(onConfirm)] {
        if (onConfirm)
            onConfirm();
    });
    dialog->open();
    return dialog;
}

} // namespace korvane::ui
