// The layout layer on laid-out pages: where things land, how bodies break across pages.
#include "framework/pdf/pdf.h"
#include "support/pdf_reader.h"

#include <gtest/gtest.h>

using namespace korvane::pdf;

namespace {

// The origin is a zero point, so the rects that come back are in the fragment's own coordinates
// and can be compared directly with the width given to layout().
std::vector<TextItem> itemsOf(const FragmentPtr& fragment) {
    std::vector<TextItem> out;
    fragment->collectText(QPointF(), out);
    return out;
}

// Returns the first line whose whole text equals `text`. A miss records a non-fatal failure and
// returns a default item, so the calling test runs on and its later comparisons work on an empty
// rect; read the "no line" message first.
TextItem itemNamed(const std::vector<TextItem>& items, const QString& text) {
    for (const TextItem& item : items)
        if (item.text == text)
            return item;
    ADD_FAILURE() << "no line " << text.toStdString();
    return {};
}

TextStyle size(double points) {
    TextStyle s;
    s.size = points;
    return s;
}

TEST(PdfLayout, RowSpreadsBlocksToBothEdgesAndAlignsTheirTops) {
    // The two columns hold lines of different sizes on purpose: 11 points against 14 on their
    // first lines. Tops that agree must therefore come from the row's cross alignment and not from
    // equal heights.
    const ElementPtr left =
        column({text(QStringLiteral("Gauche"), size(11)), text(QStringLiteral("Deux"), size(9))});
    const ElementPtr right =
        column({text(QStringLiteral("TITRE"), size(14), {.align = TextAlign::Right}),
                text(QStringLiteral("sous-titre"), size(10), {.align = TextAlign::Right})},
               {.cross = CrossAlign::End});
    // SpaceBetween puts the width the two columns leave over between them, so the left one starts
    // at 0 and the right one ends at 400. The unbounded height lets the row be as tall as its
    // content.
    const FragmentPtr laid = row({left, right}, {.main = MainAlign::SpaceBetween, .cross = CrossAlign::Start})
                                 ->layout(400, 0, kUnbounded);
    const auto items = itemsOf(laid);
    EXPECT_DOUBLE_EQ(itemNamed(items, QStringLiteral("Gauche")).rect.left(), 0);
    EXPECT_DOUBLE_EQ(itemNamed(items, QStringLiteral("Gauche")).rect.top(), 0);
    EXPECT_DOUBLE_EQ(itemNamed(items, QStringLiteral("TITRE")).rect.top(), 0);
    EXPECT_NEAR(itemNamed(items, QStringLiteral("TITRE")).rect.right(), 400, 0.01);
    // The second line is narrower or wider than the title, so its right edge lands on 400 only if
    // the column aligns each line by itself.
    EXPECT_NEAR(itemNamed(items, QStringLiteral("sous-titre")).rect.right(), 400, 0.01);
    EXPECT_DOUBLE_EQ(laid->width(), 400);
}

TEST(PdfLayout, TextWrapsInsideItsWidthAndPlacesEachLine) {
    const QString words = QStringLiteral("un deux trois quatre cinq six sept huit neuf dix onze douze");
    struct Case {
        TextAlign align;
        double expectedGap; // 0: left edge, 1: right edge, 0.5: centred
    };
    for (const Case& c :
         {Case{TextAlign::Left, 0}, Case{TextAlign::Center, 0.5}, Case{TextAlign::Right, 1}}) {
        const auto items = itemsOf(text(words, size(10), {.align = c.align})->layout(120, 0, kUnbounded));
        // At least three lines are needed here: the maxLines check further down proves something
        // only if the same text at the same width would run past two lines.
        ASSERT_GT(items.size(), 2u);
        QStringList joined;
        for (const TextItem& item : items) {
            EXPECT_LE(item.rect.width(), 120);
            const double free = 120 - item.rect.width();
            EXPECT_NEAR(item.rect.left(), free * c.expectedGap, 0.01) << item.text.toStdString();
            // Trimming removes a space that a wrapped line may keep at its end. Joined again with
            // single spaces, the lines equal the source only if no word was lost, doubled or moved
            // by the breaks.
            joined << item.text.trimmed();
        }
        EXPECT_EQ(joined.join(QLatin1Char(' ')), words);
    }
    // Same text and width as in the loop, so the limit alone accounts for stopping at two lines.
    const auto two =
        itemsOf(text(words, size(10), {.align = TextAlign::Left, .maxLines = 2})->layout(120, 0, kUnbounded));
    EXPECT_EQ(two.size(), 2u);
    // The feed mixes both line endings. "\r\n" has to count as one break: taken as two it would
    // add an empty line, giving four items instead of three and moving "fin" away from index 2.
    const auto fed = itemsOf(text(QStringLiteral("ligne un\r\nligne deux\nfin"))->layout(400, 0, kUnbounded));
    ASSERT_EQ(fed.size(), 3u);
    EXPECT_EQ(fed[2].text, QStringLiteral("fin"));
}

TEST(PdfLayout, RunsOfDifferentSizesShareOneLineAsHighAsTheLargest) {
    TextStyle big = size(20);
    big.bold = true;
    // The two runs are one paragraph. A laid-out line yields one text item however many runs it
    // holds, which is why a single item is expected below.
    const FragmentPtr mixed = richText({{QStringLiteral("petit "), size(8)}, {QStringLiteral("GRAND"), big}})
                                  ->layout(300, 0, kUnbounded);
    // The large run laid out by itself is the reference: the small run beside it must not add to
    // the line's height.
    const FragmentPtr alone = text(QStringLiteral("GRAND"), big)->layout(300, 0, kUnbounded);
    EXPECT_EQ(itemsOf(mixed).size(), 1u);
    EXPECT_NEAR(mixed->height(), alone->height(), 0.01);
    // Sizes are points: a 20 point line is about 1.2 times 20 high, whatever the screen.
    EXPECT_NEAR(alone->height(), 23.3, 1.0);
}

TEST(PdfLayout, ExpandedSpaceKeepsTheLastLineAtTheFootOfASinglePage) {
    Document document;
    Page page;
    page.format = PageFormat::a5();
    page.margins = Margins::all(20);
    // The spacer absorbs the height the two texts leave free, which pushes "Pied" down to the
    // bottom margin. Without it the second line would follow directly under the first.
    page.content = column({text(QStringLiteral("Haut")), spacer(), text(QStringLiteral("Pied"))},
                          {.cross = CrossAlign::Stretch});
    document.addPage(page);
    const LaidOutDocument laid = document.layout();
    ASSERT_EQ(laid.pageCount(), 1);
    // Items taken from a page are in sheet coordinates, margins included, so the foot of the body
    // is the sheet height less the 20 point margin.
    const auto items = laid.pages[0].textItems();
    EXPECT_NEAR(itemNamed(items, QStringLiteral("Pied")).rect.bottom(), PageFormat::a5().size.height() - 20,
                0.01);
}

// `rows` counts body rows; the head comes on top of them. numberedTable(0, ...) is therefore a
// head alone, which other tests lay out to measure its height.
TableSpec numberedTable(int rows, bool repeatHeader) {
    TableSpec spec;
    spec.columns = {TableColumn::fixedWidth(60), TableColumn::flexible()};
    spec.border = TableBorder::all(0.5, Qt::gray);
    spec.cellPadding = EdgeInsets::all(4);
    // The head is the first `headerRows` entries of `rows`, so it has to be pushed before the body
    // rows.
    spec.headerRows = 1;
    spec.repeatHeader = repeatHeader;
    spec.rows.push_back({.cells = {textCell(QStringLiteral("Tête")), textCell(QStringLiteral("Valeur"))}});
    for (int i = 1; i <= rows; ++i)
        spec.rows.push_back(
            {.cells = {textCell(QStringLiteral("L%1").arg(i)), textCell(QStringLiteral("v"))}});
    return spec;
}

// Compares whole texts, so counting "L1" does not pick up "L10" or "L11".
int countOnPage(const LaidOutPage& page, const QString& text) {
    int n = 0;
    for (const TextItem& item : page.textItems())
        n += item.text == text;
    return n;
}

TEST(PdfLayout, TableHeadRepeatsOnlyWhenAsked) {
    for (bool repeat : {true, false}) {
        Document document;
        MultiPage pages;
        pages.format = PageFormat::a5();
        pages.margins = Margins::all(20);
        pages.body = {table(numberedTable(80, repeat))};
        document.addMultiPage(pages);
        const LaidOutDocument laid = document.layout();
        // Three pages give a first, a middle and a last part of the table, so the head is checked
        // on continuation pages of both kinds. Eighty rows are enough to get there on A5.
        ASSERT_GE(laid.pageCount(), 3);
        for (int p = 0; p < laid.pageCount(); ++p)
            EXPECT_EQ(countOnPage(laid.pages[p], QStringLiteral("Tête")), (p == 0 || repeat) ? 1 : 0) << p;
    }
}

TEST(PdfLayout, TableHeadNeverEndsAPageAlone) {
    // A block leaves just enough room for the head row, not for a body row under it.
    const double headHeight = table(numberedTable(0, true))->layout(300, 0, kUnbounded)->height();
    // The 40 points taken off the sheet height are the top and bottom margins of 20 each, so
    // `body` is the height the content can fill on a page.
    const PageFormat format = PageFormat::a5();
    const double body = format.size.height() - 40;
    Document document;
    MultiPage pages;
    pages.format = format;
    pages.margins = Margins::all(20);
    // The gap leaves body - (body - headHeight - 1) = headHeight + 1 points. The head would fit
    // there by itself with one point over, yet it has to move to the next page together with the
    // rows.
    pages.body = {vspace(body - headHeight - 1), table(numberedTable(3, true))};
    document.addMultiPage(pages);
    const LaidOutDocument laid = document.layout();
    ASSERT_EQ(laid.pageCount(), 2);
    EXPECT_EQ(countOnPage(laid.pages[0], QStringLiteral("Tête")), 0);
    EXPECT_EQ(countOnPage(laid.pages[1], QStringLiteral("Tête")), 1);
    // The last of the three rows is on the second page as well, so the table moved whole instead
    // of being split.
    EXPECT_EQ(countOnPage(laid.pages[1], QStringLiteral("L3")), 1);
}

TEST(PdfLayout, ALeadKeptWithATableFollowsItsFirstRowAndIsNotRepeated) {
    const double headHeight = table(numberedTable(0, true))->layout(300, 0, kUnbounded)->height();
    // The caption is measured in the same default style in which it is used below, so the room
    // computed from it is exact. The same holds for the head.
    const double captionHeight = text(QStringLiteral("Légende"))->layout(300, 0, kUnbounded)->height();
    const PageFormat format = PageFormat::a5();
    const double body = format.size.height() - 40;
    Document document;
    MultiPage pages;
    pages.format = format;
    pages.margins = Margins::all(20);
    // Room for the caption and the head, not for a body row under them.
    pages.body = {vspace(body - headHeight - captionHeight - 1),
                  keepWithNext(text(QStringLiteral("Légende")), table(numberedTable(60, true)))};
    document.addMultiPage(pages);
    const LaidOutDocument laid = document.layout();
    // A third page is needed to see the table continue: the assertions below tell the repeated
    // head apart from the caption, which belongs to the first part only.
    ASSERT_GE(laid.pageCount(), 3);
    EXPECT_EQ(countOnPage(laid.pages[0], QStringLiteral("Légende")), 0);
    EXPECT_EQ(countOnPage(laid.pages[1], QStringLiteral("Légende")), 1);
    // The caption and row L1 share the second page, so the lead waited for a body row and was not
    // satisfied with the head.
    EXPECT_EQ(countOnPage(laid.pages[1], QStringLiteral("L1")), 1);
    EXPECT_EQ(countOnPage(laid.pages[2], QStringLiteral("Légende")), 0);
    EXPECT_EQ(countOnPage(laid.pages[2], QStringLiteral("Tête")), 1);
}

TEST(PdfLayout, BlockTallerThanAPageGoesOnItsOwnPageWithoutEndlessPages) {
    Document document;
    MultiPage pages;
    pages.format = PageFormat::a5();
    pages.margins = Margins::all(20);
    // An A5 sheet less its margins offers 595.28 - 40 = 555.28 points, so the 2000 point box fits
    // on no page. A layout that kept looking for a page with enough room would add pages for ever.
    pages.body = {text(QStringLiteral("avant")), sizedBox(100.0, 2000.0), text(QStringLiteral("après"))};
    document.addMultiPage(pages);
    const LaidOutDocument laid = document.layout();
    // One page for "avant", one for the oversized box, one for "après": the box is neither split
    // nor allowed to share its page with the text around it.
    ASSERT_EQ(laid.pageCount(), 3);
    EXPECT_EQ(countOnPage(laid.pages[2], QStringLiteral("après")), 1);
}

TEST(PdfLayout, HeadersAndFootersAreBuiltWithTheFinalPageCount) {
    // A footer that grows once there is more than one page: the body must flow again so it
    // never runs under the taller footer.
    std::vector<PageContext> seen;
    Document document;
    MultiPage pages;
    pages.format = PageFormat::a5();
    pages.margins = Margins::all(20);
    // The footer depends on the page count, and its height changes the page count in turn. With
    // more than one page it grows by a 60 point box, fewer rows fit on each page, and the body has
    // to be broken again.
    pages.footer = [&seen](const PageContext& page) {
        seen.push_back(page);
        Elements lines{text(QStringLiteral("%1 / %2").arg(page.pageNumber).arg(page.pageCount))};
        if (page.pageCount > 1)
            lines.push_back(sizedBox(10.0, 60.0));
        return column(lines);
    };
    pages.body = {table(numberedTable(60, true))};
    document.addMultiPage(pages);
    const LaidOutDocument laid = document.layout();
    const int count = laid.pageCount();
    ASSERT_GT(count, 1);
    for (int p = 0; p < count; ++p) {
        const auto items = laid.pages[p].textItems();
        // The footer is looked up by its text with the final count. A footer still carrying the
        // total of an earlier pass would not be found and would fail here.
        const TextItem footer = itemNamed(items, QStringLiteral("%1 / %2").arg(p + 1).arg(count));
        for (const TextItem& item : items) {
            // Body rows are named L1, L2 and so on, and neither the head cells, the "v" cells nor
            // the footer start with a capital L, so this picks out the numbered rows.
            if (item.text.startsWith(QLatin1Char('L'))) {
                EXPECT_LE(item.rect.bottom(), footer.rect.top() + 0.01) << item.text.toStdString();
            }
        }
    }
}

TEST(PdfLayout, TheLastPageFootStandsAtTheFootOfTheLastPageOrOfOneMore) {
    const PageFormat format = PageFormat::a5();
    const double body = format.size.height() - 40;
    // "fin" and "dernier" are single lines in the same default style, so one measured height
    // serves for both.
    const double lineHeight = text(QStringLiteral("fin"))->layout(300, 0, kUnbounded)->height();
    // Room left under the body: plenty, exactly the foot, one point too little.
    for (const double room : {200.0, lineHeight, lineHeight - 1}) {
        Document document;
        MultiPage pages;
        pages.format = format;
        pages.margins = Margins::all(20);
        // The box and "dernier" together take (body - lineHeight - room) + lineHeight = body -
        // room, which leaves exactly `room` points under the text.
        pages.body = {sizedBox(10.0, body - lineHeight - room), text(QStringLiteral("dernier"))};
        pages.lastPageFoot = text(QStringLiteral("fin"));
        document.addMultiPage(pages);
        const LaidOutDocument laid = document.layout();
        // With room equal to the line height the foot still fits. One point less sends it to a
        // second page, where it must again stand at the bottom margin and not at the top.
        const bool ownPage = room < lineHeight;
        ASSERT_EQ(laid.pageCount(), ownPage ? 2 : 1) << room;
        const LaidOutPage& last = laid.pages.back();
        ASSERT_EQ(countOnPage(last, QStringLiteral("fin")), 1) << room;
        EXPECT_NEAR(itemNamed(last.textItems(), QStringLiteral("fin")).rect.bottom(),
                    format.size.height() - 20, 1);
        // Only the foot moves to the extra page; the end of the body stays where it was.
        EXPECT_EQ(countOnPage(laid.pages[0], QStringLiteral("dernier")), 1) << room;
    }
}

TEST(PdfLayout, StackFillsTheHeightItIsGivenAndCentresItsAlignedLayers) {
    // The container has no child and so no size of its own: the border layer gets its extent from
    // stackFill, while the text keeps its natural size and is placed by its alignment.
    const ElementPtr layered = stack({stackFill(container(nullptr, {.border = Border::all(2, Qt::green)})),
                                      stackAt(Alignment::Center, text(QStringLiteral("milieu")))});
    // Unlike most layouts here the height is bounded. The stack takes the full 200 by 100, so the
    // centred text must have its middle at (100, 50).
    const FragmentPtr laid = layered->layout(200, 0, 100);
    EXPECT_EQ(laid->size(), QSizeF(200, 100));
    const TextItem middle = itemNamed(itemsOf(laid), QStringLiteral("milieu"));
    EXPECT_NEAR(middle.rect.center().x(), 100, 0.01);
    EXPECT_NEAR(middle.rect.center().y(), 50, 0.01);
}

} // namespace

namespace {

TEST(PdfLayout, LetterSpacingAddsItsPointsAfterEachCharacter) {
    TextStyle plain = size(10);
    TextStyle spaced = plain;
    spaced.letterSpacing = 1.5;
    // The 500 point limit is far wider than the word, so both measurements are of one unwrapped
    // line.
    const double a = text(QStringLiteral("MENTION"), plain)->naturalWidth(500);
    const double b = text(QStringLiteral("MENTION"), spaced)->naturalWidth(500);
    // Seven letters at 1.5 points make 10.5. The last letter counts too: spacing put only between
    // letters would give 6 * 1.5 = 9 and fail.
    EXPECT_NEAR(b - a, 7 * 1.5, 0.05);
}

} // namespace

namespace {

// Inside a document's layout, paragraphs shaped once are shared: only the same text in the
// same style at the same width may share a shape.
TEST(PdfLayout, ShapesSharedInsideALayoutKeepEachStyleAndWidth) {
    // The scope lives to the end of the test, so the measurements and layouts below can all share
    // shapes with one another.
    const ShapingScope scope;
    const ShapingScope nested; // an inner scope changes nothing
    const QString phrase = QStringLiteral("Moyenne générale de la période");
    TextStyle bold = size(10);
    bold.bold = true;
    const double plainWidth = text(phrase, size(10))->naturalWidth(500);
    // Measured after the regular style on the same text. A shape shared without regard to style
    // would give equal widths here.
    EXPECT_GT(text(phrase, bold)->naturalWidth(500), plainWidth);
    // Asking again for the regular style after the bold one must bring back the first width, so
    // the bold shape has not replaced it.
    EXPECT_DOUBLE_EQ(text(phrase, size(10))->naturalWidth(500), plainWidth);

    // Same text and style at 500 points, then at 60, then at 60 with a line limit. Reusing the
    // wide shape would leave one line in the second case, and reusing the second would leave
    // several in the third.
    EXPECT_EQ(itemsOf(text(phrase, size(10))->layout(500, 0, kUnbounded)).size(), 1u);
    EXPECT_GT(itemsOf(text(phrase, size(10))->layout(60, 0, kUnbounded)).size(), 1u);
    EXPECT_EQ(itemsOf(text(phrase, size(10), {.maxLines = 1})->layout(60, 0, kUnbounded)).size(), 1u);
}

} // namespace
