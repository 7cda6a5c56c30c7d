/*
 * Counts the upward wheel travel made at the top of the scroll range until it amounts to a reload
 * request.
 */
#include "core/widgets/pull_to_refresh_area.h"

#include <QScrollBar>
#include <QWheelEvent>

namespace korvane {

PullToRefreshArea::PullToRefreshArea(QWidget* parent)
    : QScrollArea(parent) {}

void PullToRefreshArea::wheelEvent(QWheelEvent* event) {
    const int vers = event->angleDelta().y();
    const bool enHaut = verticalScrollBar()->value() == verticalScrollBar()->minimum();
    if (vers > 0 && enHaut) {
        tire_ += vers;
        if (tire_ >= kSeuil) {
            tire_ = 0;
            emit actualisationDemandee();
        }
        event->accept();
        return;
    }
    // Scrolling down, or up from lower in the page, restarts the count.
    tire_ = 0;
    QScrollArea::wheelEvent(event);
}

} // namespace korvane
