/*
 * Checks how payroll statements and their receipts are derived from plain line data, with no
 * database or window involved. The first tests fill an EtatVacation with hand-made lines, then
 * compare its filtered lists, totals and column sums. The receipt tests start from a fixture
 * holding one consistent paid line, alter a few fields, and convert statement and line through
 * QuittanceVacation::depuisLigne. Expected values are written out as literals, apart from the
 * fallback month, which is computed from today's date.
 */
#include "features/vacataires/domain/entities/quittance_vacation.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>
#include <QTimeZone>

using namespace korvane;
using namespace korvane::vacataires;

namespace {

// Hours and gross go into the first of the three columns, so column sums can be compared with the
// line totals. The isb amount is an integer division by 50, that is 2 %: 10000 gives 200. The net
// is passed in rather than derived, which lets a test build a negative net or a paid line with a
// net of 0.
LigneEtatVacation ligne(qint64 brut, qint64 autres, qint64 net, bool saisie, bool payee, double heures = 0) {
    LigneEtatVacation l;
    l.brut = brut;
    l.cumulAutresRetenues = autres;
    l.net = net;
    l.saisie = saisie;
    l.cumulHeures = heures;
    l.heures = {heures, 0, 0};
    l.montants = {brut, 0, 0};
    l.isb = brut / 50;
    // An engaged optional is what marks the line as paid; its fields keep their defaults.
    if (payee)
        l.paiement = PaiementVacation{};
    return l;
}

std::vector<QString> ids(const std::vector<LigneEtatVacation>& lignes) {
    std::vector<QString> out;
    for (const auto& l : lignes)
        out.push_back(l.contratId);
    return out;
}

} // namespace

TEST(VacatairesEtat, DerivedLinesAndTotalsFollowPrintedLines) {
    EtatVacation etat;
    auto vide = ligne(0, 0, 0, true, true);         // nothing to print, yet entered and paid
    vide.contratId = "vide";
    auto avance = ligne(0, 5000, -5000, true, false); // printed for its deduction, never to pay
    avance.contratId = "avance";
    auto aPayer = ligne(10000, 0, 9800, true, false, 4);
    aPayer.contratId = "aPayer";
    auto payee = ligne(7500, 1000, 0, false, true, 2.5); // paid with a net of 0
    payee.contratId = "payee";
    auto zeroNet = ligne(0, 0, 0, false, false);
    zeroNet.contratId = "zeroNet";
    etat.lignes = {vide, avance, aPayer, payee, zeroNet};

    // "vide" is entered and paid but has no amounts, so it is not printed, yet it still counts as
    // paid below. The list to pay keeps "aPayer" alone: "avance" has a negative net and "payee"
    // already has a payment.
    EXPECT_EQ(ids(etat.lignesImprimees()), (std::vector<QString>{"avance", "aPayer", "payee"}));
    EXPECT_EQ(ids(etat.lignesAPayer()), (std::vector<QString>{"aPayer"}));
    EXPECT_EQ(ids(etat.lignesPayees()), (std::vector<QString>{"vide", "payee"}));
    // Entered lines are "vide", "avance" and "aPayer"; printing plays no part in this count.
    EXPECT_EQ(etat.nbSaisies(), 3);
    EXPECT_DOUBLE_EQ(etat.totalHeures(), 6.5);
    EXPECT_EQ(etat.total([](const LigneEtatVacation& l) { return l.brut; }), 17500);
    // The negative net is added as it stands: -5000 + 9800 + 0 = 4800.
    EXPECT_EQ(etat.total([](const LigneEtatVacation& l) { return l.net; }), 4800);
    EXPECT_EQ(etat.total([](const LigneEtatVacation& l) { return l.cumulAutresRetenues; }), 6000);
    EXPECT_EQ(etat.montantColonne(0), 17500);
    EXPECT_EQ(etat.montantColonne(1), 0);
    EXPECT_DOUBLE_EQ(etat.heuresColonne(0), 6.5);
}

TEST(VacatairesEtat, EmptyStatementSumsToZeroAndKeepsItsHeader) {
    EtatVacation etat;
    etat.nom = "Complexe scolaire Les Palmiers";
    etat.sousTitre = "Enseignement général";
    // Three hours with no amount do not make a printed line, so these hours must stay out of the
    // total.
    etat.lignes = {ligne(0, 0, 0, false, false, 3)};
    EXPECT_EQ(etat.totalHeures(), 0.0);
    EXPECT_EQ(etat.total([](const LigneEtatVacation& l) { return l.brut; }), 0);
    const auto enTete = etat.enTete();
    EXPECT_EQ(enTete.nom, "Complexe scolaire Les Palmiers");
    EXPECT_EQ(enTete.sousTitre, std::optional<QString>("Enseignement général"));
    EXPECT_FALSE(enTete.code.has_value());
}

TEST(VacatairesEtat, TotalsAreExactOnLargeAmounts) {
    EtatVacation etat;
    // Two amounts whose sum a double would round.
    etat.lignes = {ligne(4503599627370497, 0, 1, false, false), ligne(4503599627370497, 0, 1, false, false)};
    EXPECT_EQ(etat.total([](const LigneEtatVacation& l) { return l.brut; }), 9007199254740994);
    EXPECT_EQ(etat.montantColonne(0), 9007199254740994);
}

TEST(VacatairesRecords, SmallDerivedValues) {
    // Hours use a decimal comma and carry no padding zeros, while 12.125 keeps its three decimals.
    const struct {
        double heures;
        const char* texte;
    } cas[] = {{2, "2 h"}, {1.5, "1,5 h"}, {0.25, "0,25 h"}, {0, "0 h"}, {12.125, "12,125 h"}};
    for (const auto& c : cas)
        EXPECT_EQ(formatHeures(c.heures), QString::fromUtf8(c.texte)) << c.heures;

    // An empty first name must not leave a leading space before the surname.
    EXPECT_EQ((EnseignantLeger{"u1", "Kountché", ""}).nomComplet(), "Kountché");
    EXPECT_EQ((EnseignantLeger{"u1", "Kountché", "Amina"}).nomComplet(), "Amina Kountché");

    SeanceVacation s;
    EXPECT_FALSE(s.estPayee());
    s.statut = "annulee";
    EXPECT_FALSE(s.estPayee());
    s.statut = "payee";
    EXPECT_TRUE(s.estPayee());
}

namespace {

// The default figures agree with each other: 4 hours at 2500 make 10000, and 9800 is that less 2
// %. Tests change the public members first and then call build(), which converts their current
// state anew, so a receipt built earlier does not follow later changes.
struct QuittanceFixture {
    EtatVacation etat;
    LigneEtatVacation l;

    QuittanceFixture() {
        etat.nom = "Complexe scolaire Les Palmiers";
        etat.telephone = "+227 20 00 00 00";
        etat.moisPaie = "2026-03";
        etat.colonnes = {"LES PALMIERS", "ANNEXE PLATEAU", "AUTRES"};
        l.nomComplet = "Amina Kountché";
        l.reference = "CTR-2025-001";
        l.cumulHeures = 4;
        l.brut = 10000;
        l.net = 9800;
        l.heures = {4, 0, 0};
        l.taux = {2500, 2500, 2500};
        l.montants = {10000, 0, 0};
        // The optional must be engaged before the receipt number can be written through it.
        l.paiement = PaiementVacation{};
        l.paiement->numeroQuittance = "Q-202603-1";
    }

    QuittanceVacation build() const { return QuittanceVacation::depuisLigne(etat, l); }
};

} // namespace

// A column gives a line when it has an amount, even without hours, and an all-zero column gives
// none. The rate appears when it explains the amount: 1.5 × 2500 = 3750 shows 2500, but 11000 for
// 4 hours would need 2750, so the rate is left out.
TEST(VacatairesQuittance, SiteLinesShowTheRateOnlyWhileAmountIsHoursTimesRate) {
    const struct {
        TroisReels heures;
        TroisEntiers montants;
        std::vector<LigneQuittance> attendu;
    } cas[] = {
        {{4, 0, 0}, {10000, 0, 0}, {{"LES PALMIERS", 4, 2500, 10000}}},
        {{4, 0, 0}, {11000, 0, 0}, {{"LES PALMIERS", 4, std::nullopt, 11000}}},
        {{0, 0, 0}, {0, 3000, 0}, {{"ANNEXE PLATEAU", 0, std::nullopt, 3000}}},
        {{0, 0, 0}, {0, 0, 0}, {}},
        {{0, 0, 1.5}, {0, 0, 3750}, {{"AUTRES", 1.5, 2500, 3750}}},
        // The quotient is far beyond 64 bits: no rate, and no undefined conversion.
        {{0.000001, 0, 0}, {10000, 0, 0}, {{"LES PALMIERS", 0.000001, std::nullopt, 10000}}},
    };
    for (const auto& c : cas) {
        QuittanceFixture f;
        f.l.heures = c.heures;
        f.l.montants = c.montants;
        EXPECT_EQ(f.build().lignes, c.attendu) << c.montants[0] << " " << c.montants[1];
    }
    QuittanceFixture f;
    f.l.heures = {0.000001, 0, 0};
    f.l.montants = {10000, 0, 0};
    f.l.taux = {std::numeric_limits<qint64>::min(), 0, 0};
    EXPECT_FALSE(f.build().lignes.at(0).taux.has_value());
}

// Deductions come out as ISB, then advances, then the other one, and zero amounts are skipped. The
// amount decides, not the percentage: a rate of 2 with an isb of 0 yields no ISB line. A missing
// label and a null string both fall back to "Autre retenue".
TEST(VacatairesQuittance, DeductionLinesInOrder) {
    const struct {
        double tauxIsb;
        qint64 isb, avances, autres;
        std::optional<QString> libelle;
        std::vector<LigneQuittance> attendu;
    } cas[] = {
        {2, 200, 0, 0, std::nullopt, {{"ISB (2 %)", 0, std::nullopt, 200}}},
        {2.5, 250, 1000, 0, std::nullopt, {{"ISB (2,5 %)", 0, std::nullopt, 250}, {"Avances", 0, std::nullopt, 1000}}},
        {2, 0, 0, 500, std::nullopt, {{"Autre retenue", 0, std::nullopt, 500}}},
        {2, 0, 0, 500, QString(), {{"Autre retenue", 0, std::nullopt, 500}}},
        {2, 0, 0, 500, QString("Prêt"), {{"Prêt", 0, std::nullopt, 500}}},
    };
    for (const auto& c : cas) {
        QuittanceFixture f;
        f.l.tauxIsbPourcent = c.tauxIsb;
        f.l.isb = c.isb;
        f.l.avances = c.avances;
        f.l.autresRetenues = c.autres;
        f.l.autresRetenuesLibelle = c.libelle;
        EXPECT_EQ(f.build().retenues, c.attendu) << c.isb;
    }
}

TEST(VacatairesQuittance, HeaderLineAndPaymentFields) {
    QuittanceFixture f;
    f.l.paiement->mode = "especes";
    f.l.paiement->datePaiement = "2026-04-02T09:15:00Z";
    const auto q = f.build();
    EXPECT_EQ(q.periode, "MOIS DE MARS 2026");
    EXPECT_EQ(q.numeroQuittance, "Q-202603-1");
    // The test never sets this status; it comes from the default of PaiementVacation.
    EXPECT_EQ(q.statut, "paye");
    EXPECT_FALSE(q.estAnnulee());
    EXPECT_EQ(q.beneficiaire, "Amina Kountché");
    EXPECT_EQ(q.reference, std::optional<QString>("CTR-2025-001"));
    EXPECT_EQ(q.brut, 10000);
    EXPECT_EQ(q.net, 9800);
    EXPECT_EQ(q.mode, std::optional<QString>("especes"));
    ASSERT_TRUE(q.datePaiement.has_value());
    // Comparing in UTC keeps the check independent of the machine's time zone, while the next
    // check requires the stored value to be in local time.
    EXPECT_EQ(q.datePaiement->toUTC(), QDateTime(QDate(2026, 4, 2), QTime(9, 15), Qt::UTC));
    EXPECT_EQ(q.datePaiement->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(q.enTete().nom, "Complexe scolaire Les Palmiers");
    EXPECT_EQ(q.enTete().telephone, std::optional<QString>("+227 20 00 00 00"));
    EXPECT_FALSE(q.motifAnnulation.has_value());

    f.l.paiement->statut = "annule";
    // Text that is not a date leaves the field empty, and the receipt is still built.
    f.l.paiement->datePaiement = "hier";
    EXPECT_TRUE(f.build().estAnnulee());
    EXPECT_FALSE(f.build().datePaiement.has_value());
}

// The rejected forms are an empty text, a one-digit month, a month beyond 12 and a month in words.
// The expected text is built with an explicit French locale, so the system language does not
// matter.
TEST(VacatairesQuittance, UnreadableMonthGivesTheCurrentOne) {
    const QString courant = QStringLiteral("MOIS DE ")
        + QLocale(QLocale::French, QLocale::France).toString(QDate::currentDate(), QStringLiteral("MMMM yyyy")).toUpper();
    for (const char* mois : {"", "2026-3", "2026-13", "mars 2026"}) {
        QuittanceFixture f;
        f.etat.moisPaie = mois;
        EXPECT_EQ(f.build().periode, courant) << mois;
    }
    // Upper-casing must also reach the accented letter, É in DÉCEMBRE.
    EXPECT_EQ(periodeDuMois("2025-12"), "MOIS DE DÉCEMBRE 2025");
}
