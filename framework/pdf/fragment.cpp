/*
 * Paints a tree of fragments and collects its text. A group passes its own position plus each
 * child's offset down the tree, so a fragment stores no absolute position and can be painted at
 * several places. Its decoration goes in two parts, the background under the children and the
 * frame over them.
 */
#include "framework/pdf/fragment.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace korvane::pdf {

// Fragments without text inherit this and add nothing to the list.
void Fragment::collectText(QPointF, std::vector<TextItem>&) const {}

GroupFragment::GroupFragment(QSizeF size, std::vector<Child> children, Effects effects)
    : Fragment(size)
    , children_(std::move(children))
    , effects_(std::move(effects)) {}

void GroupFragment::paint(QPainter& painter, QPointF at) const {
    const QRectF rect(at, size());
    // The painter's state is saved only when an effect changes it; restore() below depends on the
    // same flag, which keeps the pair balanced.
    const bool transformed = effects_.rotation != 0 || effects_.opacity != 1 || effects_.clip;
    if (transformed) {
        painter.save();
        if (effects_.rotation != 0) {
            // Moving the origin to the centre and back makes the group turn about its own middle.
            const QPointF centre = rect.center();
            painter.translate(centre);
            painter.rotate(qRadiansToDegrees(effects_.rotation));
            painter.translate(-centre);
        }
        // Opacity multiplies through nested groups: 0.5 inside 0.5 paints at 0.25.
        if (effects_.opacity != 1)
            painter.setOpacity(painter.opacity() * effects_.opacity);
        // Intersecting means a nested group can narrow the clip of its parent but never widen it.
        // Set after the rotation, the clip turns with the group.
        if (effects_.clip)
            painter.setClipRect(rect, Qt::IntersectClip);
    }
    paintDecorationBackground(painter, rect, effects_.decoration);
    for (const Child& child : children_)
        child.fragment->paint(painter, at + child.offset);
    paintDecorationFrame(painter, rect, effects_.decoration);
    if (transformed)
        painter.restore();
}

void GroupFragment::collectText(QPointF at, std::vector<TextItem>& out) const {
    for (const Child& child : children_)
        child.fragment->collectText(at + child.offset, out);
}

namespace {
// Takes up space in a layout without painting anything.
class EmptyFragment final : public Fragment {
public:
    using Fragment::Fragment;
    void paint(QPainter&, QPointF) const override {}
};
} // namespace

FragmentPtr emptyFragment(QSizeF size) {
    return std::make_shared<EmptyFragment>(size);
}

void paintDecorationBackground(QPainter& painter, const QRectF& rect, const Decoration& decoration) {
    if (!decoration.fill)
        return;
    if (decoration.radius > 0) {
        QPainterPath path;
        path.addRoundedRect(rect, decoration.radius, decoration.radius);
        painter.fillPath(path, *decoration.fill);
    } else {
        painter.fillRect(rect, *decoration.fill);
    }
}

void paintDecorationFrame(QPainter& painter, const QRectF& rect, const Decoration& decoration) {
    const Border& b = decoration.border;
    if (!b.visible())
        return;
    // The top side's width and colour stand for the whole rounded frame.
    if (decoration.radius > 0) {
        // A rounded frame is one stroke, drawn inside the box.
        const double w = b.top.width;
        QPen pen(b.top.color, w);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.save();
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so the path moves in by half the width: a stroke of 2 on a
        // radius of 6 runs 1 inside the box with a radius of 5.
        const QRectF inner = rect.adjusted(w / 2, w / 2, -w / 2, -w / 2);
        const double r = std::max(0.0, decoration.radius - w / 2);
        painter.drawRoundedRect(inner, r, r);
        painter.restore();
        return;
    }
    // Square frames are filled bands along the edges: crisp at any scale.
    if (b.top.visible())
        painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), b.top.width), b.top.color);
    // Each band lies inside the box, measured back from its edge. The left and right bands are
    // painted last and cover the corners.
    if (b.bottom.visible())
        painter.fillRect(QRectF(rect.left(), rect.bottom() - b.bottom.width, rect.width(), b.bottom.width),
                         b.bottom.color);
    if (b.left.visible())
        painter.fillRect(QRectF(rect.left(), rect.top(), b.left.width, rect.height()), b.left.color);
    if (b.right.visible())
        painter.fillRect(QRectF(rect.right() - b.right.width, rect.top(), b.right.width, rect.height()),
                         b.right.color);
}

} // namespace korvane::pdf
