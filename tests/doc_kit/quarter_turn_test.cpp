// Titles turned a quarter turn, reading from bottom to top, in boxes of fixed size.
#include "framework/pdf/pdf.h"
#include "support/pdf_reader.h"

#include <gtest/gtest.h>

using namespace korvane::pdf;
using korvane::test::PdfReader;

namespace {

// Checks titles turned to read from bottom to top inside a box of fixed size. A title is laid out
// directly to check its size, and on a page with its corner at this box to check where the text
// lands. The result is examined three ways: the text items of the layout, the words read back from
// the PDF and the dark pixels of its rendering. Further tests cover titles that need several
// lines, and turned titles placed in rows and table cells.
const QRectF kTitleBox(100, 120, 36, 84);

// The width and the height of 84 are those of the box after turning, so a line of text runs along
// the 84 points and further lines use up the width.
ElementPtr verticalTitle(const QString& title, double width = 36) {
    TextStyle style;
    style.size = 7;
    style.bold = true;
    return quarterTurn(text(title, style, {.align = TextAlign::Center}), width, 84);
}

LaidOutDocument titlePage(const ElementPtr& element) {
    Page page;
    page.margins = {kTitleBox.left(), kTitleBox.top(), 0, 0};
    page.content = align(Alignment::TopLeft, element);
    Document document;
    document.addPage(page);
    return document.layout();
}

// Grows the box by the tolerance on each side before testing. The default absorbs rounding in the
// layout; positions read back from a PDF need more, and the caller passes 0.5.
bool holds(const QRectF& box, const QRectF& inner, double tolerance = 0.01) {
    return box.adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(inner);
}

} // namespace

TEST(QuarterTurn, TitleReadsBottomToTopCentredInItsBox) {
    const FragmentPtr laid = verticalTitle(QStringLiteral("VOLUME HORAIRE"))->layout(36, 0, kUnbounded);
    // The size is that of the box asked for, not of the text inside it.
    EXPECT_EQ(laid->size(), QSizeF(36, 84));

    const LaidOutDocument document = titlePage(verticalTitle(QStringLiteral("VOLUME HORAIRE")));
    const auto items = document.pages.at(0).textItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].text, QStringLiteral("VOLUME HORAIRE"));
    // Item rectangles are given as they stand on the page, after turning, so a long line is much
    // taller than wide. A title left unturned would fail here.
    EXPECT_GT(items[0].rect.height(), 3 * items[0].rect.width());
    EXPECT_TRUE(holds(kTitleBox, items[0].rect)) << items[0].rect.top() << " " << items[0].rect.bottom();
    // The centre of the box is (118, 162), from 100 + 36 / 2 and 120 + 84 / 2.
    EXPECT_NEAR(items[0].rect.center().x(), kTitleBox.center().x(), 0.01);
    EXPECT_NEAR(items[0].rect.center().y(), kTitleBox.center().y(), 0.01);

    // Read back as a reader's program sees it: both words in the box, the first one lower.
    const PdfReader pdf(document.toPdf());
    const auto volume = pdf.find(0, QStringLiteral("VOLUME"));
    const auto horaire = pdf.find(0, QStringLiteral("HORAIRE"));
    ASSERT_EQ(volume.size(), 1u) << pdf.text(0).toStdString();
    ASSERT_EQ(horaire.size(), 1u);
    for (const auto& word : {volume[0], horaire[0]}) {
        EXPECT_TRUE(holds(kTitleBox, word.box, 0.5)) << word.text.toStdString();
        EXPECT_GT(word.box.height(), word.box.width()) << word.text.toStdString();
    }
    // Y grows downward, so the first word being lower means its top lies at or below the bottom of
    // the second. This tells a turn to the left from a turn to the right, which would pass the
    // checks on size and centring.
    EXPECT_GT(volume[0].box.top(), horaire[0].box.bottom() - 0.5);

    // Painted: dark pixels in the box, none outside it.
    constexpr double dpi = 144;
    const QImage image = pdf.render(0, dpi);
    const double scale = dpi / 72;
    const QRect box(QPoint(int(kTitleBox.left() * scale), int(kTitleBox.top() * scale)),
                    QPoint(int(kTitleBox.right() * scale), int(kTitleBox.bottom() * scale)));
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++(box.contains(x, y) ? inside : outside);
    // Both counts are needed: a blank page would satisfy the one outside the box on its own.
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
}

TEST(QuarterTurn, LongTitleTakesFurtherTurnedLinesAcrossTheWidth) {
    const auto items = titlePage(verticalTitle(QStringLiteral("ELEMENTS CONSTITUTIFS DES UNITES")))
                           .pages.at(0)
                           .textItems();
    // With a single line the order of lines would go unchecked.
    ASSERT_GE(items.size(), 2u);
    QStringList joined;
    for (size_t i = 0; i < items.size(); ++i) {
        const TextItem& item = items[i];
        joined << item.text.trimmed();
        EXPECT_GT(item.rect.height(), item.rect.width()) << item.text.toStdString();
        EXPECT_TRUE(holds(kTitleBox, item.rect)) << item.text.toStdString();
        // Each line right of the one before, as a page turned to read them shows them in order.
        if (i > 0) {
            // Turning to the left sends the underside of a line to the right, so the next line
            // must start where this one ends or further right.
            EXPECT_LE(items[i - 1].rect.right(), item.rect.left() + 0.01) << i;
        }
    }
    EXPECT_EQ(joined.join(QLatin1Char(' ')), QStringLiteral("ELEMENTS CONSTITUTIFS DES UNITES"));
}

TEST(QuarterTurn, SitsInARowOfFixedCellsAndInATableCell) {
    BoxStyle framed;
    framed.border = Border::all(0.6, Qt::black);
    const ElementPtr cells = row({container(verticalTitle(QStringLiteral("NOTE EC/20")), framed),
                                  container(verticalTitle(QStringLiteral("MOYENNE U.E"), 38), framed)},
                                 {.shrinkWrap = true});
    // Each frame adds 0.6 on both sides: 37.2 and 39.2 points, 76.4 together, well under the 300
    // offered. The row must ask for just that and not stretch.
    EXPECT_NEAR(cells->naturalWidth(300), 36 + 38 + 4 * 0.6, 1e-9);
    const FragmentPtr laid = cells->layout(cells->naturalWidth(300), 0, kUnbounded);
    EXPECT_NEAR(laid->height(), 84 + 2 * 0.6, 1e-9);
    std::vector<TextItem> items;
    laid->collectText(QPointF(), items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(holds(QRectF(0, 0, 37.2, 85.2), items[0].rect));
    // The second cell starts at 37.2, where the first one ends, frame included.
    EXPECT_TRUE(holds(QRectF(37.2, 0, 39.2, 85.2), items[1].rect));

    // The turned title is the tallest content of the row, so it sets the row height to 84; the
    // plain text beside it must not change that.
    TableSpec spec;
    spec.columns = {TableColumn::fixedWidth(36), TableColumn::flexible()};
    spec.rows = {TableRow{{TableCell{verticalTitle(QStringLiteral("CREDITS ACQUIS"))},
                           textCell(QStringLiteral("UE1"))}}};
    const FragmentPtr tableLaid = table(spec)->layout(200, 0, kUnbounded);
    EXPECT_DOUBLE_EQ(tableLaid->height(), 84);
}
