#include "framework/ui/spinner.h"

#include <QPainter>
#include <QTimer>

namespace korvane::ui {

Spinner::Spinner(int diameter, qreal lineWidth, QWidget* parent)
    : QWidget(parent)
    , timer_(new QTimer(this))
    , diameter_(diameter)
    , lineWidth_(lineWidth) {
    setObjectName(QStringLiteral("spinner"));
    setFixedSize(diameter_, diameter_);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_->setInterval(16);
    connect(timer_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 8) % 360;
        update();
    });
}

void Spinner::setColor(const QColor& color) {
    color_ = color;
    update();
}

QColor Spinner::color() const {
    return color_.isValid() ? color_ : palette().color(QPalette::Highlight);
}

void Spinner::setLineWidth(qreal width) {
    lineWidth_ = width;
    update();
}

void Spinner::setDiameter(int diameter) {
    diameter_ = diameter;
    setFixedSize(diameter_, diameter_);
}

bool Spinner::isSpinning() const {
    return timer_->isActive();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color(), lineWidth_);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const qreal inset = lineWidth_ / 2 + 0.5;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // Qt counts angles in sixteenths of a degree, anticlockwise; the arc turns clockwise.
    painter.drawArc(box, -angle_ * 16, 270 * 16);
}

void Spinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    timer_->start();
}

void Spinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_->stop();
}

} // namespace korvane::ui
