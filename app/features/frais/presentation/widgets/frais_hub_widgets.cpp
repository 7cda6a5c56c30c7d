/*
 * Draws the parts of a fees screen: gradient figure cards, a row of three such cards, clickable
 * tiles with an icon and two texts, and an error box. StatsBloc reduces a list of payments to
 * three strings and hands them to its cards, which repaint only when a string changes. A tile
 * keeps its full texts apart from its labels and cuts them again at each resize, so the labels
 * hold only what fits. Cards and error box paint their own rounded background in paintEvent, and
 * text positions follow font metrics instead of fixed heights.
 */
#include "features/frais/presentation/widgets/frais_hub_widgets.h"

#include "core/theme/palette.h"
#include "core/utils/currency_formatter.h"
#include "core/widgets/icone.h"
#include "framework/ui/text.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace korvane::frais_hub {

namespace {

const QColor kVertSucces(0x15, 0x80, 0x3D);
const QColor kOrange(0xEA, 0x58, 0x0C);
const QColor kFondErreur(0xFC, 0xEA, 0xEA);
// The fourth value is the alpha: 77 of 255 lets about 30 % of the red through, over the fill
// painted first.
const QColor kBordErreur(0xDC, 0x26, 0x26, 77);

constexpr int kRayonCarte = 16;
constexpr int kMargeCarte = 14;
constexpr int kTailleIcone = 22;
constexpr int kCarreTile = 48;
constexpr int kCarreCompact = 36;
constexpr int kChevron = 20;
// Below this width the texts go under the icon.
constexpr int kLargeurCompacte = 200;

// The icon in the tile's colour on a square of that colour at 12 %.
class CarreIcone : public QWidget {
public:
    // The fixed size set here is only the starting one: ActionTile::placer() shrinks the square to
    // kCarreCompact in a narrow tile.
    CarreIcone(QString icone, QColor couleur, QWidget* parent = nullptr)
        : QWidget(parent)
        , icone_(std::move(icone))
        , couleur_(couleur) {
        setFixedSize(kCarreTile, kCarreTile);
    }

protected:
    // The square follows the widget's size while the icon stays at 26 px, centred: it starts at
    // (48 - 26) / 2 = 11 in a wide tile and at (36 - 26) / 2 = 5 in a narrow one.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The alpha goes on a copy, since couleur_ must stay as given for the icon drawn over the
        // square.
        QColor fond = couleur_;
        fond.setAlphaF(0.12f);
        QPainterPath carre;
        carre.addRoundedRect(QRectF(rect()), 12, 12);
        p.fillPath(carre, fond);
        const QPixmap pix = pixmapIcone(icone_, couleur_, 26, devicePixelRatioF());
        p.drawPixmap(QPointF((width() - 26) / 2.0, (height() - 26) / 2.0), pix);
    }

private:
    QString icone_;
    QColor couleur_;
};

// `texte` broken at `largeur` into at most `lignes` lines, the last one cut with an ellipsis when
// some text is left over.
QString couperLignes(const QString& texte, const QFont& police, int largeur, int lignes) {
    // placer() passes 0 when the tile is narrower than its margins and icon; nothing can be laid
    // out then.
    if (largeur <= 0)
        return {};
    QTextLayout mise(texte, police);
    QTextOption option;
    // A single word longer than the line is broken inside instead of running past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    mise.setTextOption(option);
    mise.beginLayout();
    QStringList resultat;
    // createLine() returns an invalid line once the whole text is placed, which ends the loop.
    // Each line needs its width before its length can be read.
    for (QTextLine ligne = mise.createLine(); ligne.isValid(); ligne = mise.createLine()) {
        ligne.setLineWidth(largeur);
        // The last permitted line takes all the remaining text, not just what the layout put on
        // it, so that elidedText() sees the overflow and adds the ellipsis. With lignes = 2, this
        // happens once one line is stored; a remainder that fits comes back whole.
        if (resultat.size() + 1 == lignes) {
            const QString reste = texte.mid(ligne.textStart());
            resultat << QFontMetrics(police).elidedText(reste, Qt::ElideRight, largeur);
            break;
        }
        // A wrapped line keeps the space it broke at; trimming removes it.
        resultat << texte.mid(ligne.textStart(), ligne.textLength()).trimmed();
    }
    mise.endLayout();
    return resultat.join(QLatin1Char('\n'));
}

} // namespace

// ----- KpiCard

KpiCard::KpiCard(QString icone, QString label, QColor couleur, QWidget* parent)
    : QWidget(parent)
    , icone_(std::move(icone))
    , label_(std::move(label))
    , couleur_(couleur) {
    // The card stretches in width but keeps the height of its size hint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QColor ombre = couleur_;
    ombre.setAlphaF(0.25f);
    // The shadow takes the card's own colour at 25 % and falls 4 px lower. setGraphicsEffect()
    // gives the widget ownership of the effect.
    auto* effet = new QGraphicsDropShadowEffect(this);
    effet->setColor(ombre);
    effet->setBlurRadius(14);
    effet->setOffset(0, 4);
    setGraphicsEffect(effet);
    setAccessibleName(label_);
}

// The value is painted, not held by a label, so it is also set as the accessible description;
// otherwise a screen reader would find no text for it. An unchanged value returns early and costs
// no repaint.
void KpiCard::setValeur(const QString& valeur) {
    if (valeur == valeur_)
        return;
    valeur_ = valeur;
    setAccessibleDescription(valeur_);
    update();
}

// Raises the HSL lightness by 0.1 and keeps hue and saturation. The clamp matters for pale
// colours: 0.95 becomes 1, not 1.05, which is outside the range fromHslF() accepts.
QColor KpiCard::teinteClaire(const QColor& couleur) {
    const QColor hsl = couleur.toHsl();
    return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(),
                            std::clamp(hsl.lightnessF() + 0.1f, 0.f, 1.f))
        .toRgb();
}

// Works downwards with y as the running top: the icon at 14, the label at 14 + 22 + 8 = 44, the
// value 2 px under the label's font height. Texts too long for the inner width end in an ellipsis.
void KpiCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath forme;
    forme.addRoundedRect(QRectF(rect()), kRayonCarte, kRayonCarte);
    QLinearGradient degrade(rect().topLeft(), rect().bottomRight());
    degrade.setColorAt(0, couleur_);
    degrade.setColorAt(1, teinteClaire(couleur_));
    p.fillPath(forme, degrade);

    const int largeur = width() - 2 * kMargeCarte;
    int y = kMargeCarte;
    p.drawPixmap(kMargeCarte, y, pixmapIcone(icone_, palette::white, kTailleIcone, devicePixelRatioF()));
    y += kTailleIcone + 8;

    const QFont petite = ui::textFont(ui::Text::Caption);
    const QFontMetrics ml(petite);
    p.setFont(petite);
    p.setPen(palette::whiteAt(230));
    p.drawText(QRect(kMargeCarte, y, largeur, ml.height()), Qt::AlignLeft | Qt::AlignVCenter,
               ml.elidedText(label_, Qt::ElideRight, largeur));
    y += ml.height() + 2;

    const QFont grasse = ui::textFont(ui::Text::Figure, ui::TextSize::Regular, true);
    const QFontMetrics mv(grasse);
    p.setFont(grasse);
    p.setPen(palette::white);
    p.drawText(QRect(kMargeCarte, y, largeur, mv.height()), Qt::AlignLeft | Qt::AlignVCenter,
               mv.elidedText(valeur_, Qt::ElideRight, largeur));
}

// ----- StatsBloc

StatsBloc::StatsBloc(QWidget* parent)
    : QWidget(parent)
    , total_(new KpiCard(QStringLiteral("wallet"), QStringLiteral("Total encaissé"), palette::green))
    , especes_(new KpiCard(QStringLiteral("payments"), QStringLiteral("Espèces"), kVertSucces))
    , mobileMoney_(new KpiCard(QStringLiteral("phone"), QStringLiteral("Mobile Money"), kOrange)) {
    total_->setObjectName(QStringLiteral("kpiTotal"));
    especes_->setObjectName(QStringLiteral("kpiEspeces"));
    mobileMoney_->setObjectName(QStringLiteral("kpiMobileMoney"));
    auto* ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->setSpacing(12);
    // The cards were created without a parent; adding them to this layout makes the block their
    // owner. The equal stretch gives them equal shares of the width.
    for (KpiCard* carte : {total_, especes_, mobileMoney_})
        ligne->addWidget(carte, 1);
    // Shows zero figures until the first real list arrives.
    afficher({});
}

// Replaces all three figures. The first is a sum of money, the other two are numbers of payments.
// A payment in a further mode enters the total but neither count: 5 000 in cash, 10 000 by mobile
// money and 2 000 otherwise give 17 000, 1 and 1.
void StatsBloc::afficher(const std::vector<Paiement>& paiements) {
    MontantSum total;
    int especes = 0;
    int mobile = 0;
    for (const Paiement& p : paiements) {
        // Refunds are not takings, as on the journal's bar.
        if (!p.compte())
            continue;
        total += p.montantTotal;
        if (p.mode == ModePaiement::especes)
            ++especes;
        else if (p.mode.categorie() == QLatin1String("mobile_money"))
            ++mobile;
    }
    total_->setValeur(total.value().compactText());
    especes_->setValeur(QString::number(especes));
    mobileMoney_->setValeur(QString::number(mobile));
}

// ----- ActionTile

ActionTile::ActionTile(QString icone, QString titre, QString sousTitre, QColor couleur,
                       std::function<void()> action, QWidget* parent)
    : ui::ClickableCard(parent)
    , titre_(std::move(titre))
    , sousTitre_(std::move(sousTitre))
    , couleur_(couleur)
    , carre_(new CarreIcone(std::move(icone), couleur_, this))
    , titreLabel_(ui::makeText(ui::Text::Body, {}, {.strong = true}, this))
    , sousTitreLabel_(ui::makeText(ui::Text::Caption, {}, {.tone = ui::Tone::Muted}, this))
    , chevron_(new QLabel(this)) {
    // Assistive tools get the full texts, since the labels may show shortened ones.
    setAccessibleName(titre_);
    setAccessibleDescription(sousTitre_);
    setOnClick(std::move(action));
    // The tile takes whatever size its container gives; the size of its contents never pushes
    // back.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setMinimumSize(0, 0);
    titreLabel_->setObjectName(QStringLiteral("titreTile"));
    sousTitreLabel_->setObjectName(QStringLiteral("sousTitreTile"));
    chevron_->setPixmap(
        pixmapIcone(QStringLiteral("chevron_right"), ui::textColor({.tone = ui::Tone::Muted}), kChevron));
    chevron_->setFixedSize(kChevron, kChevron);
    // The labels were created empty; this call gives them their first text and position.
    placer();
}

// The text as displayed, possibly cut with an ellipsis, not the full titre_.
QString ActionTile::titreAffiche() const {
    return titreLabel_->text();
}

QString ActionTile::sousTitreAffiche() const {
    return sousTitreLabel_->text();
}

// At 199 px the tile is compact, at 200 px it is wide.
bool ActionTile::compacte() const {
    return width() < kLargeurCompacte;
}

void ActionTile::resizeEvent(QResizeEvent* event) {
    ui::ClickableCard::resizeEvent(event);
    placer();
}

// Wide enough, the texts stand at the right of the icon; in a narrow tile, below it.
void ActionTile::placer() {
    // Cuts from titre_ and sousTitre_ every time, never from the labels, so a tile that grows
    // again recovers the words it had lost.
    const QFontMetrics mt(titreLabel_->font());
    const QFontMetrics ms(sousTitreLabel_->font());
    const bool etroite = compacte();
    const int marge = etroite ? 12 : 16;
    const int cote = etroite ? kCarreCompact : kCarreTile;
    carre_->setFixedSize(cote, cote);
    // A wide tile of 300 px leaves 300 - 16 - 48 - 12 - 8 - 20 - 10 = 186 for text, the chevron
    // being beside it. A narrow one of 160 px leaves 160 - 24 = 136, the chevron being above the
    // text.
    const int largeurTexte = etroite ? width() - 2 * marge : width() - marge - cote - 12 - 8 - kChevron - 10;
    const int largeur = std::max(0, largeurTexte);
    titreLabel_->setText(mt.elidedText(titre_, Qt::ElideRight, largeur));
    // A narrow tile has room for one line of subtitle.
    const int lignes = etroite && height() < marge + cote + 6 + mt.height() + 2 * ms.height() + marge ? 1 : 2;
    // The limit drops to one line only in a narrow tile lower than 66 px plus the heights of the
    // title and two subtitle lines.
    sousTitreLabel_->setText(couperLignes(sousTitre_, sousTitreLabel_->font(), largeur, lignes));
    // Lines are counted by their breaks, so an empty subtitle still takes the height of one line.
    const int hauteurSous = ms.height() * int(sousTitreLabel_->text().count(QLatin1Char('\n')) + 1);
    if (etroite) {
        carre_->move(marge, marge);
        chevron_->move(width() - marge - kChevron + 4, marge + (cote - kChevron) / 2);
        const int y = marge + cote + 6;
        titreLabel_->setGeometry(marge, y, largeur, mt.height());
        sousTitreLabel_->setGeometry(marge, y + mt.height() + 2, largeur, hauteurSous);
    } else {
        carre_->move(marge, (height() - cote) / 2);
        chevron_->move(width() - 10 - kChevron, (height() - kChevron) / 2);
        const int x = marge + cote + 12;
        // Title and subtitle are centred vertically as one block, so a one-line subtitle moves the
        // title down a little.
        const int bloc = mt.height() + 4 + hauteurSous;
        const int y = (height() - bloc) / 2;
        titreLabel_->setGeometry(x, y, largeur, mt.height());
        sousTitreLabel_->setGeometry(x, y + mt.height() + 4, largeur, hauteurSous);
    }
}

// ----- ErreurBox

ErreurBox::ErreurBox(QWidget* parent)
    : QWidget(parent)
    , texte_(ui::makeText(ui::Text::Caption, {}, {.tone = ui::Tone::Error})) {
    texte_->setObjectName(QStringLiteral("texteErreur"));
    texte_->setWordWrap(true);
    auto* ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(14, 12, 14, 12);
    ligne->setSpacing(10);
    auto* icone = new QLabel;
    icone->setPixmap(pixmapIcone(QStringLiteral("error"), palette::red, 20));
    // Aligned to the top, the icon stays by the first line when the message wraps.
    ligne->addWidget(icone, 0, Qt::AlignTop);
    ligne->addWidget(texte_, 1);
}

void ErreurBox::setMessage(const QString& message) {
    texte_->setText(message);
}

QString ErreurBox::message() const {
    return texte_->text();
}

void ErreurBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath forme;
    // A 1 px pen is centred on its path; the half-pixel inset keeps the whole border inside the
    // widget and sharp on the straight sides.
    forme.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.fillPath(forme, kFondErreur);
    p.setPen(QPen(kBordErreur, 1));
    p.drawPath(forme);
}

} // namespace korvane::frais_hub
