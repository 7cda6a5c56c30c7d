/*
 * Joins two elements into one column whose flow puts the lead in front of the blocks of the next
 * element. Plain layout is left to an ordinary column, while flow shifts the block numbers by one
 * and translates them back when a range is assembled.
 */
#include "framework/pdf/keep_with_next.h"

#include "framework/pdf/flex.h"

#include <algorithm>

namespace korvane::pdf {

namespace {

class KeepWithNext final : public Element {
public:
    KeepWithNext(ElementPtr lead, ElementPtr next)
        : lead_(std::move(lead)), next_(std::move(next)), whole_(column({lead_, next_}, {.cross = CrossAlign::Stretch})) {}

    double naturalWidth(double maxWidth) const override { return whole_->naturalWidth(maxWidth); }

    FragmentPtr layout(double width, double minHeight, double maxHeight) const override {
        return whole_->layout(width, minHeight, maxHeight);
    }

    FlowSequence flow(double width) const override {
        const FlowSequence next = next_->flow(width);
        // The same fragment supplies the height for page breaking and is painted later, so the two
        // cannot differ.
        const FragmentPtr lead = lead_->layout(width, 0, kUnbounded);
        FlowSequence sequence;
        sequence.heights.push_back(lead->height());
        sequence.heights.insert(sequence.heights.end(), next.heights.begin(), next.heights.end());
        // The lead counts as the first block of the head, so the head rule keeps it with a body block.
        sequence.headerBlocks = 1 + next.headerBlocks;
        sequence.repeatHeader = next.repeatHeader;
        // Captures by value, since the function may run after flow has returned.
        sequence.assemble = [lead, next, width](int first, int last, bool withHeader) -> FragmentPtr {
            std::vector<GroupFragment::Child> children;
            double y = 0;
            if (first == 0) {
                children.push_back({QPointF(0, 0), lead});
                y += lead->height();
            }
            if (last > std::max(first, 1)) {
                // Block 0 is the lead, so block n here is block n - 1 of next: the range 0 to 3
                // gives the lead plus next's 0 to 2, and 0 to 1 gives the lead alone.
                FragmentPtr rest = next.assemble(std::max(first, 1) - 1, last - 1, withHeader);
                children.push_back({QPointF(0, y), rest});
                y += rest->height();
            }
            return std::make_shared<GroupFragment>(QSizeF(width, y), std::move(children));
        };
        return sequence;
    }

private:
    ElementPtr lead_;
    ElementPtr next_;
    // Declared after lead_ and next_ because its initializer reads both.
    ElementPtr whole_;
};

} // namespace

ElementPtr keepWithNext(ElementPtr lead, ElementPtr next) {
    return std::make_shared<KeepWithNext>(std::move(lead), std::move(next));
}

} // namespace korvane::pdf
