/*
 * Builds the box-like elements of a PDF page: containers, alignment, rules, effects, custom
 * painting and stacks. Layout takes two steps: naturalWidth says how much of an offered width an
 * element wants, then layout turns a given width and a height range into a fragment of settled
 * size. A parent that aligns a child measures it, lays it out and stores its fragment with an
 * offset in a GroupFragment. Elements are not changed by layout. The free functions at the end
 * create them, several being a container with a preset style.
 */
#include "framework/pdf/box.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace korvane::pdf {

namespace {

using Child = GroupFragment::Child;

// Box whose insets, padding plus border, are summed once at construction. The style's width acts
// through naturalWidth alone: layout uses the width its parent passes. The style's height, in
// contrast, is applied in layout.
class ContainerElement final : public Element {
public:
    ContainerElement(ElementPtr child, BoxStyle style)
        : child_(std::move(child))
        , style_(std::move(style)) {
        insets_ = style_.padding + style_.border.insets();
    }

    double naturalWidth(double maxWidth) const override {
        if (style_.width)
            return std::min(*style_.width, maxWidth);
        // An empty box takes all of a finite offer, but an infinite one cannot be filled, so only
        // the insets remain.
        if (!child_)
            return std::isfinite(maxWidth) ? maxWidth : insets_.horizontal();
        // The insets are taken off before the child is asked and added back afterwards. With 10 on
        // each side and 200 offered, the child is asked within 180; if it wants 50, the box wants
        // 70.
        const double inner = std::max(0.0, maxWidth - insets_.horizontal());
        return std::min(maxWidth, child_->naturalWidth(inner) + insets_.horizontal());
    }

    FragmentPtr layout(double width, double minHeight, double maxHeight) const override {
        // A fixed height replaces both limits, so the range offered by the parent no longer
        // counts.
        const double boxMin = style_.height ? *style_.height : minHeight;
        const double boxMax = style_.height ? *style_.height : maxHeight;
        const double innerWidth = std::max(0.0, width - insets_.horizontal());
        std::vector<Child> children;
        double height = boxMin;
        if (child_) {
            const bool aligned = style_.alignment.has_value();
            // An aligned child keeps its natural width and may be as low as it likes, which leaves
            // free space to place it in. Without alignment it gets the full inner width and must
            // fill the inner minimum: a box minimum of 100 with vertical insets of 20 gives 80.
            const double childWidth =
                aligned ? std::min(innerWidth, child_->naturalWidth(innerWidth)) : innerWidth;
            const double childMin = aligned ? 0 : std::max(0.0, boxMin - insets_.vertical());
            const double childMax = std::max(0.0, boxMax - insets_.vertical());
            FragmentPtr fragment = child_->layout(childWidth, childMin, childMax);
            // Without a fixed height the box grows with its content but not below minHeight. A
            // fixed height stands even when the child's fragment is taller.
            if (!style_.height)
                height = std::max(minHeight, fragment->height() + insets_.vertical());
            // Placement starts at the inner corner, so the alignment shares out only the space
            // inside the insets.
            QPointF offset(insets_.left, insets_.top);
            if (aligned) {
                offset += QPointF(
                    Alignment::place(style_.alignment->x, innerWidth, childWidth),
                    Alignment::place(style_.alignment->y, height - insets_.vertical(), fragment->height()));
            }
            children.push_back({offset, std::move(fragment)});
        }
        GroupFragment::Effects effects;
        // The decoration belongs to the group itself, so a box without a child still carries its
        // fill and border; vrule relies on this.
        effects.decoration = {style_.fill, style_.border, style_.radius};
        return std::make_shared<GroupFragment>(QSizeF(width, height), std::move(children), effects);
    }

private:
    ElementPtr child_;
    BoxStyle style_;
    EdgeInsets insets_;
};

// Claims the whole finite width to have room for placing its child; when the offer is infinite it
// asks for the child's natural width instead.
class AlignElement final : public Element {
public:
    AlignElement(Alignment alignment, ElementPtr child)
        : alignment_(alignment)
        , child_(std::move(child)) {}

    double naturalWidth(double maxWidth) const override {
        return std::isfinite(maxWidth) ? maxWidth : (child_ ? child_->naturalWidth(maxWidth) : 0);
    }

    FragmentPtr layout(double width, double minHeight, double maxHeight) const override {
        if (!child_)
            return emptyFragment(QSizeF(width, minHeight));
        const double childWidth = std::min(width, child_->naturalWidth(width));
        FragmentPtr fragment = child_->layout(childWidth, 0, maxHeight);
        // Vertical alignment has an effect only when minHeight exceeds the child's height: with
        // 100 and 30 there are 70 to share out, otherwise none.
        const double height = std::max(minHeight, fragment->height());
        const QPointF offset(Alignment::place(alignment_.x, width, childWidth),
                             Alignment::place(alignment_.y, height, fragment->height()));
        return std::make_shared<GroupFragment>(QSizeF(width, height), std::vector<Child>{{offset, fragment}});
    }

private:
    Alignment alignment_;
    ElementPtr child_;
};

// The fragment can be wider than its line: the size fills the layout width, while `length_` is
// what gets painted, from the left edge.
class RuleFragment final : public Fragment {
public:
    RuleFragment(QSizeF size, double length, QColor color)
        : Fragment(size)
        , length_(length)
        , color_(color) {}
    void paint(QPainter& painter, QPointF at) const override {
        painter.fillRect(QRectF(at, QSizeF(length_, height())), color_);
    }

private:
    double length_;
    QColor color_;
};

class HRuleElement final : public Element {
public:
    HRuleElement(double thickness, QColor color, std::optional<double> length)
        : thickness_(thickness)
        , color_(color)
        , length_(length) {}

    double naturalWidth(double maxWidth) const override {
        if (length_)
            return std::min(*length_, maxWidth);
        // A rule without a length has no width of its own, so an infinite offer gives 0 and lets
        // other content decide.
        return std::isfinite(maxWidth) ? maxWidth : 0;
    }

    FragmentPtr layout(double width, double, double) const override {
        const double length = length_ ? std::min(*length_, width) : width;
        return std::make_shared<RuleFragment>(QSizeF(width, thickness_), length, color_);
    }

private:
    double thickness_;
    QColor color_;
    std::optional<double> length_;
};

// Wraps its child's fragment with painting effects.
class EffectElement final : public Element {
public:
    EffectElement(ElementPtr child, double opacity, double rotation)
        : child_(std::move(child))
        , opacity_(opacity)
        , rotation_(rotation) {}

    double naturalWidth(double maxWidth) const override {
        return child_ ? child_->naturalWidth(maxWidth) : 0;
    }

    FragmentPtr layout(double width, double minHeight, double maxHeight) const override {
        FragmentPtr fragment =
            child_ ? child_->layout(width, minHeight, maxHeight) : emptyFragment(QSizeF(width, minHeight));
        GroupFragment::Effects effects;
        effects.opacity = opacity_;
        effects.rotation = rotation_;
        // The group takes the child's exact size, so neither opacity nor rotation shifts what
        // surrounds it.
        const QSizeF size = fragment->size();
        return std::make_shared<GroupFragment>(size, std::vector<Child>{{QPointF(), fragment}}, effects);
    }

private:
    ElementPtr child_;
    double opacity_;
    double rotation_;
};

class CustomFragment final : public Fragment {
public:
    CustomFragment(QSizeF size, std::shared_ptr<const std::function<void(QPainter&, const QRectF&)>> paint)
        : Fragment(size)
        , paint_(std::move(paint)) {}
    void paint(QPainter& painter, QPointF at) const override {
        // Saving and restoring keeps pens, clips or transforms set by the paint function from
        // leaking into fragments painted later.
        painter.save();
        (*paint_)(painter, QRectF(at, size()));
        painter.restore();
    }

private:
    std::shared_ptr<const std::function<void(QPainter&, const QRectF&)>> paint_;
};

// The paint function is held by shared pointer, so each layout reuses it without a copy and a
// fragment can outlive its element.
class CustomElement final : public Element {
public:
    CustomElement(QSizeF size, std::function<void(QPainter&, const QRectF&)> paint)
        : size_(size)
        , paint_(std::make_shared<const std::function<void(QPainter&, const QRectF&)>>(std::move(paint))) {}

    double naturalWidth(double maxWidth) const override { return std::min(size_.width(), maxWidth); }

    FragmentPtr layout(double width, double, double) const override {
        // The rectangle handed to the paint function has the layout width, which may differ from
        // the width asked for; only the height is fixed here.
        return std::make_shared<CustomFragment>(QSizeF(width, size_.height()), paint_);
    }

private:
    QSizeF size_;
    std::shared_ptr<const std::function<void(QPainter&, const QRectF&)>> paint_;
};

// Lays out in two passes, because a filling child needs the final height, which is known only once
// the other children have been laid out.
class StackElement final : public Element {
public:
    explicit StackElement(std::vector<StackChild> children) {
        // Null elements are dropped here, so the other methods can use each element without a
        // check.
        for (StackChild& child : children)
            if (child.element)
                children_.push_back(std::move(child));
    }

    double naturalWidth(double maxWidth) const override {
        double widest = 0;
        for (const StackChild& child : children_) {
            if (child.fill && std::isfinite(maxWidth))
                return maxWidth;
            widest = std::max(widest, child.element->naturalWidth(maxWidth));
        }
        return std::min(widest, maxWidth);
    }

    FragmentPtr layout(double width, double minHeight, double maxHeight) const override {
        // Slots of filling children stay null after the first pass; the second pass lays those
        // children out itself and does not read the slots.
        std::vector<FragmentPtr> fragments(children_.size());
        double height = minHeight;
        bool hasFill = false;
        for (size_t i = 0; i < children_.size(); ++i) {
            const StackChild& child = children_[i];
            if (child.fill) {
                hasFill = true;
                continue;
            }
            fragments[i] =
                child.element->layout(std::min(width, child.element->naturalWidth(width)), 0, maxHeight);
            height = std::max(height, fragments[i]->height());
        }
        // A filling child makes the stack claim all of a finite maximum: with a tallest child of
        // 40 and a maximum of 200, the height is 200. With an infinite maximum it stays 40, unless
        // minHeight is larger.
        if (hasFill && std::isfinite(maxHeight))
            height = std::max(height, maxHeight);
        std::vector<Child> placed;
        for (size_t i = 0; i < children_.size(); ++i) {
            const StackChild& child = children_[i];
            if (child.fill) {
                // Equal minimum and maximum ask the child for exactly the stack's height. Placing
                // in list order keeps the layers in their painting order.
                placed.push_back({QPointF(), child.element->layout(width, height, height)});
                continue;
            }
            const QSizeF size = fragments[i]->size();
            placed.push_back({QPointF(Alignment::place(child.alignment.x, width, size.width()),
                                      Alignment::place(child.alignment.y, height, size.height())),
                              fragments[i]});
        }
        return std::make_shared<GroupFragment>(QSizeF(width, height), std::move(placed));
    }

private:
    std::vector<StackChild> children_;
};

} // namespace

ElementPtr container(ElementPtr child, BoxStyle style) {
    return std::make_shared<ContainerElement>(std::move(child), std::move(style));
}

ElementPtr padding(EdgeInsets insets, ElementPtr child) {
    BoxStyle style;
    style.padding = insets;
    return container(std::move(child), style);
}

ElementPtr sizedBox(std::optional<double> width, std::optional<double> height, ElementPtr child) {
    BoxStyle style;
    style.width = width;
    style.height = height;
    return container(std::move(child), style);
}

ElementPtr vspace(double height) {
    // A width of 0 keeps the spacer from widening a parent that sizes itself by natural widths.
    return sizedBox(0.0, height);
}

ElementPtr hspace(double width) {
    // The height of 0 is fixed, so the spacer ignores any minimum height passed to it.
    return sizedBox(width, 0.0);
}

ElementPtr align(Alignment alignment, ElementPtr child) {
    return std::make_shared<AlignElement>(alignment, std::move(child));
}

ElementPtr center(ElementPtr child) {
    return align(Alignment::Center, std::move(child));
}

ElementPtr hrule(double thickness, QColor color, std::optional<double> length) {
    return std::make_shared<HRuleElement>(thickness, color, length);
}

ElementPtr vrule(double thickness, double height, QColor color) {
    BoxStyle style;
    style.width = thickness;
    style.height = height;
    style.fill = color;
    return container(nullptr, style);
}

ElementPtr opacity(double value, ElementPtr child) {
    // Rotation 0 leaves the child upright; values outside 0 to 1 are brought to the nearer end, so
    // 1.5 paints as 1.
    return std::make_shared<EffectElement>(std::move(child), std::clamp(value, 0.0, 1.0), 0);
}

ElementPtr rotated(double radians, ElementPtr child) {
    return std::make_shared<EffectElement>(std::move(child), 1, radians);
}

ElementPtr custom(double width, double height, std::function<void(QPainter&, const QRectF&)> paint) {
    return std::make_shared<CustomElement>(QSizeF(width, height), std::move(paint));
}

StackChild stackFill(ElementPtr element) {
    // The alignment is only a placeholder, since layout puts filling children at the origin
    // without reading it.
    return {std::move(element), true, Alignment::TopLeft};
}

StackChild stackAt(Alignment alignment, ElementPtr element) {
    return {std::move(element), false, alignment};
}

ElementPtr stack(std::vector<StackChild> children) {
    return std::make_shared<StackElement>(std::move(children));
}

} // namespace korvane::pdf
