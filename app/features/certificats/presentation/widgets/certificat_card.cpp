/*
 * Draws one certificate as a card, with a tinted pill badge for its status. The CertificatCard
 * constructor builds the rows once from the certificate it is given, and the optional ones (pupil,
 * issue date, revoke button, motive) are created only when the data calls for them. Nothing is
 * refreshed afterwards, so a changed certificate needs a new card. Button presses leave as signals
 * carrying the card's own copy of the certificate, and the receiver does the work.
 */
#include "features/certificats/presentation/widgets/certificat_card.h"

#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/widgets/header_parts.h"
#include "core/widgets/icone.h"
#include "framework/ui/text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

BadgeCertificat::BadgeCertificat(const QString& texte, const QColor& couleur, QWidget* parent)
    : QLabel(texte, parent)
    , couleur_(couleur) {
    // Plain text keeps any markup in the string literal, and it is also the format
    // CertificatCard::lignes() selects on.
    setTextFormat(Qt::PlainText);
    ui::setTextLook(this, ui::Text::Caption, {.size = ui::TextSize::Small, .strong = true, .color = couleur});
    setContentsMargins(10, 3, 10, 3);
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void BadgeCertificat::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fond = couleur_;
    // Alpha runs from 0 to 255, so the fill is about 12% opaque (31/255) and the border about 30%
    // (77/255).
    fond.setAlpha(31);
    QColor bord = couleur_;
    bord.setAlpha(77);
    p.setPen(QPen(bord, 1));
    p.setBrush(fond);
    // A 1-pixel pen is centred on its path, so the half-pixel inset keeps the border inside the
    // widget. A 60x20 badge gives a 59x19 rectangle with a corner radius of 9.5, which makes fully
    // round ends.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    // QLabel opens its own painter on this widget, so this one must end first. Calling the base
    // last puts the text over the tint.
    p.end();
    QLabel::paintEvent(event);
}

CertificatCard::CertificatCard(const Certificat& certificat, QWidget* parent)
    : ui::Card(parent)
    , certificat_(certificat)
    , pdf_(new QPushButton(QStringLiteral("PDF"))) {
    setObjectName(QStringLiteral("card"));
    const AppColorScheme couleurs = AppTheme::light().colors();

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(16, 14, 16, 12);
    colonne->setSpacing(4);

    auto* entete = new QHBoxLayout;
    auto* numero = ui::makeText(ui::Text::Body, certificat.numero, {.strong = true}, "numero");
    QFont mono = monospaceFont(numero->font());
    mono.setWeight(QFont::DemiBold);
    numero->setFont(mono);
    entete->addWidget(numero, 1);
    auto* badge = certificat.estValide() ? new BadgeCertificat(QStringLiteral("Valide"), palette::green)
                                         : new BadgeCertificat(QStringLiteral("Révoqué"), palette::red);
    badge->setObjectName(QStringLiteral("badge"));
    entete->addWidget(badge, 0, Qt::AlignVCenter);
    colonne->addLayout(entete);

    colonne->addWidget(ui::makeText(ui::Text::Body, libelleTypeCertificat(certificat.type), {}, "type"));
    if (const QString eleve = certificat.nomEleve(); !eleve.isEmpty())
        colonne->addWidget(ui::makeText(ui::Text::Body, eleve, {.tone = ui::Tone::Muted}, "eleve"));

    auto* actions = new QHBoxLayout;
    actions->setSpacing(6);
    if (certificat.dateEmission) {
        auto* calendrier = new QLabel;
        calendrier->setPixmap(pixmapIcone(QStringLiteral("calendar"), couleurs.onSurfaceVariant, 16));
        actions->addWidget(calendrier);
        actions->addWidget(
            ui::makeText(ui::Text::Caption, *certificat.dateEmission, {.tone = ui::Tone::Muted}, "dateEmission"));
    }
    actions->addStretch(1);
    pdf_->setObjectName(QStringLiteral("boutonPdf"));
    pdf_->setProperty("variant", QStringLiteral("text"));
    pdf_->setIcon(icone(QStringLiteral("picture_as_pdf"), couleurs.primary, 18));
    pdf_->setCursor(Qt::PointingHandCursor);
    actions->addWidget(pdf_);
    // The signal sends the member copy, because the constructor's reference may no longer be valid
    // when the button is pressed.
    connect(pdf_, &QPushButton::clicked, this, [this] { emit pdfDemande(certificat_); });
    if (certificat.estValide()) {
        revoquer_ = new QPushButton(QStringLiteral("Révoquer"));
        revoquer_->setObjectName(QStringLiteral("boutonRevoquer"));
        revoquer_->setProperty("variant", QStringLiteral("danger"));
        revoquer_->setIcon(icone(QStringLiteral("cancel"), palette::white, 18));
        revoquer_->setCursor(Qt::PointingHandCursor);
        actions->addWidget(revoquer_);
        connect(revoquer_, &QPushButton::clicked, this, [this] { emit revocationDemandee(certificat_); });
    }
    colonne->addLayout(actions);

    // A motive on a certificate that is still valid is not shown.
    if (!certificat.estValide() && certificat.motifRevocation) {
        auto* trait = new QFrame;
        trait->setObjectName(QStringLiteral("separateur"));
        trait->setFrameShape(QFrame::HLine);
        trait->setFrameShadow(QFrame::Plain);
        colonne->addWidget(trait);
        auto* motif = ui::makeText(ui::Text::Caption, QStringLiteral("Motif : ") + *certificat.motifRevocation,
                                   {.color = palette::red}, "motif");
        motif->setWordWrap(true);
        colonne->addWidget(motif);
    }
}

// Collects only labels, so the button captions are left out. The calendar icon's label holds a
// pixmap and no text, so it drops out too. The order is that in which the layouts adopted the
// labels, so new rows should be added in display order.
QStringList CertificatCard::lignes() const {
    QStringList out;
    for (auto* label : findChildren<QLabel*>())
        if (label->textFormat() == Qt::PlainText && !label->text().isEmpty())
            out << label->text();
    return out;
}

} // namespace korvane
