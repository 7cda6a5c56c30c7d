// The payroll ledger read back with poppler.

#include "features/rh/presentation/pdf/livre_paie_pdf_generator.h"
#include "framework/async/clock.h"
#include "support/pdf_reader.h"

#include <gtest/gtest.h>

#include <set>

using namespace korvane;
using namespace korvane::test;

namespace {

// Builds payroll ledgers in memory, renders them to PDF bytes and reads those bytes back, so the
// checks bear on the printed words, page sizes, metadata and word boxes rather than on the
// generator's internals. A sample ledger is adjusted by each test where needed, passed through
// relire() and then searched through texte() or by word position. The clock is fixed for the life
// of the fixture, since the print date appears on the pages.
class LivreDoc : public ::testing::Test {
protected:
    // ScopedClock is built from horloge, so horloge must stay declared first: members are built in
    // this order and destroyed in reverse. Noon UTC leaves the date at 5 March across nearly all
    // time zones.
    async::FixedClock horloge{QDateTime(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC)};
    async::ScopedClock utilise{horloge};

    static LigneLivre ligne(const QString& nom, double jours = 30) {
        LigneLivre l;
        l.nomComplet = nom;
        l.joursTravailles = jours;
        l.valeurs = {{QStringLiteral("salaireCategoriel"), 100000}, {QStringLiteral("net"), 1234567}};
        return l;
    }

    static LivrePaie livre(int lignes, const QString& groupe = QStringLiteral("declares")) {
        LivrePaie lv;
        lv.etablissement.nom = QStringLiteral("Complexe scolaire Les Palmiers");
        lv.etablissement.telephone = QStringLiteral("+227 90 00 00 00");
        lv.moisPaie = QStringLiteral("2026-03");
        lv.groupe = groupe;
        for (int i = 0; i < lignes; ++i)
            lv.lignes.push_back(ligne(QStringLiteral("Employé %1").arg(i + 1)));
        // The totals are given, not computed from the rows: 2469134 is twice 1234567 and therefore
        // agrees with the rows only when lignes is 2.
        lv.totaux = {{QStringLiteral("net"), 2469134}};
        lv.recapitulatif = {{QStringLiteral("salairesNets"), 2469134}, {QStringLiteral("total"), 3000000}};
        return lv;
    }

    static PdfReader relire(const LivrePaie& lv) {
        return PdfReader(LivrePaiePdfGenerator().generer(lv).toPdf());
    }
    static QString texte(const PdfReader& pdf, int page) {
        QString t = pdf.text(page);
        // Amounts may be grouped with no-break spaces and cells are laid out apart, so blanks of
        // all kinds are reduced to single spaces before a row is compared as one string.
        return t.replace(QChar(0x00A0), QLatin1Char(' ')).simplified();
    }
};

TEST_F(LivreDoc, LandscapePagesWithHeaderAndFooterOnEachAndTheTableHeadOnce) {
    // The row count is chosen with the page count: 110 rows must fill exactly three pages, and
    // changing it means changing the 3 used below.
    const PdfReader pdf = relire(livre(110));
    ASSERT_EQ(pdf.pageCount(), 3);
    for (int page = 0; page < 3; ++page) {
        EXPECT_NEAR(pdf.pageSize(page).width(), 841.89, 0.5);
        EXPECT_NEAR(pdf.pageSize(page).height(), 595.28, 0.5);
        const QString t = texte(pdf, page);
        for (const char* attendu :
             {"« Complexe scolaire Les Palmiers »", "Tél : +227 90 00 00 00", "LIVRE DE PAIE",
              "Période du : 01-mars-26 au : 31-mars-26", "Imprimé le 05/03/2026", "Pour contrôle",
              "LIVRE DE PAIE - période du 01-mars-26 au 31-mars-26"})
            EXPECT_TRUE(t.contains(QString::fromUtf8(attendu))) << page << ": " << attendu;
        EXPECT_TRUE(t.contains(QStringLiteral("Page %1 / 3").arg(page + 1))) << page;
        EXPECT_EQ(t.contains(QStringLiteral("Noms et prénoms")), page == 0) << page;
        EXPECT_FALSE(t.contains(QStringLiteral("LIVRE DE PAIE (2)")));
    }
    const QString fin = texte(pdf, 2);
    EXPECT_TRUE(fin.contains(QStringLiteral("Total (110 employés)")));
    EXPECT_TRUE(fin.contains(QStringLiteral("RÉCAPITULATIF CHARGES SALARIALES")));
    EXPECT_TRUE(fin.contains(QStringLiteral("La Comptabilité")));
    EXPECT_TRUE(fin.contains(QStringLiteral("La Direction")));
}

TEST_F(LivreDoc, SecondGroupTitleTotalsDaysAndAbsentValues) {
    LivrePaie lv = livre(1, QStringLiteral("non_declares"));
    lv.lignes[0].joursTravailles = 15.5;
    const PdfReader pdf = relire(lv);
    const QString t = texte(pdf, 0);
    EXPECT_TRUE(t.contains(QStringLiteral("LIVRE DE PAIE (2)")));
    // The second group is marked by "(2)" in the heading only; this line of text keeps the plain
    // title.
    EXPECT_TRUE(t.contains(QStringLiteral("LIVRE DE PAIE - période du 01-mars-26 au 31-mars-26")));
    EXPECT_TRUE(t.contains(QStringLiteral("Total (1 employé)")));
    // The row: name, days with a point, the category salary, fifteen absent values, the net.
    EXPECT_TRUE(t.contains(QStringLiteral("Employé 1 15.5 100 000 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 234 567")))
        << t.toStdString();
    // Absent totals and recap values print 0; the recap's total is the web service's own.
    EXPECT_TRUE(t.contains(QStringLiteral("Total (1 employé) 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 2 469 134")));
    // The amounts are printed as received: one row of 1 234 567 still gives 2 469 134, and the
    // recap's 3 000 000 is not the sum of the figures before it.
    EXPECT_TRUE(t.contains(QStringLiteral("2 469 134 0 0 0 0 3 000 000"))) << t.toStdString();
    EXPECT_EQ(pdf.info(QStringLiteral("Title")), QStringLiteral("Livre de paie 2026-03"));
    EXPECT_EQ(pdf.info(QStringLiteral("Subject")), QStringLiteral("Livre de paie"));
    EXPECT_EQ(pdf.info(QStringLiteral("Author")), QStringLiteral("Complexe scolaire Les Palmiers"));
    EXPECT_TRUE(texte(relire(livre(2)), 0).contains(QStringLiteral("Total (2 employés)")));
}

TEST_F(LivreDoc, CellTextStaysInsideItsColumnAndNamesKeepTwoLines) {
    LivrePaie lv = livre(2);
    lv.lignes[0].nomComplet =
        QStringLiteral("Marie-Françoise Abdoulaye Ibrahim Moussa Ousmane Zeinabou Halimatou "
                       "Aissata Hadiza Fatouma Ramatou Bintou Salamatou Finale");
    // Close to the lower limit of a 64-bit integer, this gives about the widest amount a cell can
    // receive: a sign, 19 digits and their separators.
    lv.lignes[0].valeurs.push_back({QStringLiteral("avances"), -9000000000000000000});
    const PdfReader pdf = relire(lv);
    ASSERT_EQ(pdf.pageCount(), 1);

    const double gauche = 18;
    // The columns are rebuilt from the page geometry in points: margins of 18 on both sides, 118
    // for the name, 22 for the days, and the remaining 665.89 shared by 17 amounts, about 39.17
    // each.
    const double part = (841.89 - 36 - 118 - 22) / 17;
    std::vector<double> bords{gauche, gauche + 118, gauche + 140};
    for (int i = 1; i <= 17; ++i)
        bords.push_back(gauche + 140 + i * part);

    const auto tete = pdf.find(0, QStringLiteral("Noms"));
    const auto total = pdf.find(0, QStringLiteral("Total"));
    ASSERT_EQ(tete.size(), 1u);
    ASSERT_FALSE(total.empty());
    std::set<int> lignesNom;
    for (const PdfWord& w : pdf.words(0)) {
        if (w.box.top() < tete[0].box.top() - 1 || w.box.bottom() > total.back().box.bottom() + 12)
            continue;
        // The left edge picks the column: a word starting at 140 lies between 136 and 158, so it
        // is column 1 and must end by 158. A word left of the table gives -1, which the next check
        // catches.
        const auto col = std::upper_bound(bords.begin(), bords.end(), w.box.left()) - bords.begin() - 1;
        ASSERT_GE(col, 0) << w.text.toStdString();
        ASSERT_LT(col + 1, static_cast<qsizetype>(bords.size())) << w.text.toStdString();
        EXPECT_LE(w.box.right(), bords[col + 1] + 0.3) << w.text.toStdString();
        if (w.text == QStringLiteral("Marie-Françoise") || w.text == QStringLiteral("Hadiza") ||
            w.text == QStringLiteral("Aissata") || w.text == QStringLiteral("Ousmane"))
            lignesNom.insert(qRound(w.box.top()));
    }
    // Words taken along the long name have only two distinct rounded tops, hence two lines; its
    // last word, "Finale", is cut rather than pushed to a third.
    EXPECT_EQ(lignesNom.size(), 2u);
    EXPECT_TRUE(pdf.find(0, QStringLiteral("Finale")).empty());
}

} // namespace
