// Printing the accounting situation from the stand-in web service to the memory print sink.

#include "situation_comptable_fixtures.h"

#include "features/frais/statistiques/presentation/pdf/situation_comptable_print.h"
#include "framework/json/json_error.h"
#include "framework/pdf/memory_print_sink.h"
#include "support/app_scope.h"
#include "support/pdf_reader.h"

using namespace korvane;
using namespace korvane::test;

namespace {

// Runs the print function alone, without a page, from the request to the sink.
class SituationComptablePrint : public AppScopeFixture {
protected:
    // Waits for the print to end. No value means that the document was handed over; a text is the
    // message to show the user. Other errors come out as exceptions.
    std::optional<QString> imprimer(const QString& annee = QStringLiteral("2025-2026")) {
        return run(imprimerSituationComptable(*scope, annee));
    }

    std::shared_ptr<pdf::MemoryPrintSink> memoire = std::make_shared<pdf::MemoryPrintSink>();
    pdf::ScopedPrintSink sink{memoire};
};

TEST_F(SituationComptablePrint, TheYearsSituationReachesThePrintDialogUnderItsJobName) {
    server.on("GET", "/frais/situation-comptable", Reply::json(situationJson({classeJson("6e A", 3)})));
    EXPECT_EQ(imprimer(), std::nullopt);
    ASSERT_EQ(memoire->printed.size(), 1u);
    EXPECT_EQ(memoire->printed[0].jobName, QStringLiteral("Situation comptable détaillée 2025-2026"));
    EXPECT_EQ(server.requests().back().queryItems.queryItemValue(QStringLiteral("anneeAcademique")),
              QStringLiteral("2025-2026"));
    // Finding the third of three students shows that the printed file holds the served class to
    // its last line.
    const PdfReader pdf(memoire->printed[0].pdf);
    EXPECT_TRUE(pdf.text(0).contains(QStringLiteral("ELEVE003 Awa")));
}

TEST_F(SituationComptablePrint, ARefusalShowsTheAnswersMessageElseTheConnectionText) {
    // The answer's message is used only when it is text: the number 42 and a body that is not JSON
    // both lead to the connection text.
    const struct {
        Reply reponse;
        const char* texte;
    } cas[] = {
        {Reply::json(403, {{"message", "Accès réservé à la comptabilité de l'établissement."}}),
         "Accès réservé à la comptabilité de l'établissement."},
        {Reply::json(500, {{"message", 42}}), "Impossible de charger la situation (connexion ?)."},
        {Reply::text(502, "Bad gateway"), "Impossible de charger la situation (connexion ?)."},
    };
    for (const auto& c : cas) {
        server.once("GET", "/frais/situation-comptable", c.reponse);
        EXPECT_EQ(imprimer(), QString::fromUtf8(c.texte));
    }
    // Covers the case with no answer at all, after those with an unusable one.
    server.close();
    EXPECT_EQ(imprimer(), QStringLiteral("Impossible de charger la situation (connexion ?)."));
    EXPECT_TRUE(memoire->printed.empty());
}

TEST_F(SituationComptablePrint, AMalformedAnswerOrAFailedDialogReachesTheCaller) {
    // `groupes` must be a list. A successful answer of the wrong shape is thrown to the caller and
    // not turned into a message as a refusal is.
    server.once("GET", "/frais/situation-comptable", Reply::json({{"groupes", "6e A"}}));
    EXPECT_THROW(imprimer(), json::JsonShapeError);
    server.once("GET", "/frais/situation-comptable", Reply::json(situationJson({})));
    // Set before the call, as it applies to the next document handed to the sink.
    memoire->failNext(QStringLiteral("Imprimante indisponible"));
    EXPECT_ANY_THROW(imprimer());
    // Neither the malformed answer nor the failed dialog leaves a document behind.
    EXPECT_TRUE(memoire->printed.empty());
}

} // namespace
