/*
 * Draws a button as a rounded chip: an icon, a label and an arrow. sizeHint() and paintEvent() add
 * up the same constants and use the same font, so at its hinted width the label fits whole. The
 * hover flag, the focus and the pressed state choose the colours.
 */
#include "features/dashboard/presentation/widgets/module_chip.h"

#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/widgets/icone.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace korvane {

namespace {

// Pixel measures shared by sizeHint() and paintEvent(): a part added or widened in one must be
// counted in the other.
constexpr int kHauteur = 44;
constexpr int kPaddingH = 14;
constexpr int kIcone = 20;
constexpr int kFleche = 16;
constexpr int kEcart = 10;

// One font for measuring and painting; a difference between the two would make the hinted width
// wrong.
QFont policeChip() {
    QFont f(AppTheme::fontFamily());
    f.setPixelSize(14);
    f.setWeight(QFont::Medium);
    return f;
}

} // namespace

ModuleChip::ModuleChip(const QString& label, const QString& icone, QString route, QWidget* parent)
    : QAbstractButton(parent)
    , icone_(icone)
    , route_(std::move(route)) {
    // Kept in the base class, whose text() is what gets measured and painted.
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(label);
}

QSize ModuleChip::sizeHint() const {
    // Rounded up, with a pixel to spare, so the painted label never needs eliding.
    const int texte = int(std::ceil(QFontMetricsF(policeChip()).horizontalAdvance(text()))) + 2;
    // A label measuring 60.3 pixels counts as 61 + 2 = 63, for a width of 14 + 20 + 10 + 63 + 10 +
    // 16 + 14 = 147.
    return {kPaddingH + kIcone + kEcart + texte + kEcart + kFleche + kPaddingH, kHauteur};
}

void ModuleChip::paintEvent(QPaintEvent*) {
    const AppColorScheme couleurs = AppTheme::light().colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inward, so that the one-pixel outline falls on whole pixels and is not cut at
    // the edges.
    const QRectF cadre = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath forme;
    forme.addRoundedRect(cadre, 12, 12);
    QColor fond = couleurs.surface;
    // Pressed wins over hover, and keyboard focus looks the same as hover.
    if (isDown())
        fond = palette::pressedFill;
    else if (survol_ || hasFocus())
        fond = palette::hoverFill;
    p.fillPath(forme, fond);
    p.setPen(QPen(survol_ || hasFocus() ? couleurs.primary : couleurs.outline, 1));
    p.drawPath(forme);

    const qreal ratio = devicePixelRatioF();
    int x = kPaddingH;
    p.drawPixmap(QPointF(x, (height() - kIcone) / 2.0), pixmapIcone(icone_, couleurs.primary, kIcone, ratio));
    x += kIcone + kEcart;
    p.setFont(policeChip());
    p.setPen(couleurs.onSurface);
    // What is left between the icon and the arrow: at the width of 147 above, 147 - 44 - 10 - 16 -
    // 14 = 63. In a narrower chip the label is elided, while the arrow stays at the right edge.
    const int largeurTexte = width() - x - kEcart - kFleche - kPaddingH;
    p.drawText(QRect(x, 0, largeurTexte, height()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(policeChip(), this).elidedText(text(), Qt::ElideRight, largeurTexte));
    p.drawPixmap(QPointF(width() - kPaddingH - kFleche, (height() - kFleche) / 2.0),
                 pixmapIcone(QStringLiteral("arrow_forward"), couleurs.onSurfaceVariant, kFleche, ratio));
}

void ModuleChip::enterEvent(QEnterEvent* event) {
    // The flag is read only when painting, so each change needs an update().
    survol_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ModuleChip::leaveEvent(QEvent* event) {
    survol_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace korvane
