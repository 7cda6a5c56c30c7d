/*
 * Paints a key figure card by hand: paintEvent lays down the gradient and the focus ring, then
 * passes the same painter to the layout of the card's shape. setValeur stores the text and asks
 * for a repaint; positions and the tile's font size are worked out again at each paint, so a
 * resize needs no bookkeeping. The tap action is left to the ui click helpers, which also answer
 * isTappable.
 */
#include "core/widgets/kpi_card.h"

#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/widgets/icone.h"
#include "framework/ui/clickable.h"
#include "framework/ui/text.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace korvane {

namespace {

constexpr int kRayon = 16;
constexpr int kMarge = 16;
constexpr int kMargeCompacte = 14;
constexpr int kCarreIcone = 40;
constexpr int kTailleIcone = 22;
constexpr qreal kTailleValeur = 24;
constexpr qreal kTailleLabel = 12;
// Marks on the accent gradient: the focus ring, the icon's square, the label.
const QColor kAnneauFocus = palette::whiteAt(200);
const QColor kFondIcone = palette::whiteAt(51);
const QColor kTexteLabel = palette::whiteAt(235);
const QColor kTexteLabelCompact = palette::whiteAt(230);

QFont police(qreal taille, int graisse) {
    QFont f(AppTheme::fontFamily());
    // setPixelSize does not accept zero or less, hence the floor of 1; 17.6 becomes 18.
    f.setPixelSize(qMax(1, qRound(taille)));
    f.setWeight(QFont::Weight(graisse));
    return f;
}

} // namespace

KpiCard::KpiCard(QString label, QString icone, QColor accent, Shape shape, QWidget* parent)
    : QWidget(parent)
    , label_(std::move(label))
    , icone_(std::move(icone))
    , accent_(accent)
    , shape_(shape) {
    // The corners outside the rounded shape stay unpainted, so Qt must go on drawing what lies
    // behind them.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // The Tile has a floor and may grow; Compact is held by its Fixed policy to the height that
    // sizeHint gives.
    if (shape_ == Shape::Tile)
        setMinimumSize(120, 78);
    else
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QColor ombre = accent_;
    ombre.setAlphaF(0.28f);
    auto* effet = new QGraphicsDropShadowEffect(this);
    effet->setColor(ombre);
    effet->setBlurRadius(18);
    effet->setOffset(0, 6);
    // The widget takes ownership of the effect here.
    setGraphicsEffect(effet);
    setAccessibleName(label_);
}

void KpiCard::setValeur(const QString& valeur) {
    if (valeur == valeur_)
        return;
    valeur_ = valeur;
    // The figure is painted, not held in a label, so assistive tools get it from this description,
    // next to the label given as the name.
    setAccessibleDescription(valeur_);
    update();
}

void KpiCard::setOnTap(std::function<void()> action) {
    ui::setClickAction(this, std::move(action));
}

bool KpiCard::isTappable() const {
    return ui::isClickable(this);
}

// Works in HSL so that the hue stays the same: lightness 0.40 and saturation 0.60 both become
// 0.52. The clamps keep very light or nearly grey accents within the range fromHslF accepts.
QColor KpiCard::teinteClaire(const QColor& accent) {
    const QColor hsl = accent.toHsl();
    const float l = std::clamp(hsl.lightnessF() + 0.12f, 0.f, 1.f);
    const float s = std::clamp(hsl.hslSaturationF() - 0.08f, 0.f, 1.f);
    return QColor::fromHslF(hsl.hslHueF(), s, l, hsl.alphaF()).toRgb();
}

// Text width grows roughly in line with font size, so the size is cut by the ratio of the widths:
// a value 300 px wide at size 24, with 200 px free, gets size 16. An empty value measures 0, which
// still exceeds the negative width of a card narrower than its margins; the second test then
// avoids a division by zero. The floor of 1 covers that same narrow card when there is text.
qreal KpiCard::tailleValeur() const {
    const int largeur = width() - 2 * kMarge;
    qreal taille = kTailleValeur;
    const int mesure = QFontMetrics(police(kTailleValeur, 700)).horizontalAdvance(valeur_);
    if (mesure > largeur && mesure > 0)
        taille = std::max<qreal>(1, kTailleValeur * largeur / mesure);
    return taille;
}

QSize KpiCard::sizeHint() const {
    // The Compact layout spends 14 + 22 + 8 + 2 + 14 = 60 of the 104 px on margins, icon and gaps,
    // which leaves 44 for its two lines of text.
    return shape_ == Shape::Compact ? QSize(180, 104) : QWidget::sizeHint();
}

QSize KpiCard::minimumSizeHint() const {
    return shape_ == Shape::Compact ? QSize(90, 104) : QWidget::minimumSizeHint();
}

void KpiCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF cadre = rect();
    QPainterPath forme;
    forme.addRoundedRect(cadre, kRayon, kRayon);
    QLinearGradient degrade(cadre.topLeft(), cadre.bottomRight());
    degrade.setColorAt(0, accent_);
    degrade.setColorAt(1, teinteClaire(accent_));
    p.fillPath(forme, degrade);
    if (hasFocus()) {
        p.setPen(QPen(kAnneauFocus, 2));
        p.drawPath(forme);
    }
    if (shape_ == Shape::Tile)
        paintTile(p);
    else
        paintCompact(p);
}

void KpiCard::paintTile(QPainter& p) {
    // The icon on its translucent square, top left.
    const QRectF carre(kMarge, kMarge, kCarreIcone, kCarreIcone);
    QPainterPath fond;
    fond.addRoundedRect(carre, 10, 10);
    p.fillPath(fond, kFondIcone);
    const QPixmap pix = pixmapIcone(icone_, palette::white, kTailleIcone, devicePixelRatioF());
    // The square's centre is at 16 + 20 = 36, so the 22 px icon starts at 25.
    p.drawPixmap(QPointF(carre.center().x() - kTailleIcone / 2.0, carre.center().y() - kTailleIcone / 2.0),
                 pix);

    // The label along the bottom, the value above it.
    const QFont fontLabel = police(kTailleLabel, 500);
    const QFontMetrics ml(fontLabel);
    const int largeur = width() - 2 * kMarge;
    // Laid out from the bottom up, so extra height opens between the icon and the value. In a card
    // 120 high the label ends at 104; with lines of 15 and 29 px, the label starts at 89 and the
    // value at 58.
    const int basLabel = height() - kMarge;
    p.setFont(fontLabel);
    p.setPen(kTexteLabel);
    p.drawText(QRect(kMarge, basLabel - ml.height(), largeur, ml.height()), Qt::AlignLeft | Qt::AlignVCenter,
               ml.elidedText(label_, Qt::ElideRight, largeur));

    const QFont fontValeur = police(tailleValeur(), 700);
    const QFontMetrics mv(fontValeur);
    p.setFont(fontValeur);
    p.setPen(palette::white);
    const int hautValeur = basLabel - ml.height() - 2 - mv.height();
    p.drawText(QRect(kMarge, hautValeur, largeur, mv.height()), Qt::AlignLeft | Qt::AlignVCenter, valeur_);
}

void KpiCard::paintCompact(QPainter& p) {
    const int largeur = width() - 2 * kMargeCompacte;
    // Here y runs from the top down, each block moving it past its own height and gap.
    int y = kMargeCompacte;
    p.drawPixmap(kMargeCompacte, y, pixmapIcone(icone_, palette::white, kTailleIcone, devicePixelRatioF()));
    y += kTailleIcone + 8;

    const QFont petite = ui::textFont(ui::Text::Caption);
    const QFontMetrics ml(petite);
    p.setFont(petite);
    p.setPen(kTexteLabelCompact);
    p.drawText(QRect(kMargeCompacte, y, largeur, ml.height()), Qt::AlignLeft | Qt::AlignVCenter,
               ml.elidedText(label_, Qt::ElideRight, largeur));
    y += ml.height() + 2;

    const QFont grasse = ui::textFont(ui::Text::Figure, ui::TextSize::Regular, true);
    const QFontMetrics mv(grasse);
    p.setFont(grasse);
    p.setPen(palette::white);
    // Unlike the Tile, this shape keeps the font size and cuts a value that is too long.
    p.drawText(QRect(kMargeCompacte, y, largeur, mv.height()), Qt::AlignLeft | Qt::AlignVCenter,
               mv.elidedText(valeur_, Qt::ElideRight, largeur));
}

} // namespace korvane
