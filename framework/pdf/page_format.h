#pragma once

#include <QPageLayout>
#include <QSizeF>

namespace korvane::pdf {

// A sheet size in points, in the orientation the pages are printed.
struct PageFormat {
    QSizeF size{};

    static PageFormat a4();
    static PageFormat a5();
    PageFormat landscape() const;
    PageFormat portrait() const;
    bool isLandscape() const { return size.width() > size.height(); }

    // The same sheet for QPdfWriter and QPrinter, without margins (pages are painted from the
    // sheet's corner).
    QPageLayout pageLayout() const;

    bool operator==(const PageFormat& other) const;
};

struct Margins {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    static Margins all(double v) { return {v, v, v, v}; }
};

} // namespace korvane::pdf
