#pragma once

#include "framework/pdf/fragment.h"

#include <functional>
#include <memory>
#include <vector>

namespace korvane::pdf {

// How an element placed directly in a multi-page body may be cut across pages: a run of
// blocks that are never cut themselves, with a header that can repeat after each break.
struct FlowSequence {
    std::vector<double> heights{};
    int headerBlocks = 0;
    bool repeatHeader = false;
    // The fragment showing blocks [first, last); `withHeader` puts the header blocks above
    // them (a continuation on a new page).
    std::function<FragmentPtr(int first, int last, bool withHeader)> assemble;
};

// A node of a document tree. Elements are immutable and may be shared between documents;
// laying one out gives a fragment of exactly the width asked for.
class Element {
public:
    virtual ~Element() = default;

    // The width the element takes when it may use at most `maxWidth`.
    virtual double naturalWidth(double maxWidth) const = 0;

    // Lays the element out `width` wide, between `minHeight` and `maxHeight` high where its
    // content allows (kUnbounded when nothing limits the height).
    virtual FragmentPtr layout(double width, double minHeight, double maxHeight) const = 0;

    // The element's blocks in a multi-page body; by default one block that is never cut.
    virtual FlowSequence flow(double width) const;

    // Share of the free space this element claims in a row or column (0: none).
    virtual int flex() const { return 0; }
};

using ElementPtr = std::shared_ptr<const Element>;
// Children lists skip null entries, so optional parts can be written inline.
using Elements = std::vector<ElementPtr>;

} // namespace korvane::pdf
