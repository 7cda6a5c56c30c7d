/*
 * Makes a widget clickable through an event filter that lives as its direct child and is found
 * again by object name. That child's presence is the whole state: setClickAction creates it, swaps
 * its action or deletes it, and isClickable just looks for it. ClickableCard puts such a filter on
 * itself and emits clicked from the action.
 */
#include "framework/ui/clickable.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace korvane::ui {

namespace {

// ClickFilter has no Q_OBJECT, so findChild cannot tell it by type from other QObject children;
// this name singles it out.
const char* const filterName = "korvaneClickAction";

class ClickFilter : public QObject {
public:
    ClickFilter(QWidget* widget, std::function<void()> action)
        : QObject(widget)
        , action_(std::move(action)) {
        setObjectName(QString::fromLatin1(filterName));
    }

    void setAction(std::function<void()> action) { action_ = std::move(action); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // The widget that took the press also gets the release when the pointer has left it,
            // so the rectangle test lets the user drag off to cancel.
            if (mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint())) {
                run();
                // Returning true keeps the event from the widget, which the action may have
                // deleted.
                return true;
            }
            break;
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
                run();
                return true;
            }
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    void run() {
        // A copy: the action may replace itself or delete the widget.
        const auto action = action_;
        action();
    }

    std::function<void()> action_;
};

ClickFilter* filterOf(const QWidget* widget) {
    // Direct children only, so that the filter of a clickable widget nested inside this one is not
    // taken for its own.
    return widget->findChild<ClickFilter*>(QString::fromLatin1(filterName), Qt::FindDirectChildrenOnly);
}

} // namespace

void setClickAction(QWidget* widget, std::function<void()> action) {
    ClickFilter* filter = filterOf(widget);
    if (!action) {
        if (filter) {
            widget->removeEventFilter(filter);
            delete filter;
        }
        widget->setCursor(Qt::ArrowCursor);
        widget->setFocusPolicy(Qt::NoFocus);
        return;
    }
    if (filter) {
        filter->setAction(std::move(action));
    } else {
        filter = new ClickFilter(widget, std::move(action));
        widget->installEventFilter(filter);
    }
    widget->setCursor(Qt::PointingHandCursor);
    widget->setFocusPolicy(Qt::StrongFocus);
}

bool isClickable(const QWidget* widget) {
    return filterOf(widget) != nullptr;
}

ClickableCard::ClickableCard(QWidget* parent)
    : Card(parent) {
    setClickAction(this, [this] { emit clicked(); });
}

void ClickableCard::setOnClick(std::function<void()> action) {
    // This replaces the action set in the constructor, so it has to emit clicked itself. An empty
    // action still leaves the card clickable, because the wrapping lambda is not empty.
    setClickAction(this, [this, action = std::move(action)] {
        if (action)
            action();
        emit clicked();
    });
}

} // namespace korvane::ui
