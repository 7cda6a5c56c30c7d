/*
 * By default an element is one block, laid out once without a height limit, so assemble ignores
 * its arguments.
 */
#include "framework/pdf/element.h"

namespace korvane::pdf {

FlowSequence Element::flow(double width) const {
    FragmentPtr whole = layout(width, 0, kUnbounded);
    FlowSequence sequence;
    sequence.heights = {whole->height()};
    sequence.assemble = [whole](int, int, bool) { return whole; };
    return sequence;
}

} // namespace korvane::pdf
