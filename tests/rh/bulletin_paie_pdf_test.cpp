// The payslip document read back with poppler, and the amount format of printed documents.

#include "core/utils/currency_formatter.h"
#include "features/rh/presentation/pdf/bulletin_paie_pdf_generator.h"
#include "framework/async/clock.h"
#include "support/pdf_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace korvane;
using namespace korvane::test;

namespace {

// The groups are compared with U+0020 between them, so a no-break space would fail here even
// though it looks the same. The smallest qint64 is listed because its magnitude does not fit a
// positive qint64: negating the value before grouping the digits would overflow.
TEST(MontantDocument, WholeFrancsGroupedWithOrdinarySpaces) {
    const struct {
        qint64 montant;
        const char* texte;
    } cas[] = {
        {0, "0"},
        {1234567, "1 234 567"},
        {-1500, "-1 500"},
        {std::numeric_limits<qint64>::min(), "-9 223 372 036 854 775 808"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(CurrencyFormatter::formatDocument(c.montant), QString::fromUtf8(c.texte)) << c.montant;
}

// The base of a partial month is scaled back to 30 days and rounded to the nearest franc: 100000 ×
// 30 / 22 = 136363.6 gives 136364, and a negative base gives the mirrored -136364. Zero, negative
// or NaN days, and 30 or 31, return the earned base as it came.
TEST(BaseMoisComplet, RebuildsTheFullMonthOnlyForPartialMonths) {
    const struct {
        qint64 salaire;
        double jours;
        qint64 base;
    } cas[] = {
        {100000, 22, 136364},
        {75000, 15, 150000},
        {75000, 0, 75000},
        {75000, 30, 75000},
        {75000, 31, 75000},
        {-100000, 22, -136364},
        {75000, -3, 75000},
        // Past 64 bits the earned base stands unchanged.
        {100000, 1e-300, 100000},
        {std::numeric_limits<qint64>::max(), 29, std::numeric_limits<qint64>::max()},
        {75000, std::nan(""), 75000},
    };
    for (const auto& c : cas)
        EXPECT_EQ(BulletinPaiePdfGenerator::baseMoisComplet(c.salaire, c.jours), c.base)
            << c.salaire << " / " << c.jours;
}

// A readable month gives its first and last day, with the leap day counted: February 2024 ends on
// the 29th. The clock stands still at 10 February 2026 because the fallback for unreadable months
// depends on today.
TEST(PeriodePdf, FirstAndLastDayInFrench) {
    async::FixedClock horloge{QDateTime(QDate(2026, 2, 10), QTime(12, 0), Qt::UTC)};
    async::ScopedClock utilise{horloge};
    EXPECT_EQ(periodePdf(QStringLiteral("2026-03")),
              std::make_pair(QStringLiteral("01-mars-26"), QStringLiteral("31-mars-26")));
    EXPECT_EQ(periodePdf(QStringLiteral("2024-02")).second, QStringLiteral("29-févr.-24"));
    // An empty text, a thirteenth month and a word are handled alike: the period runs from today,
    // 10 February, not from the first of the month, to the last day of the current month.
    for (const char* illisible : {"", "2026-13", "mars"})
        EXPECT_EQ(periodePdf(QString::fromUtf8(illisible)),
                  std::make_pair(QStringLiteral("10-févr.-26"), QStringLiteral("28-févr.-26")))
            << illisible;
}

// Supplies a sample establishment and payslip, and turns a generated document back into lines of
// words. Tests change the sample, pass it through relire, then compare whole lines from lignes or
// search the joined text of copie.
class BulletinDoc : public ::testing::Test {
protected:
    // Thursday 5 March 2026.
    async::FixedClock horloge{QDateTime(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC)};
    async::ScopedClock utilise{horloge};

    static EtablissementPaie etablissement() {
        EtablissementPaie e;
        e.nom = QStringLiteral("Complexe scolaire Les Palmiers");
        e.adresse = QStringLiteral("Quartier Plateau");
        e.telephone = QStringLiteral("+227 90 00 00 00");
        e.numeroEmployeur = QStringLiteral("EMP-778");
        e.email = QStringLiteral("contact@palmiers.test");
        e.siteWeb = QStringLiteral("palmiers.test");
        return e;
    }

    // The amounts are set independently of one another: 100000 is what 22 days earned, so the full
    // base prints as 136 364, and the total row prints brutFcfa, 120 000, even when no lines add
    // up to it.
    static FichePaie fiche() {
        FichePaie f;
        f.numero = QStringLiteral("BP-2026-03-001");
        f.employeId = QStringLiteral("emp_1");
        f.moisPaie = QStringLiteral("2026-03");
        f.salaireBaseFcfa = 100000;
        f.joursTravailles = 22;
        f.brutFcfa = 120000;
        f.netFcfa = 98000;
        Employe e;
        e.nom = QStringLiteral("Diallo");
        e.prenoms = QStringLiteral("Awa");
        e.fonction = QStringLiteral("Comptable");
        e.rib = QStringLiteral("NE001-778");
        e.situationMatrimoniale = QStringLiteral("marie");
        e.nombreEnfants = 2;
        e.dateEmbauche = QStringLiteral("2025-03-03");
        f.employe = e;
        return f;
    }

    static PdfReader relire(const std::vector<FichePaie>& fiches,
                            const EtablissementPaie& e = etablissement()) {
        return PdfReader(BulletinPaiePdfGenerator().generer(e, fiches).toPdf());
    }

    // The words of one copy in reading order, one line per text line.
    static QStringList lignes(const PdfReader& pdf, int page, bool gauche) {
        // A word belongs to the copy in whose half its centre falls; gauche picks the half.
        const double milieu = pdf.pageSize(page).width() / 2;
        std::vector<PdfWord> mots;
        for (PdfWord& w : pdf.words(page))
            if ((w.box.center().x() < milieu) == gauche)
                mots.push_back(std::move(w));
        std::sort(mots.begin(), mots.end(), [](const PdfWord& a, const PdfWord& b) {
            if (std::abs(a.box.center().y() - b.box.center().y()) > 2)
                return a.box.center().y() < b.box.center().y();
            return a.box.left() < b.box.left();
        });
        QStringList out;
        // Starts far above the page so that the first word opens a line; out.last() further down
        // needs a list that is not empty.
        double y = -100;
        for (const PdfWord& w : mots) {
            // A word more than 2 points from the height of the line's first word starts a new
            // line, so small differences in height do not split a row.
            if (std::abs(w.box.center().y() - y) > 2) {
                out << QString();
                y = w.box.center().y();
            }
            out.last() += (out.last().isEmpty() ? QString() : QStringLiteral(" ")) + w.text;
        }
        return out;
    }
    // Joining the lines with a space lets a test find a text that wraps from one line to the next.
    static QString copie(const PdfReader& pdf, int page = 0) {
        return lignes(pdf, page, true).join(QLatin1Char(' '));
    }
};

// A line whose label matches a printed row fills that row; other labels get rows of their own.
// Both columns repeat the amount as given, without the 30-day scaling of the base. The second
// Logement line, -400, neither lowers the 12 000 nor adds a row before the total, and the zero
// "Autre indemnité" leaves no row while the later 5000 one does.
TEST_F(BulletinDoc, PayTableRowsAndAmounts) {
    FichePaie f = fiche();
    f.netFcfa = -1500;
    f.lignes = {{QStringLiteral("Autre indemnité"), 0},
                {QStringLiteral("Logement"), 12000},
                {QStringLiteral("Prime de craie"), 3000},
                {QStringLiteral("Autre indemnité"), 5000},
                {QStringLiteral("Logement"), -400}};
    const QStringList l = lignes(relire({f}), 0, true);
    EXPECT_TRUE(l.contains(QStringLiteral("Salaire de base 136 364 100 000"))) << l.join('\n').toStdString();
    EXPECT_TRUE(l.contains(QStringLiteral("Logement 12 000 12 000")));
    EXPECT_TRUE(l.contains(QStringLiteral("Ancienneté 0 0")));
    EXPECT_TRUE(l.contains(QStringLiteral("SALAIRE NET -1 500")));
    EXPECT_EQ(l.count(QStringLiteral("Autre indemnité 5 000 5 000")), 1);
    // Own rows come after the nine label rows, in line order, and before the total.
    const qsizetype heures = l.indexOf(QStringLiteral("Heures sup. 0 0"));
    const qsizetype craie = l.indexOf(QStringLiteral("Prime de craie 3 000 3 000"));
    const qsizetype autre = l.indexOf(QStringLiteral("Autre indemnité 5 000 5 000"));
    // indexOf returns -1 for a missing row, and heures + 1 would then point at the first line of
    // the page.
    ASSERT_GE(heures, 0);
    EXPECT_EQ(craie, heures + 1);
    EXPECT_EQ(autre, heures + 2);
    EXPECT_EQ(l.value(autre + 1), QStringLiteral("Salaire total 120 000"));
    EXPECT_FALSE(l.contains(QStringLiteral("Autre indemnité 0 0")));
}

TEST_F(BulletinDoc, WithoutLinesTheNineLabelRowsPrintZero) {
    const QStringList l = lignes(relire({fiche()}), 0, true);
    const qsizetype base = l.indexOf(QStringLiteral("Salaire de base 136 364 100 000"));
    ASSERT_GE(base, 0);
    const QStringList neuf{"Ancienneté", "Sursalaire",    "Responsabilité", "Rendement",  "Déplacement",
                           "Logement",   "Communication", "Congés",         "Heures sup."};
    for (qsizetype i = 0; i < neuf.size(); ++i)
        EXPECT_EQ(l.value(base + 1 + i), neuf[i] + QStringLiteral(" 0 0"));
    // The nine rows take base + 1 to base + 9, in the order of neuf, which puts the total at base
    // + 10.
    EXPECT_EQ(l.value(base + 10), QStringLiteral("Salaire total 120 000"));
}

// The days keep their fraction with a decimal comma, and the base follows from them: 75000 × 30 /
// 15.5 = 145161.3 prints 145 161. For 1e-300 the scaled base would pass 64 bits, so the earned
// base stands in both columns while the days still print as given.
TEST_F(BulletinDoc, DaysLineAndBaseOfPartialMonths) {
    const struct {
        qint64 salaire;
        double jours;
        const char* joursTexte;
        const char* ligneBase;
    } cas[] = {
        {75000, 15, "15", "Salaire de base 150 000 75 000"},
        {75000, 15.5, "15,5", "Salaire de base 145 161 75 000"},
        {75000, 30, "30", "Salaire de base 75 000 75 000"},
        {75000, 0, "0", "Salaire de base 75 000 75 000"},
        {75000, 31, "31", "Salaire de base 75 000 75 000"},
        {75000, 1e-300, "1e-300", "Salaire de base 75 000 75 000"},
    };
    for (const auto& c : cas) {
        FichePaie f = fiche();
        f.salaireBaseFcfa = c.salaire;
        f.joursTravailles = c.jours;
        const QStringList l = lignes(relire({f}), 0, true);
        EXPECT_TRUE(l.contains(QString::fromUtf8(c.ligneBase))) << c.jours << "\n"
                                                                << l.join('\n').toStdString();
        EXPECT_TRUE(
            l.contains(QStringLiteral("Jours travaillés (sur 30) : ") + QString::fromUtf8(c.joursTexte)))
            << c.jours;
    }
}

// Name, function and address are stored in mixed case and expected in capitals, the marital status
// is stored as a code and expected as words, and the date after "Vadidu le," is the fixed clock's
// day.
TEST_F(BulletinDoc, HeaderIdentityAndSignatureBox) {
    const QString t = copie(relire({fiche()}));
    for (const char* attendu : {
             "« Complexe scolaire Les Palmiers »",
             "QUARTIER PLATEAU",
             "Tél. +227 90 00 00 00",
             "E-mail : contact@palmiers.test Site web : palmiers.test",
             "N° EMPLOYEUR : EMP-778",
             "BULLETIN INDIVIDUEL DE SALAIRE",
             "Période du: 01-mars-26 au: 31-mars-26",
             "DIALLO AWA",
             "N° Cpte bancaire NE001-778",
             "Fonction: COMPTABLE",
             "Situation matrim.: Marié (e)",
             "Nombre d'enfants: 2",
             "Date d'embauche: lundi 3 mars 2025",
             "Vadidu le, jeudi 5 mars 2026",
             "DANS VOTRE INTERET CONSERVEZ CE BULLETIN DE PAIE SANS LIMITATION DE DUREE",
         })
        EXPECT_TRUE(t.contains(QString::fromUtf8(attendu))) << attendu << "\n" << t.toStdString();
}

// Without an employee the identifier takes the place of the name and the account shows a dash.
// contains on a list compares whole lines, so a bare "Nombre d'enfants:" also proves that no value
// follows it, and "Site web" alone that no e-mail label is left in front.
TEST_F(BulletinDoc, WithoutEmployeeOrMailTheLinesFallBack) {
    FichePaie f = fiche();
    f.employe.reset();
    EtablissementPaie e = etablissement();
    e.email.reset();
    const QStringList l = lignes(relire({f}, e), 0, true);
    EXPECT_TRUE(l.contains(QStringLiteral("emp_1")));
    EXPECT_TRUE(l.contains(QStringLiteral("N° Cpte bancaire -")));
    EXPECT_TRUE(l.contains(QStringLiteral("Site web : palmiers.test")));
    EXPECT_TRUE(l.contains(QStringLiteral("Nombre d'enfants:")));
    EXPECT_TRUE(l.contains(QStringLiteral("Date d'embauche:")));
}

TEST_F(BulletinDoc, TwoCopiesPerPageEachInsideItsHalf) {
    FichePaie deuxieme = fiche();
    deuxieme.numero = QStringLiteral("BP-2026-03-002");
    const PdfReader pdf = relire({fiche(), deuxieme});
    ASSERT_EQ(pdf.pageCount(), 2);
    for (int page = 0; page < 2; ++page) {
        const QSizeF taille = pdf.pageSize(page);
        EXPECT_NEAR(taille.width(), 595.28, 0.5);
        EXPECT_NEAR(taille.height(), 841.89, 0.5);
        const double milieu = taille.width() / 2;
        const auto original = pdf.find(page, QStringLiteral("ORIGINAL"));
        const auto copieMot = pdf.find(page, QStringLiteral("COPIE"));
        ASSERT_EQ(original.size(), 1u);
        ASSERT_EQ(copieMot.size(), 1u);
        EXPECT_LT(original[0].box.right(), milieu);
        EXPECT_GT(copieMot[0].box.left(), milieu);
        // Apart from the one word that names the copy, both halves must read the same line by
        // line.
        EXPECT_EQ(lignes(pdf, page, true), lignes(pdf, page, false).replaceInStrings("COPIE", "ORIGINAL"));
        // 14 points between the copies, 18 at the page edges: nothing crosses into them.
        for (const PdfWord& w : pdf.words(page)) {
            // Half a point of tolerance is taken off the margins: 14 / 2 - 0.5 = 6.5 and 18 - 0.5
            // = 17.5. With the middle at 297.64, left words must stay between 17.5 and 291.14,
            // right words between 304.14 and 577.78.
            const bool gauche = w.box.center().x() < milieu;
            EXPECT_GE(w.box.left(), gauche ? 17.5 : milieu + 6.5) << w.text.toStdString();
            EXPECT_LE(w.box.right(), gauche ? milieu - 6.5 : taille.width() - 17.5) << w.text.toStdString();
            EXPECT_LE(w.box.bottom(), taille.height() - 17.5) << w.text.toStdString();
        }
    }
}

TEST_F(BulletinDoc, DocumentProperties) {
    const PdfReader un = relire({fiche()});
    EXPECT_EQ(un.info(QStringLiteral("Title")), QStringLiteral("Bulletin BP-2026-03-001"));
    EXPECT_EQ(un.info(QStringLiteral("Author")), QStringLiteral("Complexe scolaire Les Palmiers"));
    EXPECT_EQ(un.info(QStringLiteral("Subject")), QStringLiteral("Bulletin individuel de salaire"));
    // One payslip is titled by its number; several share a title built from their month.
    EXPECT_EQ(relire({fiche(), fiche()}).info(QStringLiteral("Title")),
              QStringLiteral("Bulletins de paie 2026-03"));
}

} // namespace
