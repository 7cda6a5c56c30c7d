// A paragraph in a box of fixed height keeps the whole lines that fit, and says it was cut.
#include "framework/pdf/pdf.h"
#include "support/pdf_reader.h"

#include <gtest/gtest.h>

using namespace korvane::pdf;
using korvane::test::PdfReader;

namespace {

// Lays out a long observation in a framed cell of fixed height and checks that only whole lines
// are kept, the last one ending with an ellipsis. The helpers build the cell and place it on a
// page with its corner at this point, so that text rectangles and painted pixels can be compared
// with a known box. The same cell without a height serves as the reference for what the full text
// looks like. Other cases vary the height, the alignment and the number of runs, and a short text
// must come out as if the option were not set.
const QPointF kCellAt(80, 100);

// 200 characters, as an observation a teacher might type.
QString observation() {
    return QStringLiteral(
        "Élève sérieux et appliqué, dont les résultats progressent nettement depuis le début de "
        "l'année ; il doit cependant soigner la présentation de ses copies et participer "
        "davantage en classe, et à l'oral.");
}

// Without a height the cell grows with its content, which is how the reference layout is made. The
// border of 0.6 takes 1.2 points from the height, so a cell of 31 leaves 29.8 for the text.
ElementPtr cellParagraph(std::optional<double> height, ElementPtr content) {
    BoxStyle style;
    style.width = 195;
    style.height = height;
    style.padding = {4, 0, 4, 0};
    style.border = Border::all(0.6, Qt::black);
    style.alignment = Alignment::CenterLeft;
    return container(std::move(content), style);
}

ElementPtr observationText(TextAlign align = TextAlign::Left) {
    TextStyle style;
    style.size = 8.5;
    return text(observation(), style, {.align = align, .fitHeight = true});
}

// The margins and the top left alignment put the corner of the cell exactly at kCellAt; the boxes
// computed in the tests rely on it.
LaidOutDocument cellPage(const ElementPtr& cell) {
    Page page;
    page.margins = {kCellAt.x(), kCellAt.y(), 0, 0};
    page.content = align(Alignment::TopLeft, cell);
    Document document;
    document.addPage(page);
    return document.layout();
}

struct DarkPixels {
    int inside = 0;
    int outside = 0;
};

// At 144 dpi a point is two pixels, so a box from (80, 100) to (275, 131) covers pixels 160 to 550
// across and 200 to 262 down. A QRect built from two corners includes both, which leaves the
// frame's outer edge a pixel of room.
DarkPixels darkPixels(const QByteArray& pdfBytes, const QRectF& boxInPoints) {
    constexpr double dpi = 144;
    const QImage image = PdfReader(pdfBytes).render(0, dpi);
    const double scale = dpi / 72;
    const QRect box(QPoint(int(boxInPoints.left() * scale), int(boxInPoints.top() * scale)),
                    QPoint(int(boxInPoints.right() * scale), int(boxInPoints.bottom() * scale)));
    DarkPixels out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++(box.contains(x, y) ? out.inside : out.outside);
    return out;
}

} // namespace

TEST(FixedHeight, ParagraphKeepsWholeLinesEndingWithAnEllipsis) {
    // Counts UTF-16 units, so accented letters saved in decomposed form would show up here.
    ASSERT_EQ(observation().size(), 200);
    const QRectF box(kCellAt, QSizeF(195, 31));
    const LaidOutDocument cut = cellPage(cellParagraph(31.0, observationText()));
    const auto lines = cut.pages.at(0).textItems();

    // The same box without a fixed height grows to hold every line.
    const LaidOutDocument grown = cellPage(cellParagraph(std::nullopt, observationText()));
    const auto all = grown.pages.at(0).textItems();
    // Makes sure there is something to cut, and that the first two lines can be indexed below.
    ASSERT_GT(all.size(), 4u);
    QStringList joined;
    for (const TextItem& line : all) {
        EXPECT_FALSE(line.text.endsWith(QChar(0x2026)));
        EXPECT_LE(line.rect.bottom(), all.back().rect.bottom());
        joined << line.text.trimmed();
    }
    // The reference must have lost nothing, otherwise comparing the cut lines with it would prove
    // little.
    EXPECT_EQ(joined.join(QLatin1Char(' ')), observation());
    EXPECT_GT(all.back().rect.bottom(), box.bottom());

    // Whole lines in the inner height, 31 less the frame: with DejaVu at 8.5 points three lines
    // would pass it by a hundredth of a point.
    const double lineHeight = all[1].rect.top() - all[0].rect.top();
    // The line pitch is measured from the reference, so the expected count follows the font in
    // use; the cast drops the part of a line that does not fit.
    const auto fitting = size_t((31 - 2 * 0.6) / lineHeight);
    ASSERT_GE(fitting, 2u);
    ASSERT_EQ(lines.size(), fitting);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(box.contains(lines[i].rect)) << i;
        // Lines before the last must break where the full text breaks. The last one differs, as it
        // gives up its end to the ellipsis.
        if (i + 1 < lines.size()) {
            EXPECT_EQ(lines[i].text, all[i].text) << i;
        }
    }
    const QString last = lines.back().text;
    ASSERT_TRUE(last.endsWith(QChar(0x2026))) << last.toStdString();
    // Without its ellipsis the last line is the beginning of the same line in the full text:
    // nothing is reordered or skipped.
    EXPECT_TRUE(all[lines.size() - 1].text.startsWith(last.chopped(1))) << last.toStdString();

    const DarkPixels cutPixels = darkPixels(cut.toPdf(), box);
    EXPECT_GT(cutPixels.inside, 100);
    EXPECT_EQ(cutPixels.outside, 0);
    // The grown box paints below the fixed one: the count above can see text that escapes.
    EXPECT_GT(darkPixels(grown.toPdf(), box).outside, 0);
}

TEST(FixedHeight, KeepsWhatFitsWhateverTheHeightAndStyle) {
    TextStyle bold;
    bold.size = 8.5;
    bold.bold = true;
    TextStyle regular;
    regular.size = 8.5;
    const ElementPtr spans =
        richText({{QStringLiteral("OBSERVATIONS : "), bold}, {observation(), regular}}, {.fitHeight = true});
    // With lines a little over 9.9 points high and 1.2 taken by the frame, 36 leaves 34.8 for
    // three lines, 22 leaves 20.8 for two, 12 leaves 10.8 for one and 5 leaves 3.8 for none.
    const struct {
        double height;
        ElementPtr content;
        size_t lines;
        const char* label;
    } cases[] = {
        {36, observationText(TextAlign::Center), 3, "centred"},
        {36, spans, 3, "two runs"},
        {22, observationText(), 2, "two lines"},
        {12, observationText(), 1, "one line"},
        {5, observationText(), 0, "lower than a line"},
    };
    for (const auto& c : cases) {
        const FragmentPtr laid = cellParagraph(c.height, c.content)->layout(195, 0, kUnbounded);
        // The box keeps its height even when no line fits in it.
        EXPECT_DOUBLE_EQ(laid->height(), c.height) << c.label;
        std::vector<TextItem> items;
        laid->collectText(QPointF(), items);
        ASSERT_EQ(items.size(), c.lines) << c.label;
        for (const TextItem& item : items)
            EXPECT_TRUE(QRectF(0, 0, 195, c.height).contains(item.rect)) << c.label;
        // The lowest case yields no items, and calling back() on an empty vector is undefined.
        if (!items.empty()) {
            EXPECT_TRUE(items.back().text.endsWith(QChar(0x2026))) << c.label;
        }
    }
}

TEST(FixedHeight, AParagraphThatFitsIsLaidOutAsWithoutTheOption) {
    TextStyle style;
    style.size = 8.5;
    const QString shortText = QStringLiteral("Passable");
    const FragmentPtr fitted = cellParagraph(31.0, text(shortText, style, {.fitHeight = true}))
                                   ->layout(195, 0, kUnbounded);
    // Same text and same box without fitHeight: text and position must agree, so the option may
    // not shift or mark a paragraph that already fits.
    const FragmentPtr plain = cellParagraph(31.0, text(shortText, style))->layout(195, 0, kUnbounded);
    std::vector<TextItem> a;
    std::vector<TextItem> b;
    fitted->collectText(QPointF(), a);
    plain->collectText(QPointF(), b);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(a[0].text, b[0].text);
    EXPECT_EQ(a[0].rect, b[0].rect);
}
