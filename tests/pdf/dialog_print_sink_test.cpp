// The production sink, driven offscreen.
#include "framework/pdf/dialog_print_sink.h"
#include "framework/pdf/pdf.h"
#include "support/async_test.h"

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include <gtest/gtest.h>

using namespace korvane::pdf;

namespace {

// Skips hidden dialogs, so nullptr means that no preview is on screen. The test relies on this
// both to wait for the opening and to confirm the closing.
QPrintPreviewDialog* openPreview() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QPrintPreviewDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

TEST(DialogPrintSink, PreviewShowsTheDocumentInItsOwnFormatUnderTheJobName) {
    Document document;
    MultiPage pages;
    pages.format = PageFormat::a4().landscape();
    pages.margins = Margins::all(28);
    // Landscape A4 is about 595 points high, and two margins of 28 leave about 539. The 520 spacer
    // and two lines of text exceed that, which pushes the last text to page two.
    pages.body = {text(QStringLiteral("Première")), sizedBox(10.0, 520.0), text(QStringLiteral("Seconde"))};
    document.addMultiPage(pages);
    const LaidOutDocument laid = document.layout();
    ASSERT_EQ(laid.pageCount(), 2);

    DialogPrintSink sink;
    auto printing = sink.print(laid, QStringLiteral("Liste globale des élèves"));
    // Asserted, not just expected, because the dialog pointer is dereferenced right after.
    ASSERT_TRUE(korvane::test::spinUntil([] { return openPreview() != nullptr; }));
    QPrintPreviewDialog* dialog = openPreview();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Liste globale des élèves"));
    EXPECT_EQ(dialog->printer()->docName(), QStringLiteral("Liste globale des élèves"));
    EXPECT_EQ(dialog->printer()->pageLayout().orientation(), QPageLayout::Landscape);
    auto* preview = dialog->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(preview, nullptr);
    // The preview may fill in its pages later, so the count is polled.
    EXPECT_TRUE(korvane::test::spinUntil([&] { return preview->pageCount() == 2; }));

    // Close the dialog first, then let run wait for the print task to finish.
    dialog->reject();
    korvane::test::run(std::move(printing));
    EXPECT_EQ(openPreview(), nullptr);
}

} // namespace
