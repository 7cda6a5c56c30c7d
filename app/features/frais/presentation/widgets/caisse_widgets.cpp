/*
 * Turns a DossierFinancier and its EtatLigneTarifaire lines into widgets, with the colours and
 * French texts they show. The financial card and the fee-line tile read the entity once, in their
 * constructors, and keep no link to it, so a changed file needs a new widget. Parts that do not
 * apply are not created; their pointers stay null and the matching accessors return an empty
 * string. Most accessors read back what the labels show, some by object name, so those names tie
 * the building code to the reading code. The painted widgets draw from the colour, and for the bar
 * the fraction, stored at construction.
 */
#include "features/frais/presentation/widgets/caisse_widgets.h"

#include "core/theme/palette.h"
#include "core/utils/currency_formatter.h"
#include "core/widgets/icone.h"
#include "features/frais/presentation/widgets/compte_eleve_widgets.h"
#include "framework/ui/card.h"
#include "framework/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace korvane::caisse_ui {

namespace {

const QColor kPiste(0xF1, 0xF4, 0xF8);
// For the struck-out amount of a settled fee line.
const QColor kGrisBarre(0x9C, 0xA3, 0xAF);
const QColor kTexteFonce(0x11, 0x18, 0x27);
const QColor kNitaTransfert(0x2E, 0x7D, 0x32);
const QColor kAmanata(0x6A, 0x1B, 0x9A);
const QColor kAirtelMoney(0xE6, 0x00, 0x00);

// The label is created without a parent: the layout it is added to gives it one, and until then
// the caller owns it. The fixed size keeps a layout from stretching it beyond the size asked of
// the pixmap.
QLabel* icone(const QString& nom, const QColor& couleur, int taille) {
    auto* l = new QLabel;
    l->setPixmap(pixmapIcone(nom, couleur, taille));
    l->setFixedSize(taille, taille);
    return l;
}

// A small chip: icon and text in one colour on a light tint of it.
class PuceIcone : public QWidget {
public:
    PuceIcone(const QString& nomIcone, const QString& t, QColor couleur)
        : couleur_(couleur) {
        auto* ligne = new QHBoxLayout(this);
        ligne->setContentsMargins(8, 3, 10, 3);
        ligne->setSpacing(4);
        ligne->addWidget(icone(nomIcone, couleur, 14));
        ligne->addWidget(ui::makeText(ui::Text::Caption, t, {.strong = true, .color = couleur}, "textePuce"));
        // Fixed in both directions, so the chip hugs its text and the spare width of the row goes
        // to the stretch after it.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    // The background is the text colour at 12% opacity. A radius of half the height makes the ends
    // semicircles whatever the font size: a chip 22 pixels high gets a radius of 11.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fond = couleur_;
        fond.setAlphaF(0.12);
        p.setPen(Qt::NoPen);
        p.setBrush(fond);
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }

private:
    QColor couleur_;
};

// Two object names are set here: the caller's on the block, and "montant" on the amount label
// inside it. DossierFinancierCard::montant() needs both to find the figure again. The block has no
// parent until the caller adds it to a layout.
QWidget* blocMontant(const QString& libelle, Montant montant, QColor couleur, const char* nom) {
    auto* w = new QWidget;
    w->setObjectName(QString::fromLatin1(nom));
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    col->addWidget(ui::makeText(ui::Text::Caption, libelle, {.tone = ui::Tone::Muted}));
    col->addWidget(ui::makeText(ui::Text::Body, CurrencyFormatter::formatCompact(montant),
                                {.size = ui::TextSize::Large, .strong = true, .color = couleur}, "montant"));
    return w;
}

// One line of text cut with an ellipsis to the width it gets.
class LibelleElide : public QLabel {
public:
    explicit LibelleElide(const QString& complet)
        : complet_(complet) {
        // Plain text keeps a label containing markup characters from being rendered as rich text,
        // and makes the elided string match what is drawn.
        setTextFormat(Qt::PlainText);
        setText(complet);
        // With Ignored the layout disregards the width the text would like, so a long label cannot
        // widen the tile, and swapping in a shorter text on resize does not change the width in
        // turn.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The Ignored policy alone would let the label shrink to nothing; this is its floor.
        setMinimumWidth(40);
        setToolTip(complet);
    }
    // text() may hold the shortened form, so code that needs the real label must ask here.
    QString complet() const { return complet_; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // The cut starts from complet_, not from the text now shown. Otherwise a label shortened
        // once would stay short when the tile grows wide again.
        setText(fontMetrics().elidedText(complet_, Qt::ElideRight, width()));
    }

private:
    QString complet_;
};

// Settled is tested before late, so a line that answers yes to both is green. LigneEtatTile picks
// its icon in the same order; change the two together or colour and icon will disagree.
QColor couleurLigne(const EtatLigneTarifaire& etat) {
    if (etat.estSolde())
        return kVertSucces;
    if (etat.estEnRetard())
        return palette::red;
    return palette::amber;
}

} // namespace

QColor couleurStatut(StatutDossierFinancier statut) {
    // There is no default case, so a compiler that checks enum switches can point out a newly
    // added status. A value that matches no case reaches the return below and is amber, like a
    // partly paid file.
    switch (statut.value()) {
    case StatutDossierFinancier::aJour:
        return kVertSucces;
    case StatutDossierFinancier::partiel:
        return palette::amber;
    case StatutDossierFinancier::enRetard:
        return palette::red;
    case StatutDossierFinancier::exonere:
        return palette::blue;
    }
    return palette::amber;
}

// Cheques and transfers share one blue. A mode without a case of its own gets the same green as
// cash.
QColor couleurMode(ModePaiement mode) {
    switch (mode.value()) {
    case ModePaiement::especes:
        return palette::green;
    case ModePaiement::nitaTransfert:
        return kNitaTransfert;
    case ModePaiement::amanata:
        return kAmanata;
    case ModePaiement::airtelMoney:
        return kAirtelMoney;
    case ModePaiement::cheque:
    case ModePaiement::virement:
        return palette::blue;
    }
    return palette::green;
}

QString texteAcquitte(double pourcentage) {
    // The clamp comes before the rounding, so an overpaid file reads 100% and a negative share 0%.
    // Adding 0.5 and taking the floor rounds halves up: 66.5 becomes 67 and 66.4 becomes 66.
    const double borne = std::clamp(pourcentage, 0.0, 100.0);
    return QString::number(static_cast<qint64>(std::floor(borne + 0.5))) + QStringLiteral("% acquitté");
}

QString dateCourte(const QDateTime& date) {
    // The conversion to local time comes first because it can move the day: 23:30 UTC on 4 October
    // is already 05/10/2025 one hour further east. The function of the same name in compte_eleve
    // does not convert.
    return date.toLocalTime().date().toString(QStringLiteral("dd/MM/yyyy"));
}

QString texteRetard(qsizetype n) {
    // French takes the plural from two up, so 0 and 1 both give "ligne".
    return QString::number(n) + QStringLiteral(" ligne") + (n >= 2 ? QStringLiteral("s") : QString()) +
           QStringLiteral(" en retard de paiement");
}

// ---- section title and message card ----

SectionTitle::SectionTitle(const QString& titre, const QString& action, std::function<void()> surAction,
                           QWidget* parent)
    : QWidget(parent)
    , titre_(ui::makeText(ui::Text::Section, titre, {.strong = true}, "texteTitre", this)) {
    setObjectName(QStringLiteral("titreSection"));
    auto* ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(2, 6, 0, 0);
    ligne->addWidget(titre_, 1);
    // Both the text and the callback are required. With one of them missing no button is made and
    // bouton() returns null, so callers must check it.
    if (!action.isEmpty() && surAction) {
        bouton_ = new QPushButton(action, this);
        bouton_->setObjectName(QStringLiteral("boutonSection"));
        bouton_->setProperty("variant", QStringLiteral("text"));
        bouton_->setCursor(Qt::PointingHandCursor);
        // The callback is moved into the lambda and lives as long as the connection. It must not
        // be used after this line; the test above has already been made.
        connect(bouton_, &QPushButton::clicked, this, [surAction = std::move(surAction)] { surAction(); });
        ligne->addWidget(bouton_);
    }
}

QString SectionTitle::titre() const {
    return titre_->text();
}

MessageCard::MessageCard(QColor couleur, const QString& nomIcone, const QString& titre, const QString& t,
                         QWidget* parent)
    : QWidget(parent)
    , couleur_(couleur)
    , titre_(ui::makeText(ui::Text::Body, titre, {.strong = true, .color = couleur}, "titreMessage", this))
    , texte_(ui::makeText(ui::Text::Body, t, {}, "texteMessage", this)) {
    auto* ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(16, 14, 16, 14);
    ligne->setSpacing(12);
    // Aligned to the top, so the icon stays beside the title when the text wraps over several
    // lines.
    ligne->addWidget(icone(nomIcone, couleur, 28), 0, Qt::AlignTop);
    auto* col = new QVBoxLayout;
    col->setSpacing(4);
    texte_->setWordWrap(true);
    col->addWidget(titre_);
    col->addWidget(texte_);
    ligne->addLayout(col, 1);
}

QString MessageCard::titre() const {
    return titre_->text();
}
QString MessageCard::texte() const {
    return texte_->text();
}

// One colour gives both parts of the frame: the fill at 8% opacity and the border at 45%, each set
// on its own copy so that couleur_ stays opaque for couleur().
void MessageCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fond = couleur_;
    fond.setAlphaF(0.08);
    QColor trait = couleur_;
    trait.setAlphaF(0.45);
    p.setPen(QPen(trait, 1));
    p.setBrush(fond);
    // The half-pixel inset centres the one-pixel border on the outermost pixels. Drawn on the bare
    // rectangle, half of the line would fall outside the widget and be clipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

BarreCaisse::BarreCaisse(double fraction, QColor couleur, QWidget* parent)
    : QWidget(parent)
    , fraction_(std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0))
    , couleur_(couleur) {
    // fraction_ is already within 0 to 1 here. NaN is replaced by 0 before the clamp, which would
    // let it through because every comparison with NaN is false.
    setFixedHeight(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BarreCaisse::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal r = height() / 2.0;
    p.setBrush(kPiste);
    p.drawRoundedRect(QRectF(rect()), r, r);
    // Without this stop the minimum width below would draw a coloured dot for a file on which
    // nothing has been paid.
    if (fraction_ <= 0)
        return;
    p.setBrush(couleur_);
    // The fill is at least as wide as the bar is high, so that its rounded ends keep their shape.
    // At 200 pixels wide, a fraction of 0.01 would give 2 pixels and is drawn as 8; 0.5 gives 100.
    p.drawRoundedRect(QRectF(0, 0, std::max<qreal>(height(), width() * fraction_), height()), r, r);
}

// ---- the financial-file card ----

DossierFinancierCard::DossierFinancierCard(const DossierFinancier& dossier, QWidget* parent)
    : QWidget(parent) {
    const StatutDossierFinancier statut = dossier.statut();
    // The status colour is worked out once and shared by the card's accent, the chip and the
    // progress bar.
    couleur_ = couleurStatut(statut);
    auto* carte = new ui::Card(this);
    carte->setAccent(couleur_, 5);
    auto* exterieur = new QVBoxLayout(this);
    exterieur->setContentsMargins(0, 0, 0, 0);
    exterieur->addWidget(carte);

    auto* col = new QVBoxLayout(carte);
    col->setContentsMargins(18, 14, 18, 12);
    col->setSpacing(7);

    auto* haut = new QHBoxLayout;
    haut->addWidget(ui::makeText(ui::Text::Section, QStringLiteral("Situation financière"), {.strong = true}),
                    1);
    auto* puce = new compte_eleve_ui::Puce(statut.libelle(), couleur_);
    puce->setObjectName(QStringLiteral("puceStatut"));
    // Puce builds a single label, so the first QLabel found is the one with the status text. A
    // second label inside Puce could make statut() return the wrong text.
    statut_ = puce->findChild<QLabel*>();
    haut->addWidget(puce, 0, Qt::AlignVCenter);
    col->addLayout(haut);

    auto* montants = new QHBoxLayout;
    montants->setSpacing(12);
    // Only a balance of exactly zero is shown in green; any other value, a negative one included,
    // is amber.
    const Montant reste = dossier.soldeRestant();
    montants->addWidget(blocMontant(QStringLiteral("Net dû"), dossier.montantNet(), kTexteFonce, "blocNet"),
                        1);
    montants->addWidget(blocMontant(QStringLiteral("Payé"), dossier.montantPaye(), kVertSucces, "blocPaye"),
                        1);
    montants->addWidget(
        blocMontant(QStringLiteral("Reste"), reste, reste == 0 ? kVertSucces : palette::amber, "blocReste"),
        1);
    col->addLayout(montants);

    // The bar takes a fraction and the caption a percentage, both from the same figure: 66.5 fills
    // 0.665 of the bar and reads 67%. Each limits its own range, so 120 gives a full bar and 100%.
    barre_ = new BarreCaisse(dossier.pourcentagePaiement() / 100.0, couleur_);
    barre_->setObjectName(QStringLiteral("barreProgression"));
    col->addWidget(barre_);
    acquitte_ = ui::makeText(ui::Text::Caption, texteAcquitte(dossier.pourcentagePaiement()),
                             {.tone = ui::Tone::Muted}, "pourcentageAcquitte");
    col->addWidget(acquitte_);

    const Montant bourses = dossier.totalBourses();
    const Montant remises = dossier.totalRemises();
    // The row is created only when there is an aid to show; an empty one would still add the
    // column's spacing.
    if (bourses > 0 || remises > 0) {
        auto* puces = new QHBoxLayout;
        puces->setSpacing(8);
        if (bourses > 0) {
            // The text goes into aides_ first and the chip takes it from there, so aides() and the
            // screen cannot differ. Bourse precedes remise in both.
            aides_ << QStringLiteral("Bourse : ") + CurrencyFormatter::format(bourses);
            puces->addWidget(new PuceIcone(QStringLiteral("school"), aides_.back(), palette::blue));
        }
        if (remises > 0) {
            aides_ << QStringLiteral("Remise : ") + CurrencyFormatter::format(remises);
            puces->addWidget(new PuceIcone(QStringLiteral("pourcentage"), aides_.back(), palette::gold));
        }
        puces->addStretch(1);
        col->addLayout(puces);
    }

    const std::vector<EtatLigneTarifaire> enRetard = dossier.lignesEnRetard();
    QString alerte;
    QColor couleurAlerte;
    QString nomIcone;
    // Late lines win: the next due date is considered only when there are none. With three lines
    // late the card says "3 lignes en retard de paiement" in red and leaves out what is due next.
    // A next line without a date gives no alert, since the date is dereferenced for the text.
    if (!enRetard.empty()) {
        alerte = texteRetard(qsizetype(enRetard.size()));
        couleurAlerte = palette::red;
        nomIcone = QStringLiteral("warning");
    } else if (const auto prochaine = dossier.prochaineEcheance();
               prochaine && prochaine->ligne.dateEcheance) {
        alerte = QStringLiteral("Prochaine échéance : ") + prochaine->ligne.libelle + QStringLiteral(" (") +
                 dateCourte(*prochaine->ligne.dateEcheance) + QStringLiteral(")");
        couleurAlerte = palette::blue;
        nomIcone = QStringLiteral("calendar");
    }
    // An empty text means neither case applied. The colour and icon name are then unset, and
    // alerte_ stays null.
    if (!alerte.isEmpty()) {
        auto* ligne = new QHBoxLayout;
        ligne->setSpacing(6);
        ligne->addWidget(icone(nomIcone, couleurAlerte, 16), 0, Qt::AlignVCenter);
        alerte_ = ui::makeText(ui::Text::Caption, alerte, {.strong = true, .color = couleurAlerte}, "alerte");
        alerte_->setWordWrap(true);
        ligne->addWidget(alerte_, 1);
        col->addLayout(ligne);
    }
}

QString DossierFinancierCard::statut() const {
    return statut_ ? statut_->text() : QString();
}
QString DossierFinancierCard::acquitte() const {
    return acquitte_->text();
}
QString DossierFinancierCard::alerte() const {
    return alerte_ ? alerte_->text() : QString();
}
// The search takes two steps because the amount labels of all three blocks share the name
// "montant". Valid arguments are "blocNet", "blocPaye" and "blocReste"; another name gives an
// empty string.
QString DossierFinancierCard::montant(const char* bloc) const {
    auto* w = findChild<QWidget*>(QString::fromLatin1(bloc));
    auto* l = w ? w->findChild<QLabel*>(QStringLiteral("montant")) : nullptr;
    return l ? l->text() : QString();
}

// ---- the fee-line tile ----

LigneEtatTile::LigneEtatTile(const EtatLigneTarifaire& etat, QWidget* parent)
    : QWidget(parent)
    , couleur_(couleurLigne(etat)) {
    const bool solde = etat.estSolde();
    auto* carte = new compte_eleve_ui::Carte(couleur_);
    auto* exterieur = new QVBoxLayout(this);
    exterieur->setContentsMargins(0, 0, 0, 0);
    exterieur->addWidget(carte);

    // The layout belongs on corps(), the inner frame, because the Carte already has a layout of
    // its own.
    auto* ligne = new QHBoxLayout(carte->corps());
    ligne->setContentsMargins(18, 5, 14, 5);
    ligne->setSpacing(12);
    const QString nomIcone = solde                ? QStringLiteral("check_circle")
                             : etat.estEnRetard() ? QStringLiteral("warning")
                                                  : QStringLiteral("horloge");
    ligne->addWidget(icone(nomIcone, couleur_, 22), 0, Qt::AlignVCenter);

    auto* gauche = new QVBoxLayout;
    gauche->setSpacing(0);
    libelle_ = new LibelleElide(etat.ligne.libelle);
    libelle_->setObjectName(QStringLiteral("libelleLigne"));
    // The bold font is set before the tile is laid out, so the first resize measures the text with
    // the font it is drawn in.
    ui::setTextLook(libelle_, ui::Text::Body, {.strong = true});
    gauche->addWidget(libelle_);
    // The overdue mark sits inside this block: a late line without a due date shows its state by
    // colour and icon only.
    if (etat.ligne.dateEcheance) {
        auto* dates = new QHBoxLayout;
        dates->setSpacing(0);
        echeance_ = ui::makeText(ui::Text::Caption,
                                 QStringLiteral("Échéance : ") + dateCourte(*etat.ligne.dateEcheance),
                                 {.tone = ui::Tone::Muted}, "echeanceLigne");
        dates->addWidget(echeance_);
        if (etat.estEnRetard()) {
            depassee_ = ui::makeText(ui::Text::Caption, QStringLiteral(" — DÉPASSÉE"),
                                     {.strong = true, .color = palette::red}, "depassee");
            dates->addWidget(depassee_);
        }
        dates->addStretch(1);
        gauche->addLayout(dates);
    }
    QStringList parts;
    if (etat.bourse > 0)
        parts << QStringLiteral("Bourse ") + CurrencyFormatter::formatCompact(etat.bourse);
    if (etat.remise > 0)
        parts << QStringLiteral("Remise ") + CurrencyFormatter::formatCompact(etat.remise);
    // Either share may stand alone; the bullet appears only between two. With neither, no label is
    // made and the tile is one text line shorter.
    if (!parts.isEmpty()) {
        aides_ = ui::makeText(ui::Text::Caption, parts.join(QStringLiteral(" • ")), {.color = palette::blue},
                              "aidesLigne");
        gauche->addWidget(aides_);
    }
    ligne->addLayout(gauche, 1);

    auto* droite = new QVBoxLayout;
    droite->setSpacing(0);
    // The type is spelled out in both branches because a conditional expression cannot choose
    // between bare braced lists.
    montant_ = ui::makeText(ui::Text::Body, CurrencyFormatter::format(etat.montant),
                            solde ? ui::TextLook{.color = kGrisBarre} : ui::TextLook{.strong = true},
                            "montantLigne");
    if (solde) {
        // font() gives read-only access, so a copy is changed and set back. montantBarre() reads
        // this same flag.
        QFont barre = montant_->font();
        barre.setStrikeOut(true);
        montant_->setFont(barre);
    }
    droite->addWidget(montant_, 0, Qt::AlignRight);
    // A settled line has no remainder label, so reste() is empty for it rather than a zero amount.
    if (!solde) {
        reste_ = ui::makeText(ui::Text::Caption,
                              QStringLiteral("Reste : ") + CurrencyFormatter::format(etat.remainingDue()),
                              {.strong = true, .color = couleur_}, "resteLigne");
        droite->addWidget(reste_, 0, Qt::AlignRight);
    }
    ligne->addLayout(droite);
}

QString LigneEtatTile::libelle() const {
    // The cast relies on the constructor storing a LibelleElide in libelle_; change both together.
    // Reading text() instead could return the label cut with an ellipsis.
    return static_cast<LibelleElide*>(libelle_)->complet();
}
QString LigneEtatTile::echeance() const {
    if (!echeance_)
        return {};
    // The overdue text starts with its own space, so joining the two gives the line as displayed:
    // "Échéance : 05/10/2025 — DÉPASSÉE".
    return echeance_->text() + (depassee_ ? depassee_->text() : QString());
}
QString LigneEtatTile::aides() const {
    return aides_ ? aides_->text() : QString();
}
QString LigneEtatTile::montant() const {
    return montant_->text();
}
bool LigneEtatTile::montantBarre() const {
    return montant_->font().strikeOut();
}
QString LigneEtatTile::reste() const {
    return reste_ ? reste_->text() : QString();
}

} // namespace korvane::caisse_ui
