/*
 * Lays a child out along the height of a fixed box and paints it turned to read upwards. Painting
 * rotates the painter around the point where the child's top-left corner lands, and collectText
 * applies the same mapping to the text rectangles, so both must change together.
 */
#include "framework/pdf/quarter_turn.h"

#include <QPainter>

#include <algorithm>

namespace korvane::pdf {

namespace {

class QuarterTurnFragment final : public Fragment {
public:
    QuarterTurnFragment(QSizeF box, FragmentPtr child)
        : Fragment(box)
        , child_(std::move(child)) {}

    void paint(QPainter& painter, QPointF at) const override {
        painter.save();
        painter.translate(childOrigin(at));
        painter.rotate(-90);
        child_->paint(painter, QPointF());
        painter.restore();
    }

    void collectText(QPointF at, std::vector<TextItem>& out) const override {
        std::vector<TextItem> lines;
        child_->collectText(QPointF(), lines);
        const QPointF origin = childOrigin(at);
        for (TextItem& line : lines) {
            // The child's x runs up the page and its y to the right.
            const QRectF r = line.rect;
            // The line's right end becomes the top of the turned rectangle, and its width and
            // height swap.
            out.push_back({std::move(line.text),
                           QRectF(origin.x() + r.top(), origin.y() - r.right(), r.height(), r.width())});
        }
    }

private:
    // Where the child's top-left corner lands: the bottom-left corner of the turned child,
    // centred in the box.
    QPointF childOrigin(QPointF at) const {
        const double across = child_->height();
        const double along = child_->width();
        // In a 20 × 100 box, a child 60 wide and 12 high starts at (4, 80) and runs up to y = 20,
        // leaving 20 free at each end.
        return at + QPointF((width() - across) / 2, (height() - along) / 2 + along);
    }

    FragmentPtr child_;
};

class QuarterTurnElement final : public Element {
public:
    QuarterTurnElement(ElementPtr child, double width, double height)
        : child_(std::move(child))
        , width_(std::max(0.0, width))
        , height_(std::max(0.0, height)) {}

    double naturalWidth(double maxWidth) const override { return std::min(width_, maxWidth); }

    FragmentPtr layout(double width, double, double) const override {
        const QSizeF box(width, height_);
        // A missing child still takes up its box.
        if (!child_)
            return emptyFragment(box);
        // A short child is laid out at its natural width, so that it can be centred; a long one is
        // held to the box's height and may wrap.
        const double along = std::min(height_, child_->naturalWidth(height_));
        return std::make_shared<QuarterTurnFragment>(box, child_->layout(along, 0, width));
    }

private:
    ElementPtr child_;
    double width_;
    double height_;
};

} // namespace

ElementPtr quarterTurn(ElementPtr child, double width, double height) {
    return std::make_shared<QuarterTurnElement>(std::move(child), width, height);
}

} // namespace korvane::pdf
