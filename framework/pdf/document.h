#pragma once

#include "framework/pdf/element.h"
#include "framework/pdf/laid_out_document.h"
#include "framework/pdf/page_format.h"

#include <functional>
#include <variant>
#include <vector>

namespace korvane::pdf {

// The page being built: its number from 1 over the whole document, and the document's
// page count.
struct PageContext {
    int pageNumber = 1;
    int pageCount = 1;
};

// Builds the header or footer of one page; may return null for none.
using PageBuilder = std::function<ElementPtr(const PageContext&)>;

// A body flowing over as many pages as it needs, between a header and a footer built for
// each page. Tables placed directly in the body break between rows; any other element
// moves whole to the next page when it does not fit.
struct MultiPage {
    PageFormat format = PageFormat::a4();
    Margins margins{};
    PageBuilder header{};
    PageBuilder footer{};
    Elements body{};
    // Placement of the body's elements across the page (Stretch: the full width).
    CrossAlign crossAlign = CrossAlign::Start;
    // Stands at the foot of the body's last page, the full width, below all the body; when the
    // last page has no room left for it, it stands at the foot of one more page.
    ElementPtr lastPageFoot{};
};

// One page whose content gets the whole height between header and footer, so expanded
// elements can push content to the foot. Content that does not fit is cut at the foot.
struct Page {
    PageFormat format = PageFormat::a4();
    Margins margins{};
    PageBuilder header{};
    PageBuilder footer{};
    ElementPtr content{};
};

class Document {
public:
    DocumentInfo info{};

    Document& addPage(Page page);
    Document& addMultiPage(MultiPage pages);

    // Lays every page out. Headers and footers are built once the page count is known.
    LaidOutDocument layout() const;

private:
    std::vector<std::variant<Page, MultiPage>> sections_;
};

} // namespace korvane::pdf
