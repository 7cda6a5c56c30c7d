/*
 * Paints a fixed word as glyph outlines filled with a horizontal two-colour gradient. The
 * constructor sets the widget's font once, and both the size hint and the painting measure with
 * that font, so the two agree.
 */
#include "core/widgets/brand_title.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace korvane {

BrandTitle::BrandTitle(const QColor& from, const QColor& to, int pixelSize, QWidget* parent)
    : QWidget(parent)
    , text_(QStringLiteral("KORVANE"))
    , from_(from)
    , to_(to) {
    setObjectName(QStringLiteral("brandTitle"));
    setAccessibleName(text_);
    QFont f = font();
    f.setFamily(QStringLiteral("Roboto"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::ExtraBold);
    // The gap between letters scales with the size: 32 pixels gives 2.
    f.setLetterSpacing(QFont::AbsoluteSpacing, pixelSize / 16.0);
    setFont(f);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize BrandTitle::sizeHint() const {
    const QFontMetrics metrics(font());
    // The 2 extra pixels leave one on each side of the centred text.
    return {metrics.horizontalAdvance(text_) + 2, metrics.height()};
}

void BrandTitle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text_);
    const qreal left = (width() - textWidth) / 2.0;
    const qreal baseline = (height() - metrics.height()) / 2.0 + metrics.ascent();

    QPainterPath path;
    path.addText(QPointF(left, baseline), font(), text_);
    // The gradient spans the text, not the widget, so a wider widget still shows both end colours.
    QLinearGradient gradient(QPointF(left, 0), QPointF(left + textWidth, 0));
    gradient.setColorAt(0, from_);
    gradient.setColorAt(1, to_);
    painter.fillPath(path, gradient);
}

} // namespace korvane
