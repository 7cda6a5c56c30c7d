/*
 * Builds a modal notice that sends the user to the school's administrator for a new password. The
 * constructor does all the work; the one button goes through the button box to accept(), which
 * closes the dialog, and no result is passed on to the page.
 */
#include "features/auth/presentation/pages/mot_de_passe_oublie_dialog.h"

#include "framework/ui/text.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

MotDePasseOublieDialog::MotDePasseOublieDialog(QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("motDePasseOublieDialog"));
    const QString title = QStringLiteral("Mot de passe oublié");
    setWindowTitle(title);
    setModal(true);

    auto* heading = ui::makeText(ui::Text::Section, title, {.size = ui::TextSize::Large}, this);
    heading->setObjectName(QStringLiteral("dialogTitle"));

    auto* text =
        ui::makeText(ui::Text::Body,
                     QStringLiteral("Veuillez contacter l'administrateur de votre établissement pour "
                                    "réinitialiser votre mot de passe."),
                     {}, this);
    text->setObjectName(QStringLiteral("dialogText"));
    text->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(this);
    // The accept role is what makes the box emit accepted() for a button with a custom label.
    QPushButton* compris = buttons->addButton(QStringLiteral("Compris"), QDialogButtonBox::AcceptRole);
    compris->setObjectName(QStringLiteral("comprisButton"));
    // Return closes the dialog as well.
    compris->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    layout->addWidget(heading);
    layout->addWidget(text);
    layout->addWidget(buttons);
    // With word wrap on, the text fits itself to a width between 400 and 560.
    setMinimumWidth(400);
    setMaximumWidth(560);
}

} // namespace korvane
