/*
 * Draws a framed surface with a soft shadow and, once an accent is set, a coloured band over its
 * top edge. The setters store values and ask for a repaint; the painting reads them.
 */
#include "framework/ui/card.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>

namespace korvane::ui {

Card::Card(QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("card"));
    setAttribute(Qt::WA_StyledBackground);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 20));
    setGraphicsEffect(shadow);
}

void Card::setAccent(const QColor& color, int thickness) {
    accent_ = color;
    accentThickness_ = thickness;
    update();
}

void Card::setRadius(int radius) {
    radius_ = radius;
    update();
}

void Card::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (!accent_.isValid() || accentThickness_ <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius_, radius_);
    // The clip rounds the band's corners. The radius comes from setRadius, not from the style
    // sheet, so the two must match.
    painter.setClipPath(shape);
    painter.fillRect(QRect(0, 0, width(), accentThickness_), accent_);
}

} // namespace korvane::ui
