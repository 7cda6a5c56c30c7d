/*
 * Exercises the logo loader and the print service from file or laid-out page to finished PDF. The
 * logo tests write small images into a temporary folder, load them through LogoPdf's static path
 * and bytes, and then draw pages with and without them. The service tests hand a laid-out list to
 * an in-memory sink, either passed in directly or installed for the process, and read back what it
 * kept. The logo state and the installed sink are shared by the whole process, so the fixture and
 * the scoped sink put them back after use.
 */
#include "core/pdf/logo_pdf.h"
#include "core/pdf/pdf_service.h"
#include "framework/pdf/memory_print_sink.h"
#include "framework/pdf/pdf.h"
#include "support/pdf_reader.h"
#include "support/async_test.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::pdf;
using korvane::test::PdfReader;

namespace {

// A solid colour gives different bytes for red and blue, which lets a test tell which of two files
// was loaded. It also survives scaling, so a rendered pixel can be compared with it.
QByteArray png(QColor color) {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The file is closed when `file` goes out of scope, so the bytes are on disk before a load starts.
// The assertion ends this helper only; the calling test carries on after a failed open.
void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Points LogoPdf at a private folder and clears its cached bytes, so each test starts with nothing
// loaded. The path in use before is saved and restored, since both members are static and outlive
// the test.
class LogoPdfTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        saved_ = LogoPdf::chemin;
        LogoPdf::octets.reset();
        LogoPdf::chemin = path();
    }
    void TearDown() override {
        LogoPdf::chemin = saved_;
        LogoPdf::octets.reset();
    }
    // Nothing exists at this path until a test writes it, so a load before that is the
    // missing-file case.
    QString path() const { return dir_.filePath(QStringLiteral("logo_icone.png")); }

private:
    QTemporaryDir dir_;
    QString saved_;
};

TEST_F(LogoPdfTest, LoadsOnceAfterASuccess) {
    const QByteArray first = png(Qt::red);
    write(path(), first);
    test::run(LogoPdf::charger());
    ASSERT_EQ(LogoPdf::octets, first);

    // The file now holds other bytes. If the second call read it again, `octets` would be the blue
    // image.
    write(path(), png(Qt::blue));
    test::run(LogoPdf::charger());
    EXPECT_EQ(LogoPdf::octets, first);
}

TEST_F(LogoPdfTest, AFailedLoadLeavesNothingAndTheNextCallTriesAgain) {
    // A missing file is not an error for the caller: the call returns normally and `octets` stays
    // empty, which is what lets the later call try again.
    EXPECT_NO_THROW(test::run(LogoPdf::charger()));
    EXPECT_FALSE(LogoPdf::octets.has_value());

    const QByteArray bytes = png(Qt::red);
    write(path(), bytes);
    test::run(LogoPdf::charger());
    EXPECT_EQ(LogoPdf::octets, bytes);
}

// A certificate-like page: the logo when loaded, a stand-in otherwise.
LaidOutDocument pageAvecLogo() {
    ElementPtr logo = LogoPdf::octets ? imageFromBytes(*LogoPdf::octets, {.width = 58.0, .height = 58.0})
                                      : text(QStringLiteral("KV"));
    Document document;
    Page page;
    page.margins = Margins::all(36);
    page.content = row({logo, hspace(14), text(QStringLiteral("RÉPUBLIQUE DU NIGER"))});
    document.addPage(page);
    return document.layout();
}

TEST_F(LogoPdfTest, DocumentsDrawTheLogoWhenLoadedAndGoOnWithoutIt) {
    // Nothing has been written yet, so this load finds no file and the page falls back to the
    // letters.
    test::run(LogoPdf::charger());
    const PdfReader without(pageAvecLogo().toPdf());
    EXPECT_TRUE(without.text(0).contains(QStringLiteral("KV")));

    write(path(), png(Qt::red));
    test::run(LogoPdf::charger());
    const PdfReader with(pageAvecLogo().toPdf());
    EXPECT_FALSE(with.text(0).contains(QStringLiteral("KV")));
    // The middle of the 58 pt box, 36 pt from the corner, is the logo's red.
    const QImage rendered = with.render(0, 72);
    // At 72 dpi one pixel is one point: 36 of margin plus half of 58 gives pixel 65 in both
    // directions.
    const QColor middle(rendered.pixel(36 + 29, 36 + 29));
    EXPECT_GT(middle.red(), 240);
    EXPECT_LT(middle.green() + middle.blue(), 20);
}

// Landscape swaps the sides of A4, so the sheet is 841.89 wide and 595.28 high, as the service
// test expects.
LaidOutDocument listePaysage() {
    Document document;
    MultiPage pages;
    pages.format = PageFormat::a4().landscape();
    pages.margins = {32, 28, 32, 28};
    pages.body = {text(QStringLiteral("LISTE GLOBALE DES ELEVES"))};
    document.addMultiPage(pages);
    return document.layout();
}

TEST(PdfService, PrevisualiserHandsTheDocumentAsLaidOutToTheSinkUnderItsJobName) {
    MemoryPrintSink sink;
    const LaidOutDocument laid = listePaysage();
    test::run(PdfService(&sink).previsualiser(laid, QStringLiteral("Liste globale des élèves")));

    ASSERT_EQ(sink.printed.size(), 1u);
    const auto& job = sink.printed.front();
    EXPECT_EQ(job.jobName, QStringLiteral("Liste globale des élèves"));
    // The very fragments that were laid out: nothing was laid out again for the dialog.
    ASSERT_EQ(job.document.pageCount(), 1);
    // This compares the fragments themselves, not their content: an equal but newly laid-out page
    // would fail.
    EXPECT_EQ(job.document.pages[0].items[0].fragment, laid.pages[0].items[0].fragment);
    const PdfReader pdf(job.pdf);
    ASSERT_EQ(pdf.pageCount(), 1);
    EXPECT_NEAR(pdf.pageSize(0).width(), 841.89, 0.5);
    EXPECT_NEAR(pdf.pageSize(0).height(), 595.28, 0.5);
    EXPECT_TRUE(pdf.text(0).contains(QStringLiteral("LISTE GLOBALE DES ELEVES")));
}

TEST(PdfService, GoesThroughTheProcessSinkAndPassesItsFailuresOn) {
    auto sink = std::make_shared<MemoryPrintSink>();
    // Installs the sink for the process while this object lives. PdfService built without an
    // argument then finds it.
    ScopedPrintSink scoped(sink);
    sink->failNext(QStringLiteral("imprimante indisponible"));
    EXPECT_THROW(test::run(PdfService().previsualiser(listePaysage(), QStringLiteral("Liste"))), PdfError);
    test::run(PdfService().previsualiser(listePaysage(), QStringLiteral("Liste")));
    // Two jobs were sent and one is recorded: the failed one left no trace, and the failure
    // applied to that single job.
    ASSERT_EQ(sink->printed.size(), 1u);
    EXPECT_EQ(sink->printed.front().jobName, QStringLiteral("Liste"));
}

// Nothing installed and no default set (the entry point sets the dialogs): printing says so.
TEST(PdfService, WithoutAnySinkFailsWithAFrenchMessage) {
    // The message is part of what is checked, so the exception is caught by hand; EXPECT_THROW
    // would check its type alone.
    try {
        test::run(PdfService().previsualiser(listePaysage(), QStringLiteral("Liste")));
        FAIL() << "printing without a sink succeeded";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Aucune sortie d'impression n'est installée.");
    }
}

} // namespace
