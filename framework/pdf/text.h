#pragma once

#include "framework/pdf/element.h"

#include <QString>

namespace korvane::pdf {

struct TextOptions {
    TextAlign align = TextAlign::Left;
    // Lines beyond this count are dropped (0: no limit).
    int maxLines = 0;
    // Laid out in a bounded height (a box of fixed height, a turned title), the paragraph keeps
    // the whole lines that fit and drops the others, the last line kept ending with "…", so a
    // reader sees that text was cut; no line is cut through and nothing lies outside.
    bool fitHeight = false;
};

// A run of a paragraph with its own style.
struct Span {
    QString text{};
    TextStyle style{};
};

// A paragraph that wraps at word boundaries (or anywhere inside a word wider than the line).
// Its natural width is that of its widest line; `align` places the lines inside the width
// it is given.
ElementPtr text(QString content, TextStyle style = {}, TextOptions options = {});

// A paragraph made of runs of different styles; spaces between lines follow the largest
// lineSpacing of the runs.
ElementPtr richText(std::vector<Span> spans, TextOptions options = {});

// While one lives on this thread, a paragraph of one style already broken at the same width is
// not shaped again: a document repeats its labels, headings and figures on every page. Scopes
// nest; the outermost one holds the shapes, and they go with it.
class ShapingScope {
public:
    ShapingScope();
    ~ShapingScope();
    ShapingScope(const ShapingScope&) = delete;
    ShapingScope& operator=(const ShapingScope&) = delete;

private:
    bool owner_ = false;
};

} // namespace korvane::pdf
