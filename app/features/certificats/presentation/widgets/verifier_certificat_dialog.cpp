/*
 * Checks a certificate number and shows the verdict in the same dialog. verifier() hands the
 * trimmed number to the notifier of verifProvider, and each change of that provider's state leads
 * back to afficher(), which shows a spinner, an error, a ResultatVerif panel or nothing, then fits
 * the dialog's height to it. Editing the number clears the state, so a verdict does not stay
 * beside a number it was not given for.
 */
#include "features/certificats/presentation/widgets/verifier_certificat_dialog.h"

#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/widgets/icone.h"
#include "features/certificats/presentation/providers/certificats_providers.h"
#include "framework/async/fire_and_forget.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

// Builds the whole panel from one answer; a new answer gets a new panel. The verdict's colour is
// kept in couleur_ because paintEvent() also needs it for the background and border.
ResultatVerif::ResultatVerif(const VerificationCertificat& v, QWidget* parent)
    : QFrame(parent)
    , couleur_(v.valide ? palette::green : palette::red) {
    setObjectName(QStringLiteral("resultatVerif"));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(14, 12, 14, 12);
    colonne->setSpacing(4);
    auto* entete = new QHBoxLayout;
    auto* image = new QLabel;
    image->setPixmap(pixmapIcone(v.valide ? QStringLiteral("verified") : QStringLiteral("cancel"), couleur_, 22));
    entete->addWidget(image);
    entete->addWidget(ui::makeText(ui::Text::Section, v.valide ? QStringLiteral("Certificat valide")
                                                                : QStringLiteral("Non valide"),
                                   {.strong = true, .color = couleur_}, "verdict"),
                      1);
    colonne->addLayout(entete);
    const auto gris = [&](const QString& texte, const char* nom) {
        auto* l = ui::makeText(ui::Text::Body, texte, {.tone = ui::Tone::Muted}, nom);
        l->setWordWrap(true);
        colonne->addWidget(l);
    };
    if (v.message)
        gris(*v.message, "message");
    // The details depend on a number being present: without one, the panel stops at the verdict
    // and the message, even if other fields are set. Within the block, each missing field simply
    // leaves out its line.
    if (v.numero) {
        gris(QStringLiteral("Numéro : ") + *v.numero, "numero");
        if (const QString eleve = v.nomEleve(); !eleve.isEmpty())
            gris(QStringLiteral("Élève : ") + eleve, "eleve");
        if (v.type)
            gris(QStringLiteral("Type : ") + libelleTypeCertificat(*v.type), "type");
        if (v.dateEmission)
            gris(QStringLiteral("Émis le : ") + *v.dateEmission, "dateEmission");
        if (v.motifRevocation) {
            auto* l = ui::makeText(ui::Text::Body, QStringLiteral("Révoqué — ") + *v.motifRevocation,
                                   {.color = palette::red}, "revocation");
            l->setWordWrap(true);
            colonne->addWidget(l);
        }
    }
}

QStringList ResultatVerif::lignes() const {
    QStringList out;
    // The icon's label has a pixmap and no text, so the test for empty text is enough to leave it
    // out.
    for (auto* label : findChildren<QLabel*>())
        if (!label->text().isEmpty())
            out << label->text();
    return out;
}

void ResultatVerif::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fond = couleur_;
    // A faint fill, about 8% opaque (20/255), under a stronger border of about 43% (110/255).
    fond.setAlpha(20);
    QColor bord = couleur_;
    bord.setAlpha(110);
    p.setPen(QPen(bord, 1));
    p.setBrush(fond);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    // The painter must be closed before QFrame starts its own on the same widget.
    p.end();
    QFrame::paintEvent(event);
}

VerifierCertificatDialog::VerifierCertificatDialog(state::ProviderScope& scope, QWidget* parent)
    : QDialog(parent)
    , scope_(scope)
    , numero_(new QLineEdit)
    , chargement_(new ui::Spinner(28, 3))
    , erreur_(ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::Error}, "erreur"))
    , verifier_(new QPushButton(QStringLiteral("Vérifier")))
    , fermer_(new QPushButton(QStringLiteral("Fermer"))) {
    setObjectName(QStringLiteral("verifierCertificatDialog"));
    setWindowTitle(QStringLiteral("Vérifier un certificat"));
    setFixedWidth(420);

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(24, 20, 24, 16);
    colonne->setSpacing(8);
    colonne->addWidget(ui::makeText(ui::Text::Title, QStringLiteral("Vérifier un certificat")));
    const QString libelle = QStringLiteral("Numéro (CERT-AAAA-NNNNNN)");
    colonne->addWidget(ui::makeText(ui::Text::Body, libelle, {.strong = true}));
    numero_->setObjectName(QStringLiteral("numero"));
    numero_->setAccessibleName(libelle);
    numero_->setPlaceholderText(QStringLiteral("CERT-AAAA-NNNNNN"));
    numero_->setInputMethodHints(Qt::ImhUppercaseOnly);
    numero_->addAction(icone(QStringLiteral("tag"), AppTheme::light().colors().onSurfaceVariant, 18),
                       QLineEdit::LeadingPosition);
    colonne->addWidget(numero_);

    // Spinner, error and verdict share this layout. The first two are permanent and are shown or
    // hidden; the verdict panel is added and removed by afficher(), which is why the layout is
    // kept as a member.
    zone_ = new QVBoxLayout;
    zone_->addWidget(chargement_, 0, Qt::AlignCenter);
    erreur_->setWordWrap(true);
    zone_->addWidget(erreur_);
    colonne->addLayout(zone_);
    colonne->addStretch(1);

    fermer_->setObjectName(QStringLiteral("boutonFermer"));
    fermer_->setProperty("variant", QStringLiteral("text"));
    verifier_->setObjectName(QStringLiteral("boutonVerifier"));
    verifier_->setDefault(true);
    connect(fermer_, &QPushButton::clicked, this, &QDialog::reject);
    connect(verifier_, &QPushButton::clicked, this, &VerifierCertificatDialog::verifier);
    connect(numero_, &QLineEdit::returnPressed, this, &VerifierCertificatDialog::verifier);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(fermer_);
    boutons->addWidget(verifier_);
    colonne->addLayout(boutons);

    // A verdict left from an earlier opening, or an answer still on its way, is not this
    // field's.
    scope_.read(verifProvider.notifier()).effacer();
    // textEdited fires for the user's typing but not for setText(), so filling the field from code
    // does not clear the state.
    connect(numero_, &QLineEdit::textEdited, this, [this] { scope_.read(verifProvider.notifier()).effacer(); });
    scope_.listen(verifProvider, this, [this](const auto&) { afficher(); }, true);
}

// Hidden text does not count: erreur_ keeps its last message after the state moves on, so
// visibility decides.
QString VerifierCertificatDialog::erreur() const {
    return erreur_->isVisibleTo(this) ? erreur_->text() : QString();
}

// Redraws the zone from the current state and records that state's name in etat_. The previous
// verdict is removed first in every case, so two panels never stand in the layout together.
void VerifierCertificatDialog::afficher() {
    const VerifState etat = scope_.read(verifProvider);
    if (resultat_) {
        // deleteLater() frees the panel only once control returns to the event loop. Taking it out
        // of the layout now keeps it out of the height computed below.
        zone_->removeWidget(resultat_);
        resultat_->deleteLater();
        resultat_ = nullptr;
    }
    chargement_->setVisible(etat.is<VerifLoading>());
    erreur_->setVisible(etat.is<VerifErreur>());
    if (etat.is<VerifIdle>())
        etat_ = QStringLiteral("idle");
    else if (etat.is<VerifLoading>())
        etat_ = QStringLiteral("loading");
    if (const auto* e = etat.as<VerifErreur>()) {
        erreur_->setText(e->failure->message());
        etat_ = QStringLiteral("erreur");
    }
    if (const auto* fait = etat.as<VerifDone>()) {
        resultat_ = new ResultatVerif(fait->verification);
        zone_->addWidget(resultat_);
        resultat_->show();
        // Applies the style and its fonts before the height is measured; otherwise the measure
        // could use the unstyled text size.
        resultat_->ensurePolished();
        etat_ = QStringLiteral("resultat");
    }
    // Wrapped lines need the height they take at the dialog's fixed width.
    layout()->activate();
    // The plain size hint serves when no item's height depends on its width.
    const int hauteur = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width()) : sizeHint().height();
    // The width is kept and the height may grow or shrink, but not below the minimum hint: a
    // computed 210 with a minimum of 240 gives 240.
    resize(width(), std::max(hauteur, minimumSizeHint().height()));
}

void VerifierCertificatDialog::verifier() {
    const QString numero = numero_->text().trimmed();
    // An empty or blank field starts no request and leaves the display as it is.
    if (numero.isEmpty())
        return;
    async::fireAndForget(scope_.read(verifProvider.notifier()).verifier(numero),
                         QStringLiteral("Vérification d'un certificat"));
}

} // namespace korvane
