#include "framework/ui/dialog_scroll_area.h"

#include "framework/ui/page_layout.h"

#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

namespace korvane::ui {

namespace {

// The title bar, the dialog's margins and its row of buttons.
constexpr int kAroundBody = 160;
constexpr int kLeastCap = 200;

} // namespace

DialogScrollArea::DialogScrollArea(QWidget* content, QWidget* parent)
    : QScrollArea(parent) {
    setUpVerticalScroll(this);
    setWidget(content);
    content->installEventFilter(this);
}

int DialogScrollArea::heightCap() const {
    const QScreen* s = screen();
    return s ? std::max(kLeastCap, s->availableGeometry().height() - kAroundBody) : QWIDGETSIZE_MAX;
}

QSize DialogScrollArea::sizeHint() const {
    const QSize content = widget() ? widget()->sizeHint() : QSize(0, 0);
    const int frame = 2 * frameWidth();
    const int cap = heightCap();
    int width = content.width() + frame;
    if (content.height() + frame > cap)
        width += verticalScrollBar()->sizeHint().width();
    return {width, std::min(content.height() + frame, cap)};
}

QSize DialogScrollArea::minimumSizeHint() const {
    // The dialog's layout takes this as the dialog's least size: it grows to show the content.
    return sizeHint();
}

bool DialogScrollArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        const int avant = wanted_;
        wanted_ = sizeHint().height();
        updateGeometry();
        if (avant > wanted_)
            giveBackHeight(avant - wanted_);
    } else if (watched == window() && watched != this && event->type() == QEvent::Resize) {
        QWidget* top = window();
        if (const QScreen* s = top->screen(); s && top->isVisible()) {
            const QRect available = s->availableGeometry();
            const QRect frame = top->frameGeometry();
            if (frame.bottom() > available.bottom())
                top->move(frame.x(), std::max(available.top(), available.bottom() + 1 - frame.height()));
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

void DialogScrollArea::giveBackHeight(int shrink) {
    // The window's layout only raises its least size: it never takes back what the content gave up.
    // Once that layout has taken the new least size, the window loses what the body lost, down to
    // its own wanted height, so that a window the user made taller keeps what the user added.
    QMetaObject::invokeMethod(
        this,
        [this, shrink] {
            QWidget* top = window();
            if (top == this || !top->isVisible())
                return;
            if (QLayout* l = top->layout())
                l->activate();
            const int hauteur =
                std::max({top->height() - shrink, top->sizeHint().height(), top->minimumHeight()});
            if (hauteur < top->height())
                top->resize(top->width(), hauteur);
        },
        Qt::QueuedConnection);
}

void DialogScrollArea::showEvent(QShowEvent* event) {
    wanted_ = sizeHint().height();
    QScrollArea::showEvent(event);
    // Installing twice leaves one filter.
    window()->installEventFilter(this);
}

} // namespace korvane::ui
