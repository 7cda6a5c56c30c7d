/*
 * Lays out columns, rows and the expanding elements that fill them. Both containers size their
 * fixed children first, split what is left among children with a positive flex(), then use
 * distribute() to turn any remaining space into gaps. Children are placed in a GroupFragment of
 * the container's size. An expanded element only reports its flex; the enclosing container works
 * out its share.
 */
#include "framework/pdf/flex.h"

#include <algorithm>
#include <cmath>

namespace korvane::pdf {

namespace {

// Space before the first child, and extra space between neighbours on top of the fixed spacing.
struct Distribution {
    double leading = 0;
    double between = 0;
};

// With 60 free and three children, SpaceBetween gives gaps of 30, SpaceAround starts at 10 with
// gaps of 20, and SpaceEvenly uses 15 throughout.
Distribution distribute(MainAlign align, double free, int count) {
    // Content that overflows starts at the edge instead of getting a negative offset, and an empty
    // container never reaches the divisions.
    if (free <= 0 || count == 0)
        return {};
    switch (align) {
    case MainAlign::Start:
        return {};
    case MainAlign::Center:
        return {free / 2, 0};
    case MainAlign::End:
        return {free, 0};
    case MainAlign::SpaceBetween:
        // A single child has no gap to widen, and dividing by count - 1 would divide by zero.
        return count > 1 ? Distribution{0, free / (count - 1)} : Distribution{};
    case MainAlign::SpaceAround:
        return {free / count / 2, free / count};
    case MainAlign::SpaceEvenly:
        return {free / (count + 1), free / (count + 1)};
    }
    return {};
}

// Dropping null entries once, at construction, lets the layout code use every child without a
// check and keeps missing ones from adding spacing.
Elements present(Elements children) {
    children.erase(std::remove(children.begin(), children.end(), nullptr), children.end());
    return children;
}

class ColumnElement final : public Element {
public:
    ColumnElement(Elements children, FlexOptions options)
        : children_(present(std::move(children)))
        , options_(options) {}

    double naturalWidth(double maxWidth) const override {
        // With an unlimited width there is nothing to stretch to, so the widest child decides.
        if (options_.cross == CrossAlign::Stretch && std::isfinite(maxWidth))
            return maxWidth;
        double widest = 0;
        for (const ElementPtr& child : children_)
            widest = std::max(widest, child->naturalWidth(maxWidth));
        return std::min(widest, maxWidth);
    }

    // Fixed children are laid out first, because their heights and the spacing determine what
    // expanded ones can share. With a maximum of 700, three children spaced by 10 and fixed
    // heights of 100 and 50, 170 is used and a single expanded child gets 530.
    FragmentPtr layout(double width, double minHeight, double maxHeight) const override {
        const int count = int(children_.size());
        std::vector<FragmentPtr> fragments(count);
        std::vector<double> widths(count);
        double used = options_.spacing * std::max(0, count - 1);
        int totalFlex = 0;
        for (int i = 0; i < count; ++i) {
            const ElementPtr& child = children_[i];
            widths[i] =
                options_.cross == CrossAlign::Stretch ? width : std::min(width, child->naturalWidth(width));
            if (child->flex() > 0) {
                totalFlex += child->flex();
                continue;
            }
            fragments[i] = child->layout(widths[i], 0, kUnbounded);
            used += fragments[i]->height();
        }
        if (totalFlex > 0) {
            // Without a height limit there is no free space to share, so expanded children are
            // laid out with a share of 0.
            const double free = std::isfinite(maxHeight) ? std::max(0.0, maxHeight - used) : 0;
            for (int i = 0; i < count; ++i) {
                // A fragment that is already set belongs to a fixed child from the first pass.
                if (fragments[i])
                    continue;
                const double share = free * children_[i]->flex() / totalFlex;
                // Equal minimum and maximum ask the child to fill its share exactly: 90 free with
                // flex 1 and 2 gives 30 and 60.
                fragments[i] = children_[i]->layout(widths[i], share, share);
                used += fragments[i]->height();
            }
        }
        // Space for the main alignment comes only from a minHeight above the height used;
        // otherwise the column ends with its content.
        const double height = std::max(used, minHeight);
        const Distribution d = distribute(options_.main, height - used, count);
        std::vector<GroupFragment::Child> placed;
        placed.reserve(count);
        double y = d.leading;
        for (int i = 0; i < count; ++i) {
            placed.push_back({QPointF(crossOffset(options_.cross, width, widths[i]), y), fragments[i]});
            y += fragments[i]->height() + options_.spacing + d.between;
        }
        return std::make_shared<GroupFragment>(QSizeF(width, height), std::move(placed));
    }

private:
    Elements children_;
    FlexOptions options_;
};

class RowElement final : public Element {
public:
    RowElement(Elements children, FlexOptions options)
        : children_(present(std::move(children)))
        , options_(options) {}

    double naturalWidth(double maxWidth) const override {
        if (!options_.shrinkWrap && std::isfinite(maxWidth))
            return maxWidth;
        double sum = options_.spacing * std::max(0, int(children_.size()) - 1);
        for (const ElementPtr& child : children_)
            sum += child->naturalWidth(maxWidth);
        return std::min(sum, maxWidth);
    }

    // Widths are settled before any child is laid out, since heights depend on them. The row is
    // then as high as its highest child, or minHeight if that is more.
    FragmentPtr layout(double width, double minHeight, double maxHeight) const override {
        const int count = int(children_.size());
        const double available = std::max(0.0, width - options_.spacing * std::max(0, count - 1));
        std::vector<double> widths(count, 0);
        double natural = 0;
        int totalFlex = 0;
        for (int i = 0; i < count; ++i) {
            if (children_[i]->flex() > 0) {
                totalFlex += children_[i]->flex();
                continue;
            }
            widths[i] = children_[i]->naturalWidth(available);
            natural += widths[i];
        }
        // Natural widths of 300 and 100 in 200 available become 150 and 50. Nothing is then left
        // for expanded children, which get a width of 0.
        if (natural > available && natural > 0) {
            for (int i = 0; i < count; ++i)
                widths[i] *= available / natural;
            natural = available;
        }
        double free = available - natural;
        if (totalFlex > 0) {
            for (int i = 0; i < count; ++i)
                if (children_[i]->flex() > 0)
                    widths[i] = free * children_[i]->flex() / totalFlex;
            // Expanded children have taken all the free width, so the main alignment has nothing
            // left to distribute.
            free = 0;
        }

        std::vector<FragmentPtr> fragments(count);
        double height = minHeight;
        for (int i = 0; i < count; ++i) {
            fragments[i] = children_[i]->layout(widths[i], 0, maxHeight);
            height = std::max(height, fragments[i]->height());
        }
        // The common height is known only after the first layout, so children that came out
        // shorter are laid out again at exactly that height.
        if (options_.cross == CrossAlign::Stretch)
            for (int i = 0; i < count; ++i)
                if (fragments[i]->height() < height)
                    fragments[i] = children_[i]->layout(widths[i], height, height);

        const Distribution d = distribute(options_.main, free, count);
        std::vector<GroupFragment::Child> placed;
        placed.reserve(count);
        double x = d.leading;
        for (int i = 0; i < count; ++i) {
            placed.push_back(
                {QPointF(x, crossOffset(options_.cross, height, fragments[i]->height())), fragments[i]});
            x += widths[i] + options_.spacing + d.between;
        }
        return std::make_shared<GroupFragment>(QSizeF(width, height), std::move(placed));
    }

private:
    Elements children_;
    FlexOptions options_;
};

// A null child makes this a spacer, which paints nothing and only takes up its share.
class ExpandedElement final : public Element {
public:
    ExpandedElement(ElementPtr child, int flex)
        : child_(std::move(child))
        , flex_(std::max(1, flex)) {}

    double naturalWidth(double maxWidth) const override {
        return child_ ? child_->naturalWidth(maxWidth) : 0;
    }

    FragmentPtr layout(double width, double minHeight, double maxHeight) const override {
        if (!child_)
            return emptyFragment(QSizeF(width, minHeight));
        FragmentPtr fragment = child_->layout(width, minHeight, maxHeight);
        // A child shorter than its share is wrapped in a group of the full height, with the child
        // at the top, so that the column advances by the whole share.
        if (fragment->height() >= minHeight)
            return fragment;
        return std::make_shared<GroupFragment>(QSizeF(width, minHeight),
                                               std::vector<GroupFragment::Child>{{QPointF(), fragment}});
    }

    int flex() const override { return flex_; }

private:
    ElementPtr child_;
    int flex_;
};

} // namespace

ElementPtr column(Elements children, FlexOptions options) {
    return std::make_shared<ColumnElement>(std::move(children), options);
}

ElementPtr row(Elements children, FlexOptions options) {
    return std::make_shared<RowElement>(std::move(children), options);
}

ElementPtr expanded(ElementPtr child, int flex) {
    return std::make_shared<ExpandedElement>(std::move(child), flex);
}

ElementPtr spacer(int flex) {
    return std::make_shared<ExpandedElement>(nullptr, flex);
}

} // namespace korvane::pdf
