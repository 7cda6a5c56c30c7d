/*
 * Keeps a checkable button's icon in step with its checked state: the constructor connects toggled
 * to showState, which sets a freshly painted check mark or an empty icon.
 */
#include "framework/ui/chip.h"

#include "framework/ui/text.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace korvane::ui {

namespace {

constexpr int kCheckSize = 16;

// Drawn in the colour of text on the primary fill, which an on chip has.
QIcon checkMark() {
    // The pixmap holds twice the logical size, 32 by 32 pixels for a 16 by 16 icon. The ratio is
    // set before painting starts, so the path below is in logical units from 0 to 16.
    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(kCheckSize, kCheckSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(textColor({.tone = Tone::OnPrimary}), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path(QPointF(3.0, 8.5));
    path.lineTo(6.5, 12.0);
    path.lineTo(13.0, 4.5);
    p.drawPath(path);
    return QIcon(pixmap);
}

} // namespace

Chip::Chip(const QString& text, QWidget* parent)
    : QPushButton(text, parent) {
    setCheckable(true);
    setProperty("variant", QStringLiteral("chip"));
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(kCheckSize, kCheckSize));
    connect(this, &QAbstractButton::toggled, this, &Chip::showState);
}

void Chip::showState(bool on) {
    setIcon(on ? checkMark() : QIcon());
}

} // namespace korvane::ui
