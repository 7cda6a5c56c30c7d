#pragma once

#include "framework/pdf/element.h"

namespace korvane::pdf {

struct FlexOptions {
    MainAlign main = MainAlign::Start;
    CrossAlign cross = CrossAlign::Start;
    // Fixed space between two consecutive children.
    double spacing = 0;
    // A row takes the whole width it is offered unless it shrink-wraps its children.
    bool shrinkWrap = false;
};

// Children top to bottom. A column is as wide as its widest child (all the width with
// CrossAlign::Stretch) and as high as its children, or all the height it may take when it
// holds expanded children.
ElementPtr column(Elements children, FlexOptions options = {});

// Children left to right, each at its natural width; expanded children share what is left.
// When the natural widths overflow, each is cut down in proportion.
ElementPtr row(Elements children, FlexOptions options = {});

// Takes a share of the free space of the enclosing row or column.
ElementPtr expanded(ElementPtr child, int flex = 1);

// An empty expanded element: pushes its neighbours apart.
ElementPtr spacer(int flex = 1);

} // namespace korvane::pdf
