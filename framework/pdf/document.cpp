/*
 * Turns the sections of a document into pages of positioned fragments. A Flow opens one Sheet per
 * page and stacks body fragments on it, in coordinates relative to the body's corner. Header and
 * footer heights decide how much body fits, yet their content may depend on the page count, so
 * layout() repeats the flow until the two agree or its attempts run out. The last step converts
 * the sheets to page coordinates.
 */
#include "framework/pdf/document.h"

#include "framework/log/logger.h"
#include "framework/pdf/text.h"

#include <algorithm>
#include <cmath>

namespace korvane::pdf {

namespace {

// Tolerance for sums of heights, so a block that fits exactly is not pushed to the next page by
// rounding.
constexpr double kEpsilon = 1e-6;

// The header and footer of one page, already laid out. A missing one counts as zero high and
// leaves its room to the body.
struct Decor {
    FragmentPtr header;
    FragmentPtr footer;
    double headerHeight() const { return header ? header->height() : 0; }
    double footerHeight() const { return footer ? footer->height() : 0; }
};

struct Sheet {
    PageFormat format;
    Margins margins;
    // These point into the sections held by the Document, so a Sheet must not outlive them. They
    // are kept so that layout() can build the header and footer again with the final count.
    const PageBuilder* header = nullptr;
    const PageBuilder* footer = nullptr;
    Decor decor;
    std::vector<PlacedFragment> body; // positions relative to the body's top-left corner

    double contentWidth() const { return format.size.width() - margins.left - margins.right; }
    // A page 800 high with margins of 40, a header of 30 and a footer of 20 leaves 670. The result
    // can go below zero when margins and decor exceed the page.
    double bodyHeight() const {
        return format.size.height() - margins.top - margins.bottom - decor.headerHeight() -
               decor.footerHeight();
    }
};

Decor buildDecor(const PageBuilder* header, const PageBuilder* footer, double width,
                 const PageContext& context) {
    Decor decor;
    // Both checks matter: the pointer may be null, and calling an empty std::function throws.
    if (header && *header)
        if (ElementPtr element = (*header)(context))
            decor.header = element->layout(width, 0, kUnbounded);
    if (footer && *footer)
        if (ElementPtr element = (*footer)(context))
            decor.footer = element->layout(width, 0, kUnbounded);
    return decor;
}

// Lays out every section's body with headers and footers built for `countFor(page)`.
class Flow {
public:
    explicit Flow(std::function<int(int)> countFor)
        : countFor_(std::move(countFor)) {}

    std::vector<Sheet> sheets;

    void single(const Page& page) {
        Sheet& sheet = open(page.format, page.margins, &page.header, &page.footer);
        // The sheet is already open, so a page without content still appears with its header and
        // footer.
        if (!page.content)
            return;
        const double width = sheet.contentWidth();
        const double height = std::max(0.0, sheet.bodyHeight());
        FragmentPtr content = page.content->layout(width, 0, height);
        // The wrapper is exactly as large as the body and clips to it, which keeps overlong
        // content from painting over the footer.
        if (content->height() > height + kEpsilon) {
            GroupFragment::Effects effects;
            effects.clip = true;
            content = std::make_shared<GroupFragment>(
                QSizeF(width, height), std::vector<GroupFragment::Child>{{QPointF(), content}}, effects);
        }
        sheet.body.push_back({QPointF(), content});
    }

    // Opening a sheet first means a section never shares a page with the one before, and an empty
    // body still yields one page.
    void multi(const MultiPage& pages) {
        open(pages.format, pages.margins, &pages.header, &pages.footer);
        for (const ElementPtr& element : pages.body)
            if (element)
                place(pages, *element);
        if (pages.lastPageFoot)
            placeFoot(*pages.lastPageFoot);
    }

private:
    // Appends a page and moves the cursor y_ to its top. The returned reference holds only until
    // the next open(), since the vector may reallocate.
    Sheet& open(const PageFormat& format, const Margins& margins, const PageBuilder* header,
                const PageBuilder* footer) {
        Sheet sheet{format, margins, header, footer, {}, {}};
        const int number = int(sheets.size()) + 1;
        sheet.decor = buildDecor(header, footer, sheet.contentWidth(), {number, countFor_(number)});
        sheets.push_back(std::move(sheet));
        y_ = 0;
        return sheets.back();
    }

    void nextPage() {
        const Sheet& last = sheets.back();
        const PageFormat format = last.format;
        const Margins margins = last.margins;
        open(format, margins, last.header, last.footer);
    }

    // Each turn takes as many blocks as fit in the room left, places them as one fragment and
    // opens a page if blocks remain. With a body of 100, a repeated header of 10 and four rows of
    // 30, the first page takes the header and three rows; the second takes the header again and
    // the last row, 40 high in all.
    void place(const MultiPage& pages, const Element& element) {
        const double contentWidth = sheets.back().contentWidth();
        const double width = pages.crossAlign == CrossAlign::Stretch
                                 ? contentWidth
                                 : std::min(contentWidth, element.naturalWidth(contentWidth));
        const double x = crossOffset(pages.crossAlign, contentWidth, width);
        const FlowSequence sequence = element.flow(width);
        const int count = int(sequence.heights.size());
        const int headerBlocks = std::clamp(sequence.headerBlocks, 0, count);
        double headerHeight = 0;
        for (int i = 0; i < headerBlocks; ++i)
            headerHeight += sequence.heights[i];

        int index = 0;
        bool continued = false;
        while (index < count) {
            // The header is repeated only once all its blocks have been placed; before that, the
            // remaining header blocks are still part of the run itself.
            const bool withHeader = continued && sequence.repeatHeader && index >= headerBlocks;
            const double room = sheets.back().bodyHeight() - y_;
            double height = withHeader ? headerHeight : 0;
            int fit = 0;
            while (index + fit < count && height + sequence.heights[index + fit] <= room + kEpsilon)
                height += sequence.heights[index + fit++];
            // The head of a table never ends a page alone.
            if (fit > 0 && index + fit <= headerBlocks && count > headerBlocks)
                fit = 0;
            // With 50 left, a header of 20 and a first row of 40, only the header would fit; fit
            // was reset to 0, so both move on together.
            if (fit == 0) {
                // Reached only before the element's first piece is placed, because each later
                // piece starts on an empty page. For that reason continued stays unchanged.
                if (!sheets.back().body.empty()) {
                    nextPage();
                    continue;
                }
                // Too high even for an empty page: it goes there anyway and runs past the foot.
                fit = index < headerBlocks ? std::min(count, headerBlocks + 1) - index : 1;
                log::logger().w(QStringLiteral("PDF: a block is higher than the page body; it overflows"));
            }
            FragmentPtr fragment = sequence.assemble(index, index + fit, withHeader);
            sheets.back().body.push_back({QPointF(x, y_), fragment});
            y_ += fragment->height();
            index += fit;
            if (index < count) {
                nextPage();
                continued = true;
            }
        }
    }

    void placeFoot(const Element& element) {
        FragmentPtr foot = element.layout(sheets.back().contentWidth(), 0, kUnbounded);
        if (y_ + foot->height() > sheets.back().bodyHeight() + kEpsilon && !sheets.back().body.empty())
            nextPage();
        // The foot sinks to the bottom of the body: 700 high with a foot of 80 puts it at 620. The
        // maximum keeps it below earlier content, and at the top of an empty page when it is
        // higher than the body.
        const double y = std::max(y_, sheets.back().bodyHeight() - foot->height());
        sheets.back().body.push_back({QPointF(0, y), foot});
        y_ = y + foot->height();
    }

    std::function<int(int)> countFor_;
    double y_ = 0;
};

// Only heights are compared, because the body's placement depends on nothing else in the header or
// footer. A null fragment equals one of zero height.
bool sameHeight(const FragmentPtr& a, const FragmentPtr& b) {
    const double ha = a ? a->height() : 0;
    const double hb = b ? b->height() : 0;
    return std::abs(ha - hb) < kEpsilon;
}

} // namespace

Document& Document::addPage(Page page) {
    sections_.emplace_back(std::move(page));
    return *this;
}

Document& Document::addMultiPage(MultiPage pages) {
    sections_.emplace_back(std::move(pages));
    return *this;
}

LaidOutDocument Document::layout() const {
    const ShapingScope shapes;
    // The page count is only known once the body has flowed; until then each page counts
    // itself as the last. If the real count changes the height of a header or footer, the
    // body flows again with that count.
    int knownCount = 0;
    std::vector<Sheet> sheets;
    // The limit ends the loop even if a header's height and the page count keep changing each
    // other.
    for (int attempt = 0; attempt < 4; ++attempt) {
        Flow flow([knownCount](int page) { return knownCount > 0 ? knownCount : page; });
        for (const auto& section : sections_) {
            if (const Page* page = std::get_if<Page>(&section))
                flow.single(*page);
            else
                flow.multi(std::get<MultiPage>(section));
        }
        sheets = std::move(flow.sheets);
        const int count = int(sheets.size());
        bool stable = true;
        for (int i = 0; i < count; ++i) {
            Sheet& sheet = sheets[i];
            // Built again on each pass with the count just found, so the printed numbers are right
            // even when no further flow is needed.
            Decor decor = buildDecor(sheet.header, sheet.footer, sheet.contentWidth(), {i + 1, count});
            stable = stable && sameHeight(decor.header, sheet.decor.header) &&
                     sameHeight(decor.footer, sheet.decor.footer);
            sheet.decor = std::move(decor);
        }
        // If this pass already assumed the count it produced, another one would start from the
        // same input, so it stops here too.
        if (stable || knownCount == count)
            break;
        knownCount = count;
    }

    LaidOutDocument document;
    document.info = info;
    document.pages.reserve(sheets.size());
    for (const Sheet& sheet : sheets) {
        LaidOutPage page;
        page.format = sheet.format;
        const QPointF origin(sheet.margins.left, sheet.margins.top);
        if (sheet.decor.header)
            page.items.push_back({origin, sheet.decor.header});
        const QPointF bodyOrigin = origin + QPointF(0, sheet.decor.headerHeight());
        for (const PlacedFragment& placed : sheet.body)
            page.items.push_back({bodyOrigin + placed.position, placed.fragment});
        // The footer is anchored to the bottom margin, not to the end of the body: on a page 800
        // high with a margin of 40, a footer of 20 starts at 740.
        if (sheet.decor.footer)
            page.items.push_back(
                {QPointF(sheet.margins.left,
                         sheet.format.size.height() - sheet.margins.bottom - sheet.decor.footerHeight()),
                 sheet.decor.footer});
        document.pages.push_back(std::move(page));
    }
    return document;
}

} // namespace korvane::pdf
