// The A5 receipt, read back with poppler: its header, frames, allocation table, amount in words,
// payment-mode row, and long receipts continued over several pages.

#include "support/recu_fixtures.h"

#include "features/frais/recu/presentation/pdf/recu_paiement_pdf_generator.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// Generates receipts with RecuPaiementPdfGenerator, parses the bytes back and checks the page
// size, the metadata, the text and the position of words. Most tests go through recu() and compare
// flattened text, where a row of labels comes before the row of its values. The fixture keeps the
// school header unloaded, and one test loads its own over it. Sizes are in points at 72 to the
// inch: A5 is 148 by 210 mm, and 148 / 25.4 * 72 gives 419.53.
constexpr double kLargeurA5 = 419.53;
constexpr double kHauteurA5 = 595.28;
// Closing line of the receipt, expected on the last page and not on the earlier ones.
const QString kPied = QStringLiteral("*** Original — à conserver précieusement ***");

// Runs the asynchronous generator to its end and parses the result. It passes no line labels, so
// the rows show shortened ids.
PdfReader recu(const Paiement& paiement, const Eleve& eleve = eleveRecu()) {
    return PdfReader(run(RecuPaiementPdfGenerator::generer(caissier(), eleve, paiement)));
}

class RecuPdf : public ::testing::Test {
protected:
    // Has to exist before a receipt is generated; it makes the header the generic one.
    EnTeteCharge sansEnTete{std::nullopt};
};

TEST_F(RecuPdf, AnOfflinePaymentGivesOneA5PageWithItsProvisionalNumber) {
    const QString numero = QStringLiteral("PROV-1728291900123456");
    const PdfReader pdf = recu(paiementRecu(25000, 2, numero));

    ASSERT_EQ(pdf.pageCount(), 1);
    // The writer rounds the media box to whole points; the laid-out page has the exact A5 size.
    EXPECT_NEAR(pdf.pageSize(0).width(), kLargeurA5, 0.5);
    EXPECT_NEAR(pdf.pageSize(0).height(), kHauteurA5, 0.5);
    const auto page =
        RecuPaiementPdfGenerator::mettreEnPage(caissier(), eleveRecu(), paiementRecu(25000)).pages.at(0);
    // Read from the layout, before the writer rounds anything. The tolerance is the rounding of
    // the constants, which have two decimals.
    EXPECT_NEAR(page.format.size.width(), kLargeurA5, 0.005);
    EXPECT_NEAR(page.format.size.height(), kHauteurA5, 0.005);
    EXPECT_EQ(pdf.info(QStringLiteral("Title")), QStringLiteral("Reçu ") + numero);
    EXPECT_EQ(pdf.info(QStringLiteral("Author")), "KORVANE");
    EXPECT_EQ(pdf.info(QStringLiteral("Subject")), "Reçu de paiement — frais de scolarité");

    const QString texte = texteAplati(pdf, 0);
    // The first rows run across columns: all three labels, then the number, the date and the
    // cashier.
    for (const QString& attendu :
         {QStringLiteral("REÇU DE PAIEMENT"),
          QStringLiteral("N° DE REÇU DATE CAISSIER ") + numero +
              QStringLiteral(" 07/10/2024 à 09:05 Oumarou Idrissa"),
          QStringLiteral("REÇU DE Aïcha Mariam ISSOUFOU Matricule : MAT-2024-0042"),
          QStringLiteral("Année académique : 2024-2025"), QStringLiteral("Désignation Montant"),
          QStringLiteral("Le caissier Le payeur Oumarou Idrissa"), kPied})
        EXPECT_TRUE(texte.contains(attendu)) << attendu.toStdString() << "\n in: " << texte.toStdString();
}

TEST_F(RecuPdf, ALineIdOfEightCharactersPrintsWholeAndALongerOneIsShortened) {
    Paiement paiement = paiementRecu(30000, 0);
    // Eight and nine characters stand on either side of the limit: the second id loses its i and
    // gains an ellipsis, the first is printed unchanged.
    paiement.allocations = {{QStringLiteral("abcdefgh"), 10000}, {QStringLiteral("abcdefghi"), 20000}};
    const QString texte = texteAplati(recu(paiement), 0);
    EXPECT_TRUE(texte.contains(QStringLiteral("Frais (ID abcdefgh) 10 000 FCFA"))) << texte.toStdString();
    EXPECT_TRUE(texte.contains(QStringLiteral("Frais (ID abcdefgh…) 20 000 FCFA"))) << texte.toStdString();
    EXPECT_FALSE(texte.contains(QStringLiteral("abcdefghi")));
}

// A known label names its row; a line without one (or a blank one) keeps the short id.
TEST_F(RecuPdf, EachRowIsNamedByItsLinesLabelWhenOneIsKnown) {
    Paiement paiement = paiementRecu(30000, 0);
    // The three ids share their first eight characters, grl_cls_, so their shortened forms are the
    // same and only the amounts tell the rows apart.
    paiement.allocations = {{QStringLiteral("grl_cls_6e_a_3"), 10000},
                            {QStringLiteral("grl_cls_6e_a_9"), 15000},
                            {QStringLiteral("grl_cls_6e_a_7"), 5000}};
    // One id has a real label, grl_cls_6e_a_9 is absent from the map and grl_cls_6e_a_7 has only
    // spaces; the last two must both fall back to the id.
    const LibellesLignes libelles{{QStringLiteral("grl_cls_6e_a_3"), QStringLiteral("Scolarité — 3e tranche")},
                                  {QStringLiteral("grl_cls_6e_a_7"), QStringLiteral("  ")}};
    const QString texte = texteAplati(
        PdfReader(run(RecuPaiementPdfGenerator::generer(caissier(), eleveRecu(), paiement, libelles))), 0);
    EXPECT_TRUE(texte.contains(QStringLiteral("Scolarité — 3e tranche 10 000 FCFA"))) << texte.toStdString();
    EXPECT_TRUE(texte.contains(QStringLiteral("Frais (ID grl_cls_…) 15 000 FCFA"))) << texte.toStdString();
    EXPECT_TRUE(texte.contains(QStringLiteral("Frais (ID grl_cls_…) 5 000 FCFA"))) << texte.toStdString();
    EXPECT_EQ(texte.count(QStringLiteral("Frais (ID")), 2);
}

TEST_F(RecuPdf, TheTotalIsWrittenInWordsWithACapitalFirstLetter) {
    const struct {
        qint64 montant;
        const char* phrase;
    } cas[] = {
        {25000, "Arrêté la présente quittance à la somme de : Vingt-cinq mille francs CFA."},
        {1, "Arrêté la présente quittance à la somme de : Un franc CFA."},
    };
    for (const auto& c : cas) {
        const QString texte = texteAplati(recu(paiementRecu(c.montant)), 0);
        EXPECT_TRUE(texte.contains(QString::fromUtf8(c.phrase))) << c.montant << ": " << texte.toStdString();
    }
}

TEST_F(RecuPdf, TheTotalRowShowsThePaymentsOwnTotalNotTheSumOfTheRows) {
    Paiement paiement = paiementRecu(20000, 0);
    // The rows add up to 15 000 while the payment says 20 000. Finding 15 000 anywhere would mean
    // that the sum had been printed.
    paiement.allocations = {{QStringLiteral("ln1"), 10000}, {QStringLiteral("ln2"), 5000}};
    const QString texte = texteAplati(recu(paiement), 0);
    EXPECT_TRUE(texte.contains(QStringLiteral("TOTAL 20 000 FCFA"))) << texte.toStdString();
    EXPECT_FALSE(texte.contains(QStringLiteral("15 000")));
}

// At 3 : 1 the amount column is too narrow for seven figures in 10 pt bold; it widens instead
// of breaking the total inside its figures.
TEST_F(RecuPdf, AMillionFrancTotalPrintsOnOneLine) {
    const PdfReader pdf = recu(paiementRecu(1250000, 2));
    EXPECT_TRUE(texteAplati(pdf, 0).contains(QStringLiteral("1 250 000 FCFA")))
        << texteAplati(pdf, 0).toStdString();
    // Two allocation rows and the total give three matches. The sentence in words does not count,
    // because it says "francs CFA".
    const auto fcfa = pdf.find(0, QStringLiteral("FCFA"));
    EXPECT_EQ(fcfa.size(), 3u);
}

TEST_F(RecuPdf, WithoutALoadedHeaderTheHeaderIsTheStateLinesAndTheGenericName) {
    const QString texte = texteAplati(recu(paiementRecu(5000)), 0);
    // The title box sits on the level of the second state line.
    EXPECT_TRUE(
        texte.startsWith(QStringLiteral("RÉPUBLIQUE DU NIGER Duvoduvav oz e'Rizazerur REÇU DE PAIEMENT "
                                        "Établissement N° DE REÇU")))
        << texte.toStdString();
    // Without contacts the whole line goes, label included.
    EXPECT_FALSE(texte.contains(QStringLiteral("Tél")));
}

TEST_F(RecuPdf, ALoadedHeaderAddsItsNameSubtitleAndContacts) {
    EnTeteEtablissement enTete;
    enTete.nom = QStringLiteral("Complexe scolaire Les Palmiers");
    enTete.sousTitre = QStringLiteral("Enseignement général");
    enTete.telephone = QStringLiteral("20 73 41 52");
    // Created before recu() so that the generator finds this header instead of the fixture's empty
    // one. The subtitle is given in lower case and expected in capitals.
    EnTeteCharge charge(enTete);
    const QString texte = texteAplati(recu(paiementRecu(5000)), 0);
    EXPECT_TRUE(texte.contains(
        QStringLiteral("Complexe scolaire Les Palmiers ENSEIGNEMENT GÉNÉRAL Tél : 20 73 41 52")))
        << texte.toStdString();
}

TEST_F(RecuPdf, ThePaymentModeRowHasOneEqualFieldPerDetailGiven) {
    // A cash payment has neither reference nor sender, so their labels must be absent rather than
    // printed above an empty value.
    const PdfReader especes = recu(paiementRecu(5000));
    EXPECT_EQ(especes.find(0, QStringLiteral("MODE")).size(), 1u);
    EXPECT_TRUE(texteAplati(especes, 0).contains(QStringLiteral("MODE DE PAIEMENT Espèces")));
    EXPECT_TRUE(especes.find(0, QStringLiteral("RÉFÉRENCE")).empty());
    EXPECT_TRUE(especes.find(0, QStringLiteral("ÉMETTEUR")).empty());

    Paiement mobile = paiementRecu(5000);
    mobile.mode = ModePaiement::airtelMoney;
    mobile.referenceTransaction = QStringLiteral("AM240915.1234");
    mobile.numeroTelephoneEmetteur = QStringLiteral("+227 96 12 34 56");
    const PdfReader pdf = recu(mobile);
    EXPECT_TRUE(texteAplati(pdf, 0).contains(QStringLiteral(
        "MODE DE PAIEMENT RÉFÉRENCE TÉL. ÉMETTEUR Airtel Money AM240915.1234 +227 96 12 34 56")))
        << texteAplati(pdf, 0).toStdString();

    // Three fields, each a third of the framed row: labels start at its left, third and two thirds.
    const auto mode = pdf.find(0, QStringLiteral("MODE"));
    const auto reference = pdf.find(0, QStringLiteral("RÉFÉRENCE"));
    const auto tel = pdf.find(0, QStringLiteral("TÉL."));
    ASSERT_EQ(mode.size(), 1u);
    ASSERT_EQ(reference.size(), 1u);
    ASSERT_EQ(tel.size(), 1u);
    const double gauche = mode[0].box.left();
    // The margins are equal, so the framed width is the page less twice the left edge. With an
    // edge at 20, for example, a third would be (419.53 - 40) / 3 = 126.51, and the labels would
    // start at 20, 146.51 and 273.02.
    const double tiers = (kLargeurA5 - 2 * gauche) / 3;
    EXPECT_NEAR(reference[0].box.left() - gauche, tiers, 1.0);
    EXPECT_NEAR(tel[0].box.left() - gauche, 2 * tiers, 1.0);
}

int occurrences(const PdfReader& pdf, int page, const QString& texte) {
    return int(pdf.text(page).count(texte));
}

TEST_F(RecuPdf, AShortReceiptStaysOnOnePageWithTheClosingLineAtItsFoot) {
    const PdfReader pdf = recu(paiementRecu(45000, 3));
    ASSERT_EQ(pdf.pageCount(), 1);
    const auto original = pdf.find(0, QStringLiteral("Original"));
    ASSERT_EQ(original.size(), 1u);
    // Positions grow downwards from the top of the page, so the line must end near 595.28 - 20 =
    // 575.28, within 4 points.
    EXPECT_NEAR(original[0].box.bottom(), kHauteurA5 - 20, 4.0);
    // Well below the signatures.
    const auto payeur = pdf.find(0, QStringLiteral("payeur"));
    ASSERT_EQ(payeur.size(), 1u);
    // The gap shows that the line is held at the foot of the page instead of following the
    // content.
    EXPECT_GT(original[0].box.top() - payeur[0].box.bottom(), 100);
}

TEST_F(RecuPdf, FortyAllocationsContinueOnASecondPageWithTheHeadRowRepeated) {
    const PdfReader pdf = recu(paiementRecu(400000, 40));
    // The loop below reads both pages by index, so a wrong count has to stop the test here.
    ASSERT_EQ(pdf.pageCount(), 2);
    for (int page = 0; page < 2; ++page) {
        EXPECT_NEAR(pdf.pageSize(page).height(), kHauteurA5, 0.5);
        EXPECT_EQ(occurrences(pdf, page, QStringLiteral("Désignation")), 1) << "page " << page + 1;
    }
    // Added over both pages, the rows show that none is lost or printed twice at the break; how
    // they divide is left to the layout.
    EXPECT_EQ(occurrences(pdf, 0, QStringLiteral("Frais (ID")) +
                  occurrences(pdf, 1, QStringLiteral("Frais (ID")),
              40);
    EXPECT_EQ(occurrences(pdf, 0, kPied), 0);
    EXPECT_EQ(occurrences(pdf, 1, kPied), 1);
    const auto original = pdf.find(1, QStringLiteral("Original"));
    ASSERT_EQ(original.size(), 1u);
    // The closing line keeps the same place on a continued page as on a short receipt.
    EXPECT_NEAR(original[0].box.bottom(), kHauteurA5 - 20, 4.0);
}

TEST_F(RecuPdf, AHundredAndTwentyAllocationsTakeAsManyPagesAsTheyNeed) {
    const PdfReader pdf = recu(paiementRecu(1200000, 120));
    // Only a lower bound, as the exact number depends on row heights; the loop follows the real
    // page count.
    ASSERT_GE(pdf.pageCount(), 4);
    int lignes = 0;
    QString tout;
    for (int page = 0; page < pdf.pageCount(); ++page) {
        EXPECT_EQ(occurrences(pdf, page, QStringLiteral("Désignation")), 1) << "page " << page + 1;
        // The index starts at 0, so page + 1 equals the count on the last page only.
        EXPECT_EQ(occurrences(pdf, page, kPied), page + 1 == pdf.pageCount() ? 1 : 0) << "page " << page + 1;
        lignes += occurrences(pdf, page, QStringLiteral("Frais (ID"));
        // Joined into one text so that positions can be compared across pages; the space keeps the
        // last word of a page apart from the first of the next.
        tout += texteAplati(pdf, page) + QLatin1Char(' ');
    }
    EXPECT_EQ(lignes, 120);
    // The rows follow each other in the payment's order, the total after the last one.
    const qsizetype l1 = tout.indexOf(QStringLiteral("Frais (ID ln001)"));
    const qsizetype l60 = tout.indexOf(QStringLiteral("Frais (ID ln060)"));
    const qsizetype l120 = tout.indexOf(QStringLiteral("Frais (ID ln120)"));
    // indexOf gives the first match, so a total or subtotal printed before the last row would also
    // fail the order check.
    const qsizetype total = tout.indexOf(QStringLiteral("TOTAL"));
    EXPECT_TRUE(tout.contains(QStringLiteral("1 200 000 FCFA")));
    // A missing row gives -1. Testing l1 against 0 is enough, since the rising chain then forces
    // the others to be found too.
    EXPECT_TRUE(l1 >= 0 && l1 < l60 && l60 < l120 && l120 < total)
        << l1 << " " << l60 << " " << l120 << " " << total;
}

TEST_F(RecuPdf, ThePrintedLayoutIsTheSharedFile) {
    const Paiement paiement = paiementRecu(25000, 3);
    // The print path lays the document out and turns it into a file itself, while the share path
    // gets its bytes from generer. Page count, first-page text and title must agree between the
    // two.
    const pdf::LaidOutDocument document =
        RecuPaiementPdfGenerator::mettreEnPage(caissier(), eleveRecu(), paiement);
    const PdfReader imprime(document.toPdf());
    const PdfReader partage = recu(paiement);
    ASSERT_EQ(imprime.pageCount(), partage.pageCount());
    EXPECT_EQ(imprime.text(0), partage.text(0));
    EXPECT_EQ(imprime.info(QStringLiteral("Title")), partage.info(QStringLiteral("Title")));
}

} // namespace
