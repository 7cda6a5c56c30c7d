/*
 * Shows one exam as a card, along with the coloured text button and the status badge the card is
 * built from. The card lays itself out once, in its constructor, from the exam and a flag saying
 * whether an action is running; it has no setter, so a changed exam needs a new card. Clicks do no
 * work here: they leave as signals carrying the exam or its id. Button and badge paint themselves,
 * and their size hints must leave room for what their paint events draw.
 */
#include "features/examens/presentation/widgets/examen_card.h"

#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/widgets/icone.h"
#include "features/examens/domain/services/choix_examen.h"
#include "framework/ui/clickable.h"
#include "framework/ui/text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace korvane {

namespace {

// In logical pixels; the button's size hint and its painting both count on it, so the text starts
// clear of the icon.
constexpr int kIcone = 18;

QLabel* iconeLabelExamenCard(const QString& nom, const QColor& couleur, int taille = 16) {
    auto* l = new QLabel;
    l->setPixmap(pixmapIcone(nom, couleur, taille));
    l->setFixedSize(taille, taille);
    return l;
}

} // namespace

// The text is kept by QAbstractButton. The font is set here because sizeHint() measures with
// font() and paintEvent() draws with it.
BoutonTexteExamen::BoutonTexteExamen(const QString& icone, const QString& texte, const QColor& couleur,
                                     QWidget* parent)
    : QAbstractButton(parent)
    , icone_(icone)
    , couleur_(couleur) {
    setText(texte);
    setFont(ui::textFont(ui::Text::Body, ui::TextSize::Regular, true));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(texte);
}

// 12 + 18 + 8 = 38 px come before the text and 12 after it, so a text 60 px wide asks for 110 by
// 40. paintEvent() repeats these offsets.
QSize BoutonTexteExamen::sizeHint() const {
    const QFontMetrics fm(font());
    return {12 + kIcone + 8 + fm.horizontalAdvance(text()) + 12, 40};
}

void BoutonTexteExamen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor couleur = isEnabled() ? couleur_ : AppTheme::light().colors().onSurfaceVariant.lighter(150);
    // The tint needs an enabled button. Its alpha is 20 of 255 (about 8 %) under the mouse or with
    // focus, and 36 (about 14 %) while pressed.
    if (isEnabled() && (underMouse() || hasFocus() || isDown())) {
        QColor fond = couleur_;
        fond.setAlpha(isDown() ? 36 : 20);
        p.setPen(Qt::NoPen);
        p.setBrush(fond);
        p.drawRoundedRect(rect(), 8, 8);
    }
    // Centres the icon vertically: at a height of 40, (40 - 18) / 2 puts it 11 px down.
    const int y = (height() - kIcone) / 2;
    p.drawPixmap(12, y, pixmapIcone(icone_, couleur, kIcone, devicePixelRatioF()));
    p.setPen(couleur);
    p.setFont(font());
    p.drawText(rect().adjusted(12 + kIcone + 8, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// Wording and colour are both worked out here and the status code is not kept, so a badge cannot
// follow a later change of status.
BadgeStatut::BadgeStatut(const QString& statut, QWidget* parent)
    : QWidget(parent)
    , texte_(libelleDe(statutsExamen, statut))
    , couleur_(couleurDe(statut)) {
    setFont(ui::textFont(ui::Text::Caption, ui::TextSize::Regular, true));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(texte_);
}

// An unknown or empty code falls through to amber, like an exam that has not started.
QColor BadgeStatut::couleurDe(const QString& statut) {
    if (statut == QLatin1String("publie"))
        return palette::lightGreen;
    if (statut == QLatin1String("annule"))
        return palette::red;
    if (statut == QLatin1String("en_cours"))
        return palette::blue;
    return palette::amber;
}

// Adds 10 px on each side and 4 above and below: a text of 50 by 16 gives a badge of 70 by 24.
QSize BadgeStatut::sizeHint() const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(texte_) + 20, fm.height() + 8};
}

void BadgeStatut::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fond = couleur_;
    fond.setAlpha(30);
    p.setPen(Qt::NoPen);
    p.setBrush(fond);
    // A radius of half the height turns both ends into half circles.
    p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    p.setPen(couleur_);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, texte_);
}

// The badge reads examen_.statut because the parameter has already been moved from; this relies on
// examen_ being declared before badge_ in the class.
ExamenCard::ExamenCard(Examen examen, bool enCours, QWidget* parent)
    : ui::Card(parent)
    , examen_(std::move(examen))
    , badge_(new BadgeStatut(examen_.statut)) {
    setObjectName(QStringLiteral("card"));
    const AppColorScheme couleurs = AppTheme::light().colors();
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(16, 14, 16, 10);
    colonne->setSpacing(6);

    auto* tete = new QHBoxLayout;
    auto* libelle = ui::makeText(ui::Text::Section, examen_.libelle, {.strong = true}, "libelleExamen");
    // A long label wraps within the width left by the badge, which stays level with the first
    // line.
    libelle->setWordWrap(true);
    tete->addWidget(libelle, 1);
    badge_->setObjectName(QStringLiteral("badgeStatut"));
    tete->addWidget(badge_, 0, Qt::AlignTop);
    colonne->addLayout(tete);

    type_ = ui::makeText(ui::Text::Body, libelleDe(typesExamen, examen_.type), {.tone = ui::Tone::Muted}, "typeExamen");
    colonne->addWidget(type_);

    auto* quand = new QHBoxLayout;
    quand->setSpacing(6);
    quand->addWidget(iconeLabelExamenCard(QStringLiteral("calendar"), couleurs.onSurfaceVariant));
    date_ = ui::makeText(ui::Text::Body, examens::_dateLisible(examen_.dateExamen), {}, "dateExamen");
    quand->addWidget(date_);
    quand->addSpacing(16);
    quand->addWidget(iconeLabelExamenCard(QStringLiteral("schedule"), couleurs.onSurfaceVariant));
    // A missing time becomes an empty string: a start of 08:00 without an end shows as "08:00 - ".
    heures_ = ui::makeText(ui::Text::Body,
                           examen_.heureDebut.value_or(QString()) + QStringLiteral(" - ") +
                               examen_.heureFin.value_or(QString()),
                           {}, "heuresExamen");
    quand->addWidget(heures_);
    quand->addStretch(1);
    colonne->addLayout(quand);

    // With a count of 0 the row is not built and both its pointers stay null.
    if (examen_.nbConvocations > 0) {
        ligneConvocations_ = new QWidget;
        ligneConvocations_->setObjectName(QStringLiteral("ligneConvocations"));
        auto* ligne = new QHBoxLayout(ligneConvocations_);
        ligne->setContentsMargins(0, 4, 0, 4);
        ligne->setSpacing(6);
        ligne->addWidget(iconeLabelExamenCard(QStringLiteral("groups"), palette::lightGreen));
        texteConvocations_ = ui::makeText(
            ui::Text::Body,
            QStringLiteral("%1 élève(s) convoqué(s) — voir la liste").arg(examen_.nbConvocations),
            {.strong = true, .color = palette::lightGreen}, "texteConvocations");
        ligne->addWidget(texteConvocations_);
        ligne->addStretch(1);
        ui::setClickAction(ligneConvocations_, [this] { emit convocationsDemandees(examen_); });
        colonne->addWidget(ligneConvocations_);
    }

    // What follows is for open exams only; anything meant for every card has to be added above
    // this return.
    if (examen_.estAnnule() || examen_.estPublie())
        return;
    auto* separateur = new QFrame;
    separateur->setFrameShape(QFrame::HLine);
    separateur->setObjectName(QStringLiteral("separateur"));
    colonne->addWidget(separateur);
    // A count of 0 offers to convoke, 1 or more to update; both wordings emit the same signal.
    convoquer_ = new BoutonTexteExamen(QStringLiteral("group_add"),
                                       examen_.nbConvocations < 1 ? QStringLiteral("Convoquer les élèves")
                                                                  : QStringLiteral("Mettre à jour les convocations"),
                                       couleurs.primary);
    convoquer_->setObjectName(QStringLiteral("boutonConvoquer"));
    publier_ = new BoutonTexteExamen(QStringLiteral("verified"), QStringLiteral("Publier notes"), palette::lightGreen);
    publier_->setObjectName(QStringLiteral("boutonPublier"));
    annuler_ = new BoutonTexteExamen(QStringLiteral("cancel"), QStringLiteral("Annuler"), palette::red);
    annuler_->setObjectName(QStringLiteral("boutonAnnuler"));
    auto* boutons = new QHBoxLayout;
    boutons->setSpacing(4);
    boutons->addStretch(1);
    for (auto* b : {convoquer_, publier_, annuler_}) {
        // A running action disables all three buttons, while the convocation row above stays
        // clickable.
        b->setEnabled(!enCours);
        boutons->addWidget(b);
    }
    colonne->addLayout(boutons);
    connect(convoquer_, &QAbstractButton::clicked, this, [this] { emit convoquerDemande(examen_.id); });
    connect(publier_, &QAbstractButton::clicked, this, [this] { emit publierDemande(examen_); });
    connect(annuler_, &QAbstractButton::clicked, this, [this] { emit annulerDemande(examen_); });
}

// The null test covers a card without convocations, which gives an empty string.
QString ExamenCard::texteConvocations() const {
    return texteConvocations_ ? texteConvocations_->text() : QString();
}

QString ExamenCard::ligneType() const {
    return type_->text();
}

QString ExamenCard::ligneHoraire() const {
    return date_->text() + QLatin1Char(' ') + heures_->text();
}

} // namespace korvane
