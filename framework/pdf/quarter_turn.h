#pragma once

#include "framework/pdf/element.h"

namespace korvane::pdf {

// A box of exactly `width` × `height` whose child reads from bottom to top: the child is laid
// out along the box's height (a long title wraps onto further lines across the width), turned
// a quarter turn counter-clockwise and centred. The box is the element's size, so it sits in a
// row of fixed cells or a table cell like any other box; the child's height is bounded by the
// box's width.
ElementPtr quarterTurn(ElementPtr child, double width, double height);

} // namespace korvane::pdf
