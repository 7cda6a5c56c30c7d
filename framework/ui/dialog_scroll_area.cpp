#include "framework/ui/dialog_scroll_area.h"

#include "framework/ui/page_layout.h"

#include <QEvent>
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
        updateGeometry();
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

void DialogScrollArea::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    // Installing twice leaves one filter.
    window()->installEventFilter(this);
}

} // namespace korvane::ui
