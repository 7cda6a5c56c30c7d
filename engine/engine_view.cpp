/*
 * Keeps the child widgets that are not windows stretched over the whole view, refitting them on
 * each resize and whenever a child has been polished.
 */
#include "engine/engine_view.h"

#include <QChildEvent>

namespace korvane::engine {

EngineView::EngineView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("engineView"));
    setFocusPolicy(Qt::StrongFocus);
}

void EngineView::fillWithChildren() {
    for (QObject* child : children()) {
        // A child that is itself a window has a geometry of its own and is left alone.
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow())
            w->setGeometry(rect());
    }
}

void EngineView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fillWithChildren();
}

void EngineView::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    // Only polished children are fully built.
    if (event->type() == QEvent::ChildPolished)
        fillWithChildren();
}

} // namespace korvane::engine
