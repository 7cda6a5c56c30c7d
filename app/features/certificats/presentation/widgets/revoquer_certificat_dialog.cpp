/*
 * Asks for the reason of a revocation and starts it. The dialog shows the certificate's number,
 * takes a free text, and revoquer() passes the certificate's id and the trimmed text to the
 * notifier of certActionProvider. An empty reason keeps the dialog open; otherwise it closes at
 * once, without the result. The same provider's state decides whether the revoke button is
 * enabled.
 */
#include "features/certificats/presentation/widgets/revoquer_certificat_dialog.h"

#include "core/theme/app_theme.h"
#include "core/widgets/header_parts.h"
#include "core/widgets/icone.h"
#include "features/certificats/presentation/providers/certificats_providers.h"
#include "framework/async/fire_and_forget.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

RevoquerCertificatDialog::RevoquerCertificatDialog(state::ProviderScope& scope, Certificat certificat,
                                                   QWidget* parent)
    : QDialog(parent)
    , scope_(scope)
    , certificat_(std::move(certificat))
    , motif_(new QPlainTextEdit)
    , revoquer_(new QPushButton(QStringLiteral("Révoquer")))
    , annuler_(new QPushButton(QStringLiteral("Annuler"))) {
    setObjectName(QStringLiteral("revoquerCertificatDialog"));
    setWindowTitle(QStringLiteral("Révoquer le certificat"));
    setMinimumWidth(420);

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(24, 20, 24, 16);
    colonne->setSpacing(8);
    colonne->addWidget(ui::makeText(ui::Text::Title, QStringLiteral("Révoquer le certificat")));
    // Reads the member, because the constructor's parameter was moved into it and must not be used
    // any more.
    auto* numero = ui::makeText(ui::Text::Body, certificat_.numero, {.strong = true}, "numero");
    QFont mono = monospaceFont(numero->font());
    mono.setWeight(QFont::DemiBold);
    numero->setFont(mono);
    colonne->addWidget(numero);

    auto* libelle = new QHBoxLayout;
    auto* image = new QLabel;
    image->setPixmap(pixmapIcone(QStringLiteral("notes"), AppTheme::light().colors().onSurfaceVariant, 18));
    libelle->addWidget(image);
    libelle->addWidget(ui::makeText(ui::Text::Body, QStringLiteral("Motif de révocation *"), {.strong = true}), 1);
    colonne->addLayout(libelle);
    motif_->setObjectName(QStringLiteral("motif"));
    motif_->setAccessibleName(QStringLiteral("Motif de révocation *"));
    // Tab would otherwise insert a tab character and keep keyboard users inside the text field.
    motif_->setTabChangesFocus(true);
    const int ligne = QFontMetrics(motif_->font()).lineSpacing();
    // Room for three lines, the document margin above and below, and 8 pixels to spare. With a
    // line spacing of 16 and a margin of 4 that is 48 + 8 + 8 = 64 pixels; longer text scrolls.
    motif_->setFixedHeight(ligne * 3 + 2 * int(motif_->document()->documentMargin()) + 8);
    colonne->addWidget(motif_);

    annuler_->setObjectName(QStringLiteral("boutonAnnuler"));
    annuler_->setProperty("variant", QStringLiteral("text"));
    revoquer_->setObjectName(QStringLiteral("boutonRevoquer"));
    revoquer_->setProperty("variant", QStringLiteral("danger"));
    connect(annuler_, &QPushButton::clicked, this, &QDialog::reject);
    connect(revoquer_, &QPushButton::clicked, this, &RevoquerCertificatDialog::revoquer);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(annuler_);
    boutons->addWidget(revoquer_);
    colonne->addSpacing(8);
    colonne->addLayout(boutons);

    // Blocks a second press while a submission is running, including one started elsewhere through
    // the same provider.
    scope_.listen(
        certActionProvider, this,
        [this](const CertActionState& etat) { revoquer_->setEnabled(!etat.is<CertSubmitting>()); }, true);
}

void RevoquerCertificatDialog::revoquer() {
    // Trimming makes a reason of only spaces or line breaks count as empty, and the text sent has
    // no blank edges. Line breaks inside it are kept.
    const QString motif = motif_->toPlainText().trimmed();
    if (motif.isEmpty()) {
        ui::showSnackBar(this, QStringLiteral("Motif requis."), ui::SnackBarKind::Error);
        return;
    }
    async::fireAndForget(scope_.read(certActionProvider.notifier()).revoquer(certificat_.id, motif),
                         QStringLiteral("Révocation d'un certificat"));
    accept();
}

} // namespace korvane
