/*
 * Arranges items in lines that wrap at the available width. disposer() does both the measuring for
 * heightForWidth() and the placing for setGeometry(), so the height announced and the one used
 * follow the same rules. The layout owns its items until takeAt() hands one over.
 */
#include "features/dashboard/presentation/widgets/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace korvane {

FlowLayout::FlowLayout(QWidget* parent, int espacementH, int espacementV)
    : QLayout(parent)
    , espacementH_(espacementH)
    , espacementV_(espacementV) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    for (QLayoutItem* item : items_)
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_.push_back(item);
}

// Qt walks a layout until it gets null, so an index out of range must give null.
QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[std::size_t(index)] : nullptr;
}

// The caller becomes the owner: once out of items_, the item is no longer deleted by the
// destructor.
QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = items_[std::size_t(index)];
    items_.erase(items_.begin() + index);
    return item;
}

int FlowLayout::heightForWidth(int width) const {
    return disposer(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::sizeHint() const {
    return minimumSize();
}

// The largest minimum in each direction plus the margins, enough for any one item alone on a line.
QSize FlowLayout::minimumSize() const {
    QSize taille;
    for (const QLayoutItem* item : items_)
        taille = taille.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return taille + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    disposer(rect, true);
}

int FlowLayout::disposer(const QRect& rect, bool placer) const {
    const QMargins m = contentsMargins();
    const QRect zone = rect.marginsRemoved(m);
    int x = zone.x();
    int y = zone.y();
    int hauteurLigne = 0;
    for (QLayoutItem* item : items_) {
        // Hidden widgets take neither room nor spacing. isHidden() is used since isVisible() is
        // also false for children of a window not yet shown.
        if (item->widget() && item->widget()->isHidden())
            continue;
        const QSize taille = item->sizeHint();
        // right() is the last pixel inside, hence the + 1. The first item of a line never wraps,
        // even when too wide. With a width of 200, a spacing of 12 and items 90 wide, the second
        // ends at 192 and stays; the third would end at 294 and wraps.
        if (x > zone.x() && x + taille.width() > zone.right() + 1) {
            x = zone.x();
            y += hauteurLigne + espacementV_;
            hauteurLigne = 0;
        }
        if (placer)
            item->setGeometry(QRect(QPoint(x, y), taille));
        x += taille.width() + espacementH_;
        hauteurLigne = std::max(hauteurLigne, taille.height());
    }
    return y + hauteurLigne - rect.y() + m.bottom();
}

} // namespace korvane
