/*
 * Draws a turning arc and, when a wait lasts, a sentence beneath it. Showing the widget starts the
 * timer and the clock, hiding it stops both. Each tick turns the arc, checks the clock and asks
 * for a repaint. Whether the sentence is shown decides both the widget's fixed size and what is
 * painted, so each change of it is followed by `fitSize`.
 */
#include "framework/ui/spinner.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTimer>

namespace korvane::ui {

namespace {

constexpr int kNoteGap = 8;

} // namespace

QString Spinner::slowText() {
    return QStringLiteral("Le service met du temps à répondre…");
}

// The diameter given here settles whether the note is allowed; `setDiameter` does not revisit
// that, only `setSlowNote` does.
Spinner::Spinner(int diameter, qreal lineWidth, QWidget* parent)
    : QWidget(parent)
    , timer_(new QTimer(this))
    , slowNote_(diameter >= 32)
    , diameter_(diameter)
    , lineWidth_(lineWidth) {
    setObjectName(QStringLiteral("spinner"));
    fitSize();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_->setInterval(16);
    connect(timer_, &QTimer::timeout, this, [this] {
        // Eight degrees every 16 ms: a full turn takes 45 ticks, about 0.72 s.
        angle_ = (angle_ + 8) % 360;
        if (slowNote_ && !noteShown_ && turning_.isValid() &&
            std::chrono::milliseconds(turning_.elapsed()) >= slowNoteDelay) {
            noteShown_ = true;
            fitSize();
        }
        update();
    });
}

void Spinner::fitSize() {
    if (!noteShown_) {
        setFixedSize(diameter_, diameter_);
        return;
    }
    const QFontMetrics metrics(font());
    setFixedSize(std::max(diameter_, metrics.horizontalAdvance(slowText()) + 2),
                 diameter_ + kNoteGap + metrics.height());
}

QSize Spinner::sizeHint() const {
    return size();
}

// Enabled during a wait already past the delay, the note appears at the next tick, since the clock
// runs either way.
void Spinner::setSlowNote(bool enabled) {
    slowNote_ = enabled;
    if (!enabled && noteShown_) {
        noteShown_ = false;
        fitSize();
    }
}

QString Spinner::slowNote() const {
    return noteShown_ ? slowText() : QString();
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
    fitSize();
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
    // The pen straddles its path, so half its width would fall outside the wheel; the extra half
    // pixel leaves room for antialiasing. A width of 3 gives an inset of 2.
    const qreal inset = lineWidth_ / 2 + 0.5;
    const QRectF wheel((width() - diameter_) / 2.0, 0, diameter_, diameter_);
    const QRectF box = wheel.adjusted(inset, inset, -inset, -inset);
    // Qt counts angles in sixteenths of a degree, anticlockwise; the arc turns clockwise.
    painter.drawArc(box, -angle_ * 16, 270 * 16);
    if (noteShown_) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(0, diameter_ + kNoteGap, width(), height() - diameter_ - kNoteGap),
                         Qt::AlignHCenter | Qt::AlignTop, slowText());
    }
}

void Spinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each showing counts its delay afresh.
    turning_.start();
    timer_->start();
}

void Spinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_->stop();
    turning_.invalidate();
    // Back to the bare wheel, so the next showing does not open with an old note.
    if (noteShown_) {
        noteShown_ = false;
        fitSize();
    }
}

} // namespace korvane::ui
