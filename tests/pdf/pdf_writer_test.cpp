// Documents written to PDF and painted on a printer, read back.
#include "framework/pdf/pdf.h"
#include "support/pdf_reader.h"

#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace korvane::pdf;
using korvane::test::PdfReader;

namespace {

// Three sheets of three formats: A4 portrait, A4 landscape (over two pages), A5.
LaidOutDocument threeFormats() {
    Document document;
    // The four values are given by position: title, author, subject, creator. The information test
    // reads each one back under its own key, so a change of order shows there.
    document.info = {QStringLiteral("Reçu REC-2025-0001"), QStringLiteral("KORVANE"),
                     QStringLiteral("Reçu de paiement — frais de scolarité"), QStringLiteral("KORVANE")};
    Page a4;
    a4.margins = Margins::all(36);
    a4.content = text(QStringLiteral("Portrait"));
    document.addPage(a4);
    MultiPage landscape;
    landscape.format = PageFormat::a4().landscape();
    landscape.margins = Margins::all(28);
    // The landscape body is 595.28 - 56 = 539.28 points high. Beside the 520 point box that leaves
    // 19.28, room for one line of text but not two, so "Suite" flows onto a second page.
    landscape.body = {text(QStringLiteral("Paysage")), sizedBox(10.0, 520.0), text(QStringLiteral("Suite"))};
    document.addMultiPage(landscape);
    Page a5;
    a5.format = PageFormat::a5();
    a5.margins = Margins::all(20);
    // Bold, italic and both together, added to the regular text of the other pages, bring all four
    // faces into the file. The font test relies on this.
    TextStyle bold;
    bold.bold = true;
    TextStyle italic;
    italic.italic = true;
    TextStyle both = bold;
    both.italic = true;
    a5.content = column({text(QStringLiteral("A5"), bold), text(QStringLiteral("penché"), italic),
                         text(QStringLiteral("les deux"), both)});
    document.addPage(a5);
    return document.layout();
}

void expectThreeFormats(const PdfReader& pdf) {
    // The loop below indexes arrays of four entries and reads four pages, so a wrong count has to
    // stop the check here.
    ASSERT_EQ(pdf.pageCount(), 4);
    // Sheet sizes in points, in page order. The landscape sheet appears twice because its body
    // runs over two pages.
    const QSizeF expected[] = {{595.28, 841.89}, {841.89, 595.28}, {841.89, 595.28}, {419.53, 595.28}};
    const char* words[] = {"Portrait", "Paysage", "Suite", "A5"};
    for (int p = 0; p < 4; ++p) {
        // The writer rounds sheet sizes to whole points.
        EXPECT_NEAR(pdf.pageSize(p).width(), expected[p].width(), 0.5) << p;
        EXPECT_NEAR(pdf.pageSize(p).height(), expected[p].height(), 0.5) << p;
        EXPECT_TRUE(pdf.text(p).contains(QString::fromLatin1(words[p]))) << p;
    }
}

TEST(PdfWriter, EachPageKeepsItsOwnFormat) {
    expectThreeFormats(PdfReader(threeFormats().toPdf()));
}

TEST(PdfWriter, PrinterOutputIsTheSameDocument) {
    // The print dialogs paint on a QPrinter; its PDF output shows what they receive.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("printed.pdf"));
    {
        // The printer lives in its own block because the PDF is complete only once printing has
        // ended; it is destroyed before the file is opened for reading.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        // Puts the origin at the corner of the sheet instead of the corner of the printable area.
        // Without it the printer's own margins would be added to the document's and the left edge
        // checked below would move.
        printer.setFullPage(true);
        threeFormats().paint(printer);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const PdfReader pdf(file.readAll());
    expectThreeFormats(pdf);
    // Painted from the sheet's corner, as in the file.
    const auto word = pdf.find(0, QStringLiteral("Portrait"));
    ASSERT_EQ(word.size(), 1u);
    // The first page has margins of 36 points and its text starts at the left one, so any extra
    // offset from the printer shows up here.
    EXPECT_NEAR(word.front().box.left(), 36, 0.5);
}

TEST(PdfWriter, InformationCarriesTitleAuthorSubjectAndCreator) {
    const PdfReader pdf(threeFormats().toPdf());
    EXPECT_EQ(pdf.info(QStringLiteral("Title")), QStringLiteral("Reçu REC-2025-0001"));
    EXPECT_EQ(pdf.info(QStringLiteral("Author")), QStringLiteral("KORVANE"));
    EXPECT_EQ(pdf.info(QStringLiteral("Subject")), QStringLiteral("Reçu de paiement — frais de scolarité"));
    EXPECT_EQ(pdf.info(QStringLiteral("Creator")), QStringLiteral("KORVANE"));
}

TEST(PdfWriter, TextIsSetInTheBundledFacesEmbeddedInTheFile) {
    const QByteArray bytes = threeFormats().toPdf();
    // The font list comes from Poppler directly, not through PdfReader.
    auto document = Poppler::Document::loadFromData(bytes);
    ASSERT_TRUE(document);
    QStringList names;
    for (const Poppler::FontInfo& font : document->fonts()) {
        EXPECT_TRUE(font.isEmbedded()) << font.name().toStdString();
        // An embedded subset carries a tag before its name, as in ABCDEF+DejaVuSans. Taking the
        // part after the last plus sign drops the tag, and a name without one is kept whole.
        names << font.name().section(QLatin1Char('+'), -1);
    }
    // Sorting makes the comparison independent of the order in which fonts appear in the file.
    // Comparing the full list also catches a face embedded twice and an unexpected substitute.
    names.sort();
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("DejaVuSans"), QStringLiteral("DejaVuSans-Bold"),
                           QStringLiteral("DejaVuSans-BoldOblique"), QStringLiteral("DejaVuSans-Oblique")}));
}

TEST(PdfWriter, QrCodeOfAUrlDecodesBackToIt) {
    const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    // A missing decoder fails the test instead of skipping it, so the QR code cannot go unchecked
    // unnoticed.
    ASSERT_FALSE(zbarimg.isEmpty()) << "zbarimg (zbar-tools) is installed by scripts/install-deps.sh";
    const QString url = QStringLiteral("https://api.korvane.example/api/certificats/verify/CERT-2025-00042");

    Document document;
    Page page;
    page.margins = Margins::all(36);
    page.content =
        column({qrCode(url, 70, rgb(0x111827)), vspace(4), text(QStringLiteral("Vérifiez ce document"))});
    document.addPage(page);
    const PdfReader pdf(document.layout().toPdf());

    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("page.png"));
    // At 200 dpi the 70 point code is about 194 pixels wide, since 70 * 200 / 72 = 194.4.
    ASSERT_TRUE(pdf.render(0, 200).save(image));
    QProcess process;
    // --raw prints the decoded data without the symbol type in front, so the output is the URL and
    // a line end, which is trimmed before comparing.
    process.start(zbarimg, {QStringLiteral("--quiet"), QStringLiteral("--raw"), image});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()).trimmed(), url);

    // More than a QR code holds fails where the document is built, not later.
    EXPECT_THROW(qrCode(QString(4000, QLatin1Char('x')), 70), PdfError);
}

// The longest run of dark pixels along row `y` of `image` between `left` and `right`.
int longestDarkRun(const QImage& image, int y, int left, int right) {
    // Counts dark pixels from left to right, both ends included, and starts again from zero at
    // each light one. Dark, dark, light, dark gives runs of 1, 2, 0, 1 and a result of 2. The row
    // and both ends must lie inside the image.
    int best = 0;
    int run = 0;
    for (int x = left; x <= right; ++x) {
        // Grey levels run from 0 for black to 255 for white. The cut at the middle counts the
        // darker half of an antialiased edge as ink.
        run = qGray(image.pixel(x, y)) < 128 ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

TEST(PdfWriter, StruckTextKeepsItsWordsWithALineAcrossTheirMiddle) {
    TextStyle struck;
    struck.size = 20;
    struck.strikeOut = true;
    // Copied from the struck style, so the two words differ in the line alone and not in size or
    // face.
    TextStyle plain = struck;
    plain.strikeOut = false;
    Document document;
    Page page;
    page.margins = Margins::all(36);
    page.content =
        column({text(QStringLiteral("ooooo"), plain), vspace(20), text(QStringLiteral("ccccc"), struck)});
    document.addPage(page);
    const PdfReader pdf(document.layout().toPdf());
    // Finding each word exactly once proves that the line did not break up the text, and lets the
    // lambda below take the first match without checking.
    ASSERT_EQ(pdf.find(0, QStringLiteral("ooooo")).size(), 1u);
    ASSERT_EQ(pdf.find(0, QStringLiteral("ccccc")).size(), 1u);

    // At 144 dpi one point is two pixels, fine enough for a thin line to show as dark pixels.
    constexpr double dpi = 144;
    const QImage image = pdf.render(0, dpi);
    // Tries every pixel row of the word's box, so the height of the line need not be known. It
    // returns the longest dark run and the word's width, both in pixels, so that they can be
    // compared as a ratio.
    const auto longest = [&](const QString& word) {
        const QRectF box = pdf.find(0, word)[0].box;
        const double scale = dpi / 72;
        int best = 0;
        for (int y = int(box.top() * scale); y <= int(box.bottom() * scale); ++y)
            best =
                std::max(best, longestDarkRun(image, y, int(box.left() * scale), int(box.right() * scale)));
        return std::pair(best, box.width() * scale);
    };
    // Round letters give short runs; a line through them runs across nearly the whole word.
    const auto [plainRun, plainWidth] = longest(QStringLiteral("ooooo"));
    const auto [struckRun, struckWidth] = longest(QStringLiteral("ccccc"));
    // The limits are far apart on purpose: under 30 percent of the width for plain letters and
    // over 90 for struck ones, so small rendering differences do not decide the result.
    EXPECT_LT(plainRun, plainWidth * 0.3);
    EXPECT_GT(struckRun, struckWidth * 0.9);
}

} // namespace
