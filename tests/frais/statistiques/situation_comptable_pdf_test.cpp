// The accounting situation's document, read back with poppler as a reader sees it.

#include "situation_comptable_fixtures.h"

#include "features/frais/statistiques/presentation/pdf/situation_comptable_pdf_generator.h"
#include "support/pdf_reader.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;
using Json = nlohmann::ordered_json;

namespace {

// Generates a document on the fixed day and reads it back. Checks bear on the extracted words,
// their places and the rendered pixels, not on the PDF's bytes.
class SituationComptableDoc : public ::testing::Test, public JourFixe {
protected:
    static PdfReader relire(const SituationComptable& s) {
        return PdfReader(SituationComptablePdfGenerator().generer(s).toPdf());
    }
    // Line breaks, runs of spaces and no-break spaces become one plain space, so a printed row can
    // be expected as a single line of text.
    static QString texte(const PdfReader& pdf, int page) {
        QString t = pdf.text(page);
        return t.replace(QChar(0x00A0), QLatin1Char(' ')).simplified();
    }
    // Joins the pages, for rows whose page depends on how the table was split.
    static QString tout(const PdfReader& pdf) {
        QString t;
        for (int i = 0; i < pdf.pageCount(); ++i)
            t += texte(pdf, i) + QLatin1Char(' ');
        return t;
    }
};

TEST_F(SituationComptableDoc, ThreePagesRepeatTheColumnHeadsAndKeepTheHeadingOnTheFirst) {
    // 45 + 45 + 40 = 130 students, enough lines to fill three pages.
    const PdfReader pdf =
        relire(situation({classeJson("6e A", 45), classeJson("5e A", 45), classeJson("4e A", 40)}));
    ASSERT_EQ(pdf.pageCount(), 3);
    // A4 in points: 210 mm x 72 / 25.4 = 595.28 and 297 mm x 72 / 25.4 = 841.89.
    EXPECT_NEAR(pdf.pageSize(0).width(), 595.28, 0.5);
    EXPECT_NEAR(pdf.pageSize(0).height(), 841.89, 0.5);
    EXPECT_EQ(pdf.info(QStringLiteral("Title")), QStringLiteral("Situation comptable détaillée 2025-2026"));
    EXPECT_EQ(pdf.info(QStringLiteral("Author")), QStringLiteral("Complexe scolaire Les Palmiers"));
    EXPECT_EQ(pdf.info(QStringLiteral("Creator")), QStringLiteral("KORVANE"));

    for (int page = 0; page < 3; ++page) {
        const QString t = texte(pdf, page);
        const bool premiere = page == 0;
        // Comparing with `premiere` checks both sides at once: the heading must be on page 0 and
        // must be absent from the others.
        EXPECT_EQ(t.contains(QStringLiteral("« COMPLEXE SCOLAIRE LES PALMIERS »")), premiere) << page;
        EXPECT_EQ(t.contains(QStringLiteral("SITUATION COMPTABLE DÉTAILLÉE")), premiere) << page;
        EXPECT_EQ(t.contains(QStringLiteral("2025 - 2026 CSP-01")), premiere) << page;
        // Exactly one match per page means that the column heads are repeated, and not printed
        // again for each class.
        EXPECT_EQ(pdf.find(page, QStringLiteral("Classe")).size(), 1u) << page;
        EXPECT_EQ(pdf.find(page, QStringLiteral("recouvr")).size(), 1u) << page;
        EXPECT_EQ(pdf.find(page, QStringLiteral("Effectif")).size(), 1u) << page;
        EXPECT_TRUE(t.contains(QStringLiteral("lundi 5 janvier 2026 KORVANE Page %1 sur 3").arg(page + 1)))
            << t.toStdString();
    }
    // The heads sit above the first line of each page.
    const double tete = pdf.find(1, QStringLiteral("Classe")).front().box.top();
    // Box positions grow downwards, so a greater top is lower on the page.
    for (const PdfWord& mot : pdf.words(1)) {
        if (mot.text.startsWith(QStringLiteral("ELEVE"))) {
            EXPECT_GT(mot.box.top(), tete);
        }
    }

    // The student's row reads number, name, due, paid, balance and rate: 100 000 / 150 000 =
    // 66.666...%, printed as 66,67%.
    const QString t1 = texte(pdf, 0);
    for (const QString& attendu :
         {QStringLiteral("ENSEIGNEMENT GÉNÉRAL"), QStringLiteral("Adresse : BP 2417 Niamey"),
          QStringLiteral("Tél : 20 73 41 52"), QStringLiteral("E-mail : contact@lespalmiers.test"),
          QStringLiteral("1 ELEVE001 Awa 150 000 100 000 50 000 66,67%")})
        EXPECT_TRUE(t1.contains(attendu)) << attendu.toStdString() << "\n in: " << t1.toStdString();
    // The fixture's web site is empty, and an empty contact detail leaves out its label too.
    EXPECT_FALSE(t1.contains(QStringLiteral("Site web")));

    const QString fin = tout(pdf);
    // The subtotal of 45 students reads due 45 x 150 000 = 6 750 000, average 150 000, paid 4 500
    // 000, balance 2 250 000, then the rate.
    EXPECT_TRUE(fin.contains(QStringLiteral("6e A 45 6 750 000 150 000 4 500 000 2 250 000 66,67%")))
        << fin.toStdString();
    EXPECT_TRUE(
        fin.contains(QStringLiteral("Total général : 130 19 500 000 150 000 13 000 000 6 500 000 66,67%")));
    // The overpayment defaults to 0 here, and its line is printed only for a real amount.
    EXPECT_FALSE(fin.contains(QStringLiteral("Trop-perçu")));
}

TEST_F(SituationComptableDoc, AnEmptyYearPrintsItsSentenceAndNoTotal) {
    const PdfReader pdf = relire(situation(Json::array(), 0, ""));
    ASSERT_EQ(pdf.pageCount(), 1);
    const QString t = texte(pdf, 0);
    EXPECT_TRUE(t.contains(QStringLiteral("Aucun élève inscrit dans une classe pour 2025 - 2026.")))
        << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("SITUATION COMPTABLE DÉTAILLÉE")));
    // The column heads stay even when there is no class to list.
    EXPECT_TRUE(t.contains(QStringLiteral("Déjà payé")));
    EXPECT_FALSE(t.contains(QStringLiteral("Total général")));
    // Without a code, nothing follows the year.
    EXPECT_TRUE(t.contains(QStringLiteral("lundi 5 janvier 2026 2025 - 2026 Moyenne"))) << t.toStdString();
}

TEST_F(SituationComptableDoc, EdgeLinesOfAClassAndOfTheTotal) {
    // A class without students still has its average of 150 000, which its subtotal prints beside
    // the zeros.
    Json vide = classeJson("CI A", 0);
    Json speciale = classeJson("CP A", 0);
    // Only the lines are replaced. The class's own sums stay 0, so these rows do not add up to the
    // subtotal, which the test does not look at.
    speciale["eleves"] = {
        {{"nomComplet", "BOUBACAR Ali"}, {"scolarite", 0}, {"dejaPaye", 0}, {"solde", 0}},
        {{"nomComplet", "SANI Omar"}, {"scolarite", 100000}, {"dejaPaye", 120000}, {"solde", -20000}}};
    const PdfReader pdf = relire(situation({vide, speciale}, 20000));
    const QString t = tout(pdf);
    for (const QString& attendu : {
             QStringLiteral("CI A CI A 0 0 150 000 0 0"),        // title then a subtotal of no one
             QStringLiteral("1 BOUBACAR Ali 0 0 0 2 SANI Omar"), // no rate when nothing is due
             QStringLiteral("SANI Omar 100 000 120 000 -20 000 120,00%"),
             QStringLiteral("Trop-perçu (non compté dans le déjà payé) : 20 000 FCFA"),
         })
        EXPECT_TRUE(t.contains(attendu)) << attendu.toStdString() << "\n in: " << t.toStdString();

    // The total sits on its grey band, the figures right-aligned on the column edges.
    const auto total = pdf.find(0, QStringLiteral("général"));
    ASSERT_EQ(total.size(), 1u);
    // At 72 dots per inch one point is one pixel, so a word's box can be used directly as image
    // coordinates.
    const QImage image = pdf.render(0, 72);
    // Subtracting (30, -2) moves 30 points left of the word and 2 points below its top, a spot
    // meant to hit the band's background and not a letter.
    const QPointF dansLaBande = total.front().box.topLeft() - QPointF(30, -2);
    EXPECT_EQ(image.pixelColor(dansLaBande.toPoint()), QColor(0xEE, 0xEE, 0xEE));
}

} // namespace
