// The adjunct-teacher receipt document read back with poppler, and its laid-out boxes.

#include "features/vacataires/presentation/pdf/quittance_vacation_pdf_generator.h"
#include "support/pdf_reader.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::vacataires;
using namespace korvane::test;

namespace {

// Builds a receipt whose figures agree: each site has 30 hours at 2500, so 75000, and net equals
// gross as there are no deductions. Nothing recomputes the totals afterwards, so a test that
// changes a line or adds a deduction must also set heures, brut or net itself.
QuittanceVacation quittance(int sites = 1) {
    QuittanceVacation q;
    q.numeroQuittance = QStringLiteral("Q-1");
    q.nom = QStringLiteral("Institut Les Palmiers");
    q.sousTitre = QStringLiteral("Enseignement supérieur privé");
    q.adresse = QStringLiteral("BP 2417 Niamey");
    q.telephone = QStringLiteral("+227 90 00 00 00");
    q.siteWeb = QStringLiteral("palmiers.test");
    q.beneficiaire = QStringLiteral("Awa Diallo");
    q.discipline = QStringLiteral("Anatomie");
    q.reference = QStringLiteral("CTR-7");
    q.periode = QStringLiteral("MOIS DE MARS 2026");
    for (int i = 0; i < sites; ++i)
        q.lignes.push_back({QStringLiteral("Site %1").arg(i + 1), 30, 2500, 75000});
    q.heures = 30.0 * sites;
    q.brut = 75000 * sites;
    q.net = q.brut;
    q.mode = QStringLiteral("virement");
    q.referenceTransaction = QStringLiteral("VIR-9");
    q.datePaiement = QDateTime(QDate(2026, 3, 5), QTime(9, 0));
    return q;
}

// Every test here gets its document through this function, so setting the variable captures them
// all. The file name holds only the number of receipts and the status of the first, so a later
// test with the same two values overwrites the earlier file. An empty list is not written, because
// front() needs a first receipt.
pdf::LaidOutDocument generer(const std::vector<QuittanceVacation>& qs) {
    const pdf::LaidOutDocument doc = QuittanceVacationPdfGenerator().generer(qs);
    // KORVANE_CAPTURE=<folder> keeps the file, to be looked at as pages.
    if (const QString dossier = qEnvironmentVariable("KORVANE_CAPTURE"); !dossier.isEmpty() && !qs.empty()) {
        // The folder must already exist; if the file cannot be opened the capture is skipped and
        // the test goes on.
        QFile f(dossier + QStringLiteral("/quittance_%1_%2.pdf").arg(qs.size()).arg(qs.front().statut));
        if (f.open(QIODevice::WriteOnly))
            f.write(doc.toPdf());
    }
    return doc;
}

// Pages count from 0. Runs of spaces and line breaks become one space, which lets a test match a
// whole table as a single string, cell after cell.
QString texte(const PdfReader& pdf, int page) {
    QString t = pdf.text(page);
    return t.replace(QChar(0x00A0), QLatin1Char(' ')).simplified();
}

// Reads the layout itself rather than the PDF, so each text stays whole and can be counted
// exactly. Spaces inside a text are kept, which is why "N° Q-1  -  MOIS DE MARS 2026" has double
// spaces here and single ones when read through texte().
QStringList dessines(const pdf::LaidOutPage& page) {
    QStringList out;
    for (const pdf::TextItem& item : page.textItems())
        out << item.text.trimmed();
    return out;
}

TEST(QuittanceDoc, TableRowsFollowTheLinesAndDeductions) {
    // One site, no deductions: no total, straight to the net.
    QuittanceVacation un = quittance(1);
    un.net = 150000;
    un.brut = 150000;
    un.lignes[0].montant = 150000;
    // A line without a rate prints "-" in that column, while its amount is still shown.
    un.lignes[0].taux.reset();
    const PdfReader pdf1(generer({un}).toPdf());
    const QString t1 = texte(pdf1, 0);
    EXPECT_TRUE(t1.contains(QStringLiteral("Structure Heures exécutées Taux horaire Montant brut Site 1 30 - 150 000 "
                                           "NET PAYÉ 150 000 FCFA")))
        << t1.toStdString();
    EXPECT_FALSE(t1.contains(QStringLiteral("Total")));
    // The net is also written out in words, in capitals.
    EXPECT_TRUE(t1.contains(QStringLiteral("CENT CINQUANTE MILLE FCFA.-"))) << t1.toStdString();

    // Two sites and three deductions: the total, then each deduction with its minus.
    QuittanceVacation deux = quittance(2);
    // The second line keeps its 75000 although 7.5 × 2500 is 18750: the document prints the
    // amounts it is given and does not multiply. The total of hours is likewise set by hand, 30 +
    // 7.5 = 37.5.
    deux.lignes[1].heures = 7.5;
    deux.heures = 37.5;
    // The zero hours and empty rate leave those cells out of the row, so only the label and the
    // amount are printed. The net follows as 150000 − 3000 − 10000 = 137000.
    deux.retenues = {{QStringLiteral("ISB (2 %)"), 0, {}, 3000}, {QStringLiteral("Avances"), 0, {}, 10000}};
    deux.net = 137000;
    const QString t2 = texte(PdfReader(generer({deux}).toPdf()), 0);
    EXPECT_TRUE(t2.contains(QStringLiteral("Site 1 30 2 500 75 000 Site 2 7,5 2 500 75 000 Total 37,5 150 000 "
                                           "ISB (2 %) - 3 000 Avances - 10 000 NET PAYÉ 137 000 FCFA")))
        << t2.toStdString();
}

TEST(QuittanceDoc, TwoCopiesWithTheirHeaderInformationAndPayment) {
    const pdf::LaidOutDocument doc = generer({quittance()});
    const PdfReader pdf(doc.toPdf());
    ASSERT_EQ(pdf.pageCount(), 1);
    // A4 in points, with half a point of tolerance.
    EXPECT_NEAR(pdf.pageSize(0).width(), 595.28, 0.5);
    EXPECT_NEAR(pdf.pageSize(0).height(), 841.89, 0.5);
    const auto original = pdf.find(0, QStringLiteral("ORIGINAL"));
    const auto copie = pdf.find(0, QStringLiteral("COPIE"));
    ASSERT_EQ(original.size(), 1u);
    ASSERT_EQ(copie.size(), 1u);
    // Vertical positions grow downwards, so the original has to end above the middle of the page
    // and the copy has to start below it.
    EXPECT_LT(original[0].box.bottom(), 841.89 / 2);
    EXPECT_GT(copie[0].box.top(), 841.89 / 2);

    const QStringList items = dessines(doc.pages[0]);
    // Each text must be drawn exactly twice, once per copy. The name, subtitle and address are
    // expected in capitals though the data has them in mixed case, and the mode "virement" gains a
    // capital and its transaction reference.
    for (const char* attendu :
         {"« INSTITUT LES PALMIERS »", "ENSEIGNEMENT SUPÉRIEUR PRIVÉ", "BP 2417 NIAMEY", "Tél : +227 90 00 00 00",
          "Site web : palmiers.test", "QUITTANCE DE PAIEMENT DE VACATIONS", "N° Q-1  -  MOIS DE MARS 2026",
          "Bénéficiaire :", "Awa Diallo", "Discipline :", "Anatomie", "Contrat :", "CTR-7", "Mode de paiement :",
          "Virement  (réf. VIR-9)", "Payé le :", "05/03/2026", "Le Comptable", "Le Bénéficiaire", "(« Pour acquit »)"})
        EXPECT_EQ(items.count(QString::fromUtf8(attendu)), 2) << attendu << ": " << items.join(u'|').toStdString();
    EXPECT_FALSE(items.contains(QStringLiteral("ANNULÉE :")));
    // The receipt has no e-mail address, and a missing contact detail takes its label away with
    // it.
    EXPECT_FALSE(texte(pdf, 0).contains(QStringLiteral("E-mail")));
    // A single receipt puts its number in the title; several share a general one.
    EXPECT_EQ(pdf.info(QStringLiteral("Title")), QStringLiteral("Quittance Q-1"));
    EXPECT_EQ(pdf.info(QStringLiteral("Author")), QStringLiteral("Institut Les Palmiers"));
}

TEST(QuittanceDoc, AbsentValuesPrintADash) {
    QuittanceVacation q = quittance();
    q.discipline.reset();
    // A reference made only of blanks counts as absent, like the values that are reset.
    q.reference = QStringLiteral(" ");
    q.mode.reset();
    q.referenceTransaction.reset();
    q.datePaiement.reset();
    q.adresse.reset();
    q.telephone.reset();
    q.siteWeb.reset();
    const QString t = texte(PdfReader(generer({q}).toPdf()), 0);
    EXPECT_TRUE(t.contains(QStringLiteral("Discipline : - Contrat : -"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("Mode de paiement : - Payé le : -"))) << t.toStdString();
    // Missing contact lines leave no dash: the heading runs from the subtitle straight to the
    // title of the receipt.
    EXPECT_TRUE(t.contains(QStringLiteral("« INSTITUT LES PALMIERS » ORIGINAL ENSEIGNEMENT SUPÉRIEUR PRIVÉ QUITTANCE")))
        << t.toStdString();

    // A mode with no known label is printed as it stands, so the information is not lost behind a
    // dash.
    q.mode = QStringLiteral("troc");
    const QString brut = texte(PdfReader(generer({q}).toPdf()), 0);
    EXPECT_TRUE(brut.contains(QStringLiteral("Mode de paiement : troc Payé le"))) << brut.toStdString();
}

TEST(QuittanceDoc, CancelledReceiptCarriesTheMarkOnBothCopies) {
    QuittanceVacation q = quittance();
    q.statut = QStringLiteral("annule");
    const pdf::LaidOutDocument doc = generer({q});
    const QStringList items = dessines(doc.pages[0]);
    // The label with its colon belongs to the information block; the bare word is the mark laid
    // over each copy. With no reason given, the label is followed by a dash.
    EXPECT_EQ(items.count(QStringLiteral("ANNULÉE :")), 2);
    EXPECT_EQ(items.count(QStringLiteral("ANNULÉE")), 2);
    const QString t = texte(PdfReader(doc.toPdf()), 0);
    EXPECT_TRUE(t.contains(QStringLiteral("Payé le : 05/03/2026 ANNULÉE : -"))) << t.toStdString();

    // Finding two marks is not enough, as both could lie on the same copy; their centres must fall
    // in different halves of the page.
    std::vector<double> hauteurs;
    for (const pdf::TextItem& item : doc.pages[0].textItems())
        if (item.text == QStringLiteral("ANNULÉE"))
            hauteurs.push_back(item.rect.center().y());
    ASSERT_EQ(hauteurs.size(), 2u);
    EXPECT_LT(hauteurs[0], 841.89 / 2);
    EXPECT_GT(hauteurs[1], 841.89 / 2);

    q.motifAnnulation = QStringLiteral("Erreur de montant");
    EXPECT_TRUE(dessines(generer({q}).pages[0]).contains(QStringLiteral("Erreur de montant")));
}

TEST(QuittanceDoc, OnePagePerReceiptAndNoneForAnEmptyList) {
    QuittanceVacation deuxieme = quittance();
    deuxieme.numeroQuittance = QStringLiteral("Q-2");
    const PdfReader pdf(generer({quittance(), deuxieme}).toPdf());
    ASSERT_EQ(pdf.pageCount(), 2);
    EXPECT_TRUE(texte(pdf, 1).contains(QStringLiteral("N° Q-2 - MOIS DE MARS 2026")));
    EXPECT_EQ(pdf.info(QStringLiteral("Title")), QStringLiteral("Quittances de vacations"));
    // An empty list gives a document with no pages, so callers must not count on a first page.
    EXPECT_EQ(generer({}).pageCount(), 0);
}

TEST(QuittanceDoc, EveryTextStaysInsideItsFrameWithoutOverlap) {
    // The longest realistic input at once: three sites, a long name, site, deduction and reason,
    // and a cancelled status. All of it must still fit on one page.
    QuittanceVacation q = quittance(3);
    q.beneficiaire = QStringLiteral("Marie-Françoise Abdoulaye Ibrahim Moussa Ousmane Zeinabou Halimatou Aissata");
    q.lignes[2].libelle = QStringLiteral("Faculté de médecine et de pharmacie de Niamey");
    q.retenues = {{QStringLiteral("Retenue pour trop-perçu du mois précédent"), 0, {}, 9999999999}};
    // 3 × 75000 − 9999999999 = −9999774999, a negative net too large for 32 bits.
    q.net = -9999774999;
    q.statut = QStringLiteral("annule");
    q.motifAnnulation = QStringLiteral("Montant saisi deux fois par erreur lors de la clôture");
    const pdf::LaidOutDocument doc = generer({q});
    ASSERT_EQ(doc.pageCount(), 1);
    std::vector<pdf::TextItem> items;
    for (const pdf::TextItem& item : doc.pages[0].textItems())
        if (item.text != QStringLiteral("ANNULÉE")) // the turned mark lies over the copy on purpose
            items.push_back(item);
    for (const pdf::TextItem& item : items) {
        // Text has to stay between x = 38 and x = 557.28.
        EXPECT_GE(item.rect.left(), 28 + 10) << item.text.toStdString();
        EXPECT_LE(item.rect.right(), 595.28 - 28 - 10) << item.text.toStdString();
    }
    // Each pair is compared once. One box is shrunk by 0.2 on every side, so neighbours that
    // merely touch, give or take rounding, do not count as overlapping.
    for (size_t i = 0; i < items.size(); ++i)
        for (size_t j = i + 1; j < items.size(); ++j)
            EXPECT_FALSE(items[i].rect.adjusted(0.2, 0.2, -0.2, -0.2).intersects(items[j].rect))
                << items[i].text.toStdString() << " / " << items[j].text.toStdString();
}

} // namespace
