// Printing the accounting situation from the payment statistics page.

#include "situation_comptable_fixtures.h"

#include "framework/pdf/memory_print_sink.h"
#include "framework/ui/snack_bar.h"
#include "support/statistiques_fixture.h"

#include <QTest>
#include <QToolButton>

using namespace korvane;
using namespace korvane::test;

namespace {

// Opens the statistics page with a memory sink in place of the print dialog, so a test can read
// what would have been printed.
class ImpressionSituation : public StatistiquesFixture {
protected:
    // Gives an empty text both when there is no snack bar and when the last one is hidden.
    static QString snackBar(QWidget* w) {
        auto* s = ui::currentSnackBar(w);
        return s && s->isVisible() ? s->text() : QString();
    }

    std::shared_ptr<pdf::MemoryPrintSink> memoire = std::make_shared<pdf::MemoryPrintSink>();
    // Built from `memoire`, so it has to be declared after it.
    pdf::ScopedPrintSink sink{memoire};
};

TEST_F(ImpressionSituation, BothControlsWaitForTheSituationThenItIsPrintedUnderTheYearsJob) {
    auto* page = ouvrirStatistiques();
    ASSERT_TRUE(page);
    // The year chosen on the page, not the current one, is printed.
    page->choisirAnnee(QStringLiteral("2025-2026"));
    // The gate holds the answer back, which keeps the page busy long enough to look at its
    // controls.
    auto gate = std::make_shared<AnswerGate>();
    server.on("GET", "/frais/situation-comptable",
              Reply::json(situationJson({classeJson("6e A", 3)})).heldBy(gate));
    QTest::mouseClick(page->boutonSituation(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/frais/situation-comptable") == 1; }));
    EXPECT_TRUE(page->impressionEnCours());
    EXPECT_FALSE(page->boutonImprimer()->isEnabled());
    EXPECT_FALSE(page->boutonSituation()->isEnabled());
    // A second press while busy asks nothing more.
    page->boutonImprimer()->click();
    // Gives a second request, had one been sent, the time to reach the server before the count is
    // read.
    drainEvents();
    EXPECT_EQ(server.count("GET", "/frais/situation-comptable"), 1);

    gate->release();
    ASSERT_TRUE(spinUntil([&] { return !page->impressionEnCours(); }));
    // One document for two presses: the click on the disabled button was dropped and not queued
    // for later.
    ASSERT_EQ(memoire->printed.size(), 1u);
    EXPECT_EQ(memoire->printed[0].jobName, QStringLiteral("Situation comptable détaillée 2025-2026"));
    EXPECT_EQ(server.requestsTo("GET", "/frais/situation-comptable")
                  .front()
                  .queryItems.queryItemValue(QStringLiteral("anneeAcademique")),
              QStringLiteral("2025-2026"));
    EXPECT_TRUE(page->boutonImprimer()->isEnabled());
    EXPECT_TRUE(page->boutonSituation()->isEnabled());
}

TEST_F(ImpressionSituation, AFailedRequestShowsItsRedTextAndFreesTheControls) {
    auto* page = ouvrirStatistiques();
    ASSERT_TRUE(page);
    // Served for a single request. The text expected below is the answer's own message, shown as
    // it came.
    server.once("GET", "/frais/situation-comptable",
                Reply::json(403, {{"message", "Accès réservé à la comptabilité de l'établissement."}}));
    page->boutonImprimer()->click();
    ASSERT_TRUE(spinUntil([&] { return !page->impressionEnCours(); }));
    EXPECT_EQ(snackBar(page), QStringLiteral("Accès réservé à la comptabilité de l'établissement."));
    EXPECT_EQ(ui::currentSnackBar(page)->kind(), ui::SnackBarKind::Error);

    // With the server closed there is no answer to take a message from, so the page falls back on
    // its fixed connection text.
    server.close();
    page->boutonSituation()->click();
    // Waiting for the text as well as for the end of the print matters: the snack bar of the first
    // failure may still be on screen.
    ASSERT_TRUE(spinUntil([&] {
        return !page->impressionEnCours() &&
               snackBar(page) == QStringLiteral("Impossible de charger la situation (connexion ?).");
    }));
    EXPECT_TRUE(page->boutonSituation()->isEnabled());
    EXPECT_TRUE(memoire->printed.empty());
}

TEST_F(ImpressionSituation, LeavingThePageDuringThePrintDoesNotFail) {
    auto* page = ouvrirStatistiques();
    ASSERT_TRUE(page);
    auto gate = std::make_shared<AnswerGate>();
    server.on("GET", "/frais/situation-comptable",
              Reply::json(situationJson({classeJson("6e A", 2)})).heldBy(gate));
    page->boutonSituation()->click();
    // The request must be on its way before the page is left, or the test would not cover a print
    // under way.
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/frais/situation-comptable") == 1; }));
    // Turns null when the page is destroyed, which shows that it is really gone and not merely
    // hidden.
    QPointer<QWidget> garde(page);
    router()->pop();
    // The page may be deleted from the event loop, so events are drained on each try.
    ASSERT_TRUE(spinUntil([&] {
        drainEvents();
        return garde.isNull();
    }));
    // Released only now, so the rest of the print runs entirely without its page.
    gate->release();
    // The document still reaches the dialog; nothing touches the page that is gone.
    ASSERT_TRUE(spinUntil([&] { return memoire->printed.size() == 1; }));
}

} // namespace
