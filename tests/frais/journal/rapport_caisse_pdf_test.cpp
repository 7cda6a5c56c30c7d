// The A4 cash report, read back with poppler: its frame and cards, the modes table, the payments
// table with cancelled rows, what counts as takings, and a long report over several pages.

#include "features/frais/journal/presentation/pdf/rapport_caisse_pdf_generator.h"
#include "framework/async/clock.h"
#include "support/async_test.h"
#include "support/paiements_du_jour.h"
#include "support/pixels.h"
#include "support/recu_fixtures.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// Generates cash reports from small lists of payments and reads the finished PDF back. The tests
// go through rapport(), which fixes the cashier and the period, while the fixture's clock fixes
// the time of issue. Wording, order and amounts are checked on the flattened text of a page, where
// neighbouring cells follow one another. What text cannot show, the red rows and the lines through
// cancelled amounts, is measured on rendered pixels.
const QDateTime kDebut(QDate(2025, 3, 1), QTime(0, 0), Qt::LocalTime);
// The last second of the day, so that payments made on the 15th fall within the period.
const QDateTime kFin(QDate(2025, 3, 15), QTime(23, 59, 59), Qt::LocalTime);
const QString kPeriode = QStringLiteral("Du 01/03/2025 au 15/03/2025");

// The report is expected to print an email line, so the cashier is given an address here.
User caissierAvecEmail() {
    User user = caissier();
    user.email = QStringLiteral("caisse@ecole.ne");
    return user;
}

class RapportCaissePdf : public ::testing::Test {
protected:
    // Without names, the rows show the student's id, which several expected texts below rely on.
    PdfReader rapport(const std::vector<Paiement>& paiements,
                      const RapportCaissePdfGenerator::Noms& noms = {}) {
        return PdfReader(
            run(RapportCaissePdfGenerator::generer(caissierAvecEmail(), noms, paiements, kDebut, kFin)));
    }

    async::FixedClock horloge{QDateTime(QDate(2025, 3, 15), QTime(17, 30), Qt::LocalTime)};
    // Takes horloge, so it must be declared after it: members are built in declaration order and
    // destroyed in reverse. The expected "Émis le : 15/03/2025 17:30" depends on this clock.
    async::ScopedClock useClock{horloge};
    EnTeteCharge sansEnTete{std::nullopt};
};

// The text between `debut` and `fin` (exclusive), or everything after `debut` without an end.
QString entre(const QString& texte, const QString& debut, const QString& fin = {}) {
    const qsizetype a = texte.indexOf(debut);
    if (a < 0)
        return {};
    const qsizetype b = fin.isEmpty() ? texte.size() : texte.indexOf(fin, a);
    // A length of -1 takes the rest of the text when `fin` is not found. For "A x B" between "A"
    // and "B", a = 0 and b = 4, so 4 - 0 - 1 = 3 characters are taken and trimmed to "x". A
    // missing `debut` returned an empty string earlier.
    return texte.mid(a + debut.size(), b < 0 ? -1 : b - a - debut.size()).trimmed();
}

void attendTout(const QString& texte, std::initializer_list<QString> attendus) {
    // Goes on after a miss, so one run reports all the absent texts, each with the page's text
    // beside it.
    for (const QString& attendu : attendus)
        EXPECT_TRUE(texte.contains(attendu)) << attendu.toStdString() << "\n in: " << texte.toStdString();
}

// The longest run of dark pixels on one row, in the band of `mot`'s line, from `gauche` points to the
// page's right margin.
int plusLongTrait(const PdfReader& pdf, int page, const PdfWord& mot, double gauche) {
    constexpr double dpi = 144;
    // PDF positions are in points, 72 to the inch, so 144 dpi gives 2 pixels per point. The result
    // is in pixels: 50 stands for 25 points.
    constexpr double echelle = dpi / 72;
    const QImage image = pdf.render(page, dpi);
    int meilleur = 0;
    for (int y = int(mot.box.top() * echelle); y <= int(mot.box.bottom() * echelle); ++y) {
        int suite = 0;
        for (int x = int(gauche * echelle); x < int((595 - 32) * echelle); ++x) {
            // A light pixel resets the run. Letters are broken up by the gaps between them and
            // give short runs, while a drawn line gives one long run.
            suite = qGray(image.pixel(x, y)) < 110 ? suite + 1 : 0;
            meilleur = std::max(meilleur, suite);
        }
    }
    return meilleur;
}

TEST_F(RapportCaissePdf, AnEmptyPeriodGivesZeroFiguresAndTheEmptyFrame) {
    const PdfReader pdf = rapport({});
    ASSERT_EQ(pdf.pageCount(), 1);
    // A4 is 210 x 297 mm, which is 595.28 x 841.89 points; half a point is left for rounding.
    EXPECT_NEAR(pdf.pageSize(0).width(), 595.28, 0.5);
    EXPECT_NEAR(pdf.pageSize(0).height(), 841.89, 0.5);
    EXPECT_EQ(pdf.info(QStringLiteral("Title")), "Rapport de caisse");
    EXPECT_EQ(pdf.info(QStringLiteral("Author")), "KORVANE");
    EXPECT_EQ(pdf.info(QStringLiteral("Subject")), "Rapport de caisse — frais de scolarité");

    const QString texte = texteAplati(pdf, 0);
    attendTout(texte,
               {QStringLiteral("RAPPORT DE CAISSE"), kPeriode, QStringLiteral("Établissement"),
                QStringLiteral("Caissier : Oumarou Idrissa"), QStringLiteral("Email : caisse@ecole.ne"),
                QStringLiteral("Émis le : 15/03/2025 17:30"), QStringLiteral("Paiements valides : 0"),
                QStringLiteral("Total enregistrés : 0"),
                QStringLiteral("ESPÈCES MOBILE MONEY BANQUE / CHÈQUE"),
                QStringLiteral("Détail des paiements (0) Aucun paiement sur cette période."),
                QStringLiteral("TOTAL ENCAISSÉ 0 FCFA"), QStringLiteral("Caissier Responsable / Comptable"),
                QStringLiteral("Page 1 / 1")});
    // Three cards and the total. The plain search works because this report has no other amount;
    // "7 000 FCFA" would match it too.
    EXPECT_EQ(texte.count(QStringLiteral("0 FCFA")), 4) << texte.toStdString();
    EXPECT_FALSE(texte.contains(QStringLiteral("Détail par mode")));
    EXPECT_FALSE(texte.contains(QStringLiteral("Annulés")));
    EXPECT_FALSE(texte.contains(QStringLiteral("N° Reçu")));
}

// Cancelled payments stay listed and counted in the number recorded, but bring nothing to the
// takings, so the table by mode disappears as it does for an empty period.
TEST_F(RapportCaissePdf, OnlyCancelledPaymentsGiveStruckRedRowsAndZeroTotals) {
    const PdfReader pdf = rapport({
        paiementDuJour(QStringLiteral("p1"), 7000, ModePaiement::especes, StatutPaiement::annule),
        paiementDuJour(QStringLiteral("p2"), 12000, ModePaiement::airtelMoney, StatutPaiement::annule,
                       QStringLiteral("eleve_1"), 10),
    });
    const QString texte = texteAplati(pdf, 0);
    attendTout(texte,
               {QStringLiteral("Paiements valides : 0"), QStringLiteral("Total enregistrés : 2"),
                QStringLiteral("Annulés : 2"), QStringLiteral("Détail des paiements (2)"),
                QStringLiteral("Espèces (annulé) 7 000 FCFA"), QStringLiteral("TOTAL ENCAISSÉ 0 FCFA")});
    // "Airtel Money (annulé)" takes two lines of its cell.
    EXPECT_EQ(texte.count(QStringLiteral("(annulé)")), 2);
    EXPECT_FALSE(texte.contains(QStringLiteral("Détail par mode")));
    // The three cards and the band.
    EXPECT_EQ(texte.count(QStringLiteral(" 0 FCFA")), 4) << texte.toStdString();

    // At 72 dpi one pixel is one point square. The threshold asks for at least 400 pixels of the
    // pale red background for each of the two rows.
    EXPECT_GT(pixelsNear(pdf.render(0, 72), QColor(0xFF, 0xE5, 0xE5), 2), 2 * 400);
    // A line runs through each amount, none through the date on the same row.
    for (const QString& numero : {QStringLiteral("REC-p1"), QStringLiteral("REC-p2")}) {
        // The receipt number appears once, and its box gives the height at which to look for the
        // line on that row.
        const auto mot = pdf.find(0, numero);
        ASSERT_EQ(mot.size(), 1u);
        EXPECT_GT(plusLongTrait(pdf, 0, mot[0], 470), 50) << numero.toStdString();
        // From 120 points a line across the full row would measure (563 - 120) x 2 = 886 pixels.
        // The limit is not zero because the scan also crosses the amount with its own line.
        EXPECT_LT(plusLongTrait(pdf, 0, mot[0], 120), 200) << numero.toStdString();
    }
}

// The four payments are listed, but the takings are 10 000 + 5 000 = 15 000. The refund is left
// out of the sums without being counted as cancelled.
TEST_F(RapportCaissePdf, OnlyRecordedAndValidatedPaymentsAreTakings) {
    const PdfReader pdf = rapport({
        paiementDuJour(QStringLiteral("p1"), 10000, ModePaiement::especes, StatutPaiement::valide),
        paiementDuJour(QStringLiteral("p2"), 7000, ModePaiement::especes, StatutPaiement::annule,
                       QStringLiteral("eleve_1"), 10),
        paiementDuJour(QStringLiteral("p3"), 3000, ModePaiement::especes, StatutPaiement::rembourse,
                       QStringLiteral("eleve_1"), 11),
        paiementDuJour(QStringLiteral("p4"), 5000, ModePaiement::airtelMoney, StatutPaiement::enregistre,
                       QStringLiteral("eleve_1"), 12),
    });
    const QString texte = texteAplati(pdf, 0);
    attendTout(texte, {QStringLiteral("Paiements valides : 2"), QStringLiteral("Total enregistrés : 4"),
                       QStringLiteral("Annulés : 1"),
                       QStringLiteral("ESPÈCES MOBILE MONEY BANQUE / CHÈQUE 10 000 FCFA 5 000 FCFA 0 FCFA"),
                       QStringLiteral("TOTAL ENCAISSÉ 15 000 FCFA"),
                       // The refund keeps its row, as it is.
                       QStringLiteral("REC-p3 01/03/2025 11:00 eleve_1 Espèces 3 000 FCFA")});
    // Comparing the whole table shows that the cancelled 7 000 and the refunded 3 000 were not
    // added to the cash line.
    EXPECT_EQ(entre(texte, QStringLiteral("Mode Nombre Montant"), QStringLiteral("Détail des paiements")),
              QStringLiteral("Espèces — 10 000 FCFA Airtel Money — 5 000 FCFA TOTAL 15 000 FCFA"));
}

// The two cheques add up to 2 000 + 3 000 = 5 000, level with Airtel Money. The tie goes to the
// mode whose first payment is earlier by date, not by position in the list, so the cheque of 8:00
// comes first.
TEST_F(RapportCaissePdf, ModesGoByTotalAndEqualTotalsKeepTheirFirstOccurrence) {
    // Given out of date order: first occurrences by date are Chèque (8:00), Airtel Money (9:00).
    const PdfReader pdf = rapport({
        paiementDuJour(QStringLiteral("p1"), 5000, ModePaiement::airtelMoney, StatutPaiement::valide,
                       QStringLiteral("eleve_1"), 9),
        paiementDuJour(QStringLiteral("p2"), 10000, ModePaiement::especes, StatutPaiement::valide,
                       QStringLiteral("eleve_1"), 10),
        paiementDuJour(QStringLiteral("p3"), 2000, ModePaiement::cheque, StatutPaiement::valide,
                       QStringLiteral("eleve_1"), 8),
        paiementDuJour(QStringLiteral("p4"), 3000, ModePaiement::cheque, StatutPaiement::enregistre,
                       QStringLiteral("eleve_1"), 11),
        paiementDuJour(QStringLiteral("p5"), 1000, ModePaiement::virement, StatutPaiement::valide,
                       QStringLiteral("eleve_1"), 12),
    });
    const QString texte = texteAplati(pdf, 0);
    EXPECT_EQ(entre(texte, QStringLiteral("Mode Nombre Montant"), QStringLiteral("Détail des paiements")),
              QStringLiteral("Espèces — 10 000 FCFA Chèque — 5 000 FCFA Airtel Money — 5 000 FCFA "
                             "Virement — 1 000 FCFA TOTAL 21 000 FCFA"));
    // The third card joins cheques and transfers: 5 000 + 1 000 = 6 000.
    attendTout(texte, {QStringLiteral("10 000 FCFA 5 000 FCFA 6 000 FCFA"),
                       QStringLiteral("TOTAL ENCAISSÉ 21 000 FCFA")});
}

// The payment of 8:30 is given second and must be printed first. Only "eleve_1" has a name in the
// map, so the other row falls back to the student's id.
TEST_F(RapportCaissePdf, PaymentsFollowTheirDatesWithTheNamesGivenOrTheStudentId) {
    const PdfReader pdf = rapport(
        {
            paiementDuJour(QStringLiteral("p1"), 5000, ModePaiement::especes, StatutPaiement::valide,
                           QStringLiteral("eleve_inconnu"), 14, 5),
            paiementDuJour(QStringLiteral("p2"), 25000, ModePaiement::amanata, StatutPaiement::enregistre,
                           QStringLiteral("eleve_1"), 8, 30),
        },
        {{QStringLiteral("eleve_1"), QStringLiteral("Aïcha Mariam ISSOUFOU")}});
    const QString texte = texteAplati(pdf, 0);
    EXPECT_EQ(
        entre(texte, QStringLiteral("N° Reçu Date Élève Mode Montant"), QStringLiteral("TOTAL ENCAISSÉ")),
        QStringLiteral("REC-p2 01/03/2025 08:30 Aïcha Mariam ISSOUFOU Amanata 25 000 FCFA "
                       "REC-p1 01/03/2025 14:05 eleve_inconnu Espèces 5 000 FCFA"));
}

TEST_F(RapportCaissePdf, ThreeHundredPaymentsRepeatHeaderAndFooterOnEveryPage) {
    std::vector<Paiement> paiements;
    // One payment a minute from 8:00 to 12:59, since i = 299 gives 8 + 4 hours and 59 minutes. The
    // rising times keep the rows in the order of their numbers, which puts n299 last.
    for (int i = 0; i < 300; ++i)
        paiements.push_back(paiementDuJour(QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0')), 1000,
                                           ModePaiement::especes, StatutPaiement::valide,
                                           QStringLiteral("eleve_1"), 8 + i / 60, i % 60));
    const PdfReader pdf = rapport(paiements);
    // A lower bound is enough, because the checks below use the actual number of pages.
    ASSERT_GE(pdf.pageCount(), 5);
    int lignes = 0;
    for (int page = 0; page < pdf.pageCount(); ++page) {
        const QString texte = texteAplati(pdf, page);
        EXPECT_EQ(texte.count(QStringLiteral("RAPPORT DE CAISSE")), 1) << page;
        EXPECT_EQ(texte.count(kPeriode), 1) << page;
        EXPECT_EQ(texte.count(QStringLiteral("N° Reçu")), 1) << page;
        EXPECT_TRUE(texte.contains(QStringLiteral("Page %1 / %2").arg(page + 1).arg(pdf.pageCount())))
            << page;
        lignes += int(texte.count(QStringLiteral("REC-n")));
    }
    // Rows are added up over the pages, so one lost or printed twice at a page break would change
    // the sum.
    EXPECT_EQ(lignes, 300);
    // The total belongs after the last row, on the final page: 300 x 1 000 = 300 000.
    const QString derniere = texteAplati(pdf, pdf.pageCount() - 1);
    attendTout(derniere, {QStringLiteral("REC-n299"), QStringLiteral("TOTAL ENCAISSÉ 300 000 FCFA")});
    attendTout(texteAplati(pdf, 0), {QStringLiteral("Détail des paiements (300)")});
}

} // namespace
