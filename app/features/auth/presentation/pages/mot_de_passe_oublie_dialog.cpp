#include "features/auth/presentation/pages/mot_de_passe_oublie_dialog.h"

#include "core/theme/app_theme.h"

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

    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setProperty("textRole", AppTheme::textRoleName(TextRole::HeadlineMedium));

    auto* text = new QLabel(QStringLiteral("Veuillez contacter l'administrateur de votre établissement pour "
                                           "réinitialiser votre mot de passe."),
                            this);
    text->setObjectName(QStringLiteral("dialogText"));
    text->setWordWrap(true);
    text->setProperty("textRole", AppTheme::textRoleName(TextRole::BodyMedium));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* compris = buttons->addButton(QStringLiteral("Compris"), QDialogButtonBox::AcceptRole);
    compris->setObjectName(QStringLiteral("comprisButton"));
    compris->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    layout->addWidget(heading);
    layout->addWidget(text);
    layout->addWidget(buttons);
    setMinimumWidth(400);
    setMaximumWidth(560);
}

} // namespace korvane
