/*
 * Draws one teaching contract as a card, laid out once in the constructor, which is the only place
 * here that fills it. The status code becomes a label and colour in statutContrat, and Badge
 * paints them itself; dates pass through _date. The teacher, hours to report and amount paid get a
 * line only when there is something to show, so texte() can find no label for them. The buttons
 * decide nothing: the card turns their clicks into signals that carry its own copy of the
 * contract.
 */
#include "features/vacataires/presentation/widgets/contrat_card.h"

#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/utils/currency_formatter.h"
#include "core/widgets/icone.h"
#include "framework/ui/text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane::vacataires {

namespace {

// fromRgb ignores the alpha byte, so these six-digit values still give opaque colours.
const QColor kVert = QColor::fromRgb(0x15803D);
const QColor kGrisBadge = QColor::fromRgb(0x9CA3AF);

std::pair<QString, QColor> statutContrat(const QString& code) {
    if (code == QLatin1String("actif"))
        return {QStringLiteral("Actif"), kVert};
    if (code == QLatin1String("suspendu"))
        return {QStringLiteral("Suspendu"), palette::amber};
    if (code == QLatin1String("resilie"))
        return {QStringLiteral("Résilié"), palette::red};
    // A code not matched above is shown as it came, in grey, so a new status stays readable before
    // it gets a label here.
    return {code, kGrisBadge};
}

// The button is returned without a parent; it gets one when the card puts it in its layout.
QPushButton* boutonTexte(const QString& iconeNom, const QString& texte) {
    auto* b = new QPushButton(icone(iconeNom, AppTheme::light().colors().primary, 18), texte);
    b->setProperty("variant", QStringLiteral("text"));
    return b;
}

} // namespace

QString _date(const std::optional<QString>& texte) {
    if (!texte)
        return QStringLiteral("?");
    const QStringList parties = texte->split(QLatin1Char('-'));
    // Only the number of parts is tested, not their content: "2025-10" gives two and comes back
    // unchanged.
    if (parties.size() != 3)
        return *texte;
    return parties[2] + QLatin1Char('/') + parties[1] + QLatin1Char('/') + parties[0];
}

Badge::Badge(const QString& texte, const QColor& couleur, QWidget* parent)
    : QWidget(parent)
    , texte_(texte)
    , couleur_(couleur) {
    setObjectName(QStringLiteral("badge"));
    setFont(ui::textFont(ui::Text::Caption, ui::TextSize::Small, true));
    // With a fixed policy the layout keeps the badge at sizeHint() instead of stretching it along
    // the header row.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(texte);
}

QSize Badge::sizeHint() const {
    const QFontMetrics m(font());
    // The text is drawn centred, so the extra space is split evenly: 8 pixels left and right, 3
    // above and below.
    return {m.horizontalAdvance(texte_) + 16, m.height() + 6};
}

void Badge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The tint is made on a copy, since the text is then drawn in couleur_ at full strength.
    QColor fond = couleur_;
    fond.setAlphaF(0.12);
    QPainterPath forme;
    forme.addRoundedRect(QRectF(rect()), 6, 6);
    p.fillPath(forme, fond);
    p.setPen(couleur_);
    p.drawText(rect(), Qt::AlignCenter, texte_);
}

ContratCard::ContratCard(const ContratVacation& contrat, QWidget* parent)
    : ui::Card(parent)
    , contrat_(contrat)
    , badge_(nullptr)
    , seances_(boutonTexte(QStringLiteral("horloge"), QStringLiteral("Séances")))
    , quittances_(boutonTexte(QStringLiteral("receipt"), QStringLiteral("Quittances"))) {
    setObjectName(QStringLiteral("card"));
    setAccessibleName(contrat.reference);
    const auto [libelle, couleur] = statutContrat(contrat.statut);
    // badge_ stays null until here because its label and colour come from the status worked out
    // just above.
    badge_ = new Badge(libelle, couleur);

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(16, 12, 12, 8);
    colonne->setSpacing(4);
    auto* tete = new QHBoxLayout;
    auto* reference = ui::makeText(ui::Text::Body, contrat.reference, {.strong = true}, "reference");
    QFont mono = reference->font();
    mono.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    mono.setStyleHint(QFont::Monospace);
    reference->setFont(mono);
    // The stretch gives the reference all the spare width, which pushes the badge to the right
    // edge.
    tete->addWidget(reference, 1);
    tete->addWidget(badge_);
    colonne->addLayout(tete);

    if (contrat.enseignantNom)
        colonne->addWidget(ui::makeText(ui::Text::Body, *contrat.enseignantNom, {}, "enseignant"));
    // The ceiling is added only when the contract has one, as in "… / heure · plafond 120 h" for
    // 120 hours.
    QString taux = CurrencyFormatter::format(contrat.tauxHoraireFcfa) + QStringLiteral(" / heure");
    if (contrat.heuresMaxContrat)
        taux += QStringLiteral(" · plafond ") + QString::number(*contrat.heuresMaxContrat) + QStringLiteral(" h");
    colonne->addWidget(ui::makeText(ui::Text::Body, taux, {}, "taux"));
    QString dates = contrat.anneeAcademique.value_or(QString()) + QStringLiteral(" · depuis le ") + _date(contrat.dateDebut);
    if (contrat.dateFin)
        dates += QStringLiteral(" jusqu'au ") + _date(contrat.dateFin);
    colonne->addWidget(ui::makeText(ui::Text::Caption, dates, {.tone = ui::Tone::Muted, .size = ui::TextSize::Small}, "dates"));
    // Hours entered but not yet paid call for action, hence the strong text; at zero the line is
    // left out.
    if (contrat.heuresAPayer > 0)
        colonne->addWidget(ui::makeText(ui::Text::Body,
                                        QStringLiteral("Séances saisies : ") + formatHeures(contrat.heuresAPayer) +
                                            QStringLiteral(" — à reporter sur l'état du mois"),
                                        {.strong = true}, "aReporter"));
    if (contrat.montantVerseFcfa > 0)
        colonne->addWidget(ui::makeText(ui::Text::Body,
                                        QStringLiteral("Déjà versé : ") + CurrencyFormatter::format(contrat.montantVerseFcfa) +
                                            QStringLiteral(" (") + formatHeures(contrat.heuresPayees) + QStringLiteral(")"),
                                        {.color = kVert}, "verse"));

    auto* trait = new QFrame;
    trait->setFrameShape(QFrame::HLine);
    trait->setFrameShadow(QFrame::Plain);
    colonne->addSpacing(4);
    colonne->addWidget(trait);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(seances_);
    boutons->addWidget(quittances_);
    colonne->addLayout(boutons);
    // The signal passes a reference to the card's member, so a receiver that needs the contract
    // after the card is gone must copy it.
    connect(seances_, &QPushButton::clicked, this, [this] { emit seancesDemandees(contrat_); });
    connect(quittances_, &QPushButton::clicked, this, [this] { emit quittancesDemandees(contrat_); });
}

QLabel* ContratCard::texte(const char* nom) const {
    // findChild also searches nested widgets, and matches on the object names given to makeText in
    // the constructor.
    return findChild<QLabel*>(QString::fromLatin1(nom));
}

} // namespace korvane::vacataires
