// A student's financial file: aid shares per line, the file's figures and status, late lines and
// the next instalment, all at an injected instant.
#include "frais_fixtures.h"

#include "features/frais/domain/entities/ventilation_automatique.h"
#include "framework/async/clock.h"

#include <gtest/gtest.h>

#include <limits>

using namespace korvane;
using namespace korvane::test;

namespace {

// partsBourses and partsRemises follow the order of lignes and must hold one entry per line,
// because the loop reads them by line position without checking their size.
struct PartsCase {
    const char* nom;
    std::vector<LineInput> lignes;
    std::vector<BourseElement> bourses;
    std::vector<RemiseElement> remises;
    qint64 totalBourses;
    qint64 totalRemises;
    std::vector<qint64> partsBourses;
    std::vector<qint64> partsRemises;
};

// Totals are checked apart from the shares because they can differ: a fixed 3000 on a file with
// optional lines only, or 1000 on no line at all, stays in the total while no line receives any of
// it.
TEST(DossierFinancier, AidAmountsAndSharesPerLine) {
    // The row "moitié arrondie" rounds twice: 50 % of 1 + 2 is 1.5, taken as 2, then the
    // proportional shares 0.67 and 1.33 give 0 and 1, and the unit left goes to the larger
    // remainder. With both kinds of aid, 10000 plus 10 % of 100000 makes 20000, split into 12000
    // and 8000.
    const std::vector<PartsCase> cases{
        {"25 % sans limite",
         {{"a", 100000}, {"b", 50000}},
         {{.pourcentage = 25.0}},
         {},
         37500,
         0,
         {25000, 12500},
         {0, 0}},
        // Shares add up to the aid: the franc left goes to the earliest of equal remainders.
        {"10 000 fixe sur trois lignes",
         {{"a", 10000}, {"b", 10000}, {"c", 10000}},
         {{.montant = 10000}},
         {},
         10000,
         0,
         {3334, 3333, 3333},
         {0, 0, 0}},
        // An aid without limits is based on, and shared over, the compulsory lines only.
        {"remise fixe, ligne facultative",
         {{"a", 100000}, {"t", 20000, {}, false}},
         {},
         {{.montant = 12000}},
         0,
         12000,
         {0, 0},
         {12000, 0}},
        {"limitée à la cantine, sans cantine",
         {{"a", 100000}},
         {{.pourcentage = 50.0, .limitesAuxTypes = {TypeFrais::cantine}}},
         {},
         0,
         0,
         {0},
         {0}},
        // A limited aid shares over its kinds, compulsory or not.
        {"limitée à la cantine facultative",
         {{"a", 100000}, {"k", 20000, {}, false, 0, TypeFrais::cantine}},
         {{.pourcentage = 50.0, .limitesAuxTypes = {TypeFrais::cantine}}},
         {},
         10000,
         0,
         {0, 10000},
         {0, 0}},
        {"montant et pourcentage : le pourcentage",
         {{"a", 100000}},
         {{.montant = 5000, .pourcentage = 10.0}},
         {},
         10000,
         0,
         {10000},
         {0}},
        {"lignes facultatives seulement",
         {{"a", 10000, {}, false}, {"b", 5000, {}, false}},
         {{.montant = 3000}, {.pourcentage = 50.0}},
         {},
         3000,
         0,
         {0, 0},
         {0, 0}},
        {"moitié arrondie loin de zéro",
         {{"a", 1}, {"b", 2}},
         {},
         {{.pourcentage = 50.0}},
         0,
         2,
         {0, 0},
         {1, 1}},
        {"bourses et remises ensemble",
         {{"a", 60000}, {"b", 40000}},
         {{.montant = 10000}, {.pourcentage = 10.0}},
         {{.montant = 5000}},
         20000,
         5000,
         {12000, 8000},
         {3000, 2000}},
        {"sans ligne", {}, {{.montant = 1000}}, {}, 1000, 0, {}, {}},
    };
    for (const PartsCase& c : cases) {
        SCOPED_TRACE(c.nom);
        const DossierFinancier dossier(grilleDe(c.lignes), c.bourses, c.remises, {});
        EXPECT_EQ(dossier.totalBourses(), c.totalBourses);
        EXPECT_EQ(dossier.totalRemises(), c.totalRemises);
        // A size mismatch must end the test here, since the loop below indexes etats() by
        // position. It also relies on etats()[i] describing lignes[i].
        ASSERT_EQ(dossier.etats().size(), c.lignes.size());
        for (std::size_t i = 0; i < c.lignes.size(); ++i) {
            EXPECT_EQ(dossier.etats()[i].montant, c.lignes[i].montant);
            EXPECT_EQ(dossier.etats()[i].bourse, c.partsBourses[i]) << "ligne " << i;
            EXPECT_EQ(dossier.etats()[i].remise, c.partsRemises[i]) << "ligne " << i;
        }
    }
}

TEST(DossierFinancier, PercentageBeyondTheAmountRangeIsBounded) {
    // A percentage read from the wire can be any real; the amount is bounded rather than undefined.
    const GrilleTarifaire grille = grilleDe({{"a", 100000}, {"b", 50000}});
    // 1e30 % of 150000 is 1.5e33, while a qint64 ends near 9.2e18. Converting a double that far
    // out of range to an integer is undefined in C++, hence the limits of the type as expected
    // values, in both directions.
    const BourseElement enorme{.pourcentage = 1e30};
    EXPECT_EQ(enorme.montantEffectifSur(grille), std::numeric_limits<qint64>::max());
    EXPECT_EQ(BourseElement{.pourcentage = -1e30}.montantEffectifSur(grille),
              std::numeric_limits<qint64>::min());
    const DossierFinancier dossier(grille, {enorme}, {}, {});
    // The aid far exceeds the gross, yet the net stops at 0 instead of going negative, and a net
    // of 0 makes the file exonere.
    EXPECT_EQ(dossier.montantNet(), 0);
    EXPECT_EQ(dossier.statut(le(2024, 10, 1)), StatutDossierFinancier::exonere);
    EXPECT_TRUE(dossier.etats()[0].estSolde() && dossier.etats()[1].estSolde());

    // Sums have to stop at the limit too: two scholarships at the maximum, or payments of the
    // maximum plus 10, would overflow a plain qint64 addition, both in the file's totals and in
    // what line a has received.
    const DossierFinancier deux(grille, {enorme, enorme}, {{.montant = std::numeric_limits<qint64>::max()}},
                                {paiementDe("p", std::numeric_limits<qint64>::max(), StatutPaiement::valide,
                                            {alloc("a", std::numeric_limits<qint64>::max())}),
                                 paiementDe("q", 10, StatutPaiement::valide, {alloc("a", 10)})});
    EXPECT_EQ(deux.totalBourses(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(deux.montantPaye(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(deux.etats()[0].paye, std::numeric_limits<qint64>::max());
    EXPECT_EQ(deux.montantNet(), 0);
}

// The net of a first file goes through ventiler, and the resulting allocations feed the payment of
// a second file. The aid takes 3334, 3333 and 3333, which leaves 6666, 6667 and 6667, exactly
// 20000. If the shares lost the odd franc, paying the net would leave a line open.
TEST(DossierFinancier, FixedAidSharedExactlySoPayingTheNetSettlesEverything) {
    const GrilleTarifaire grille = grilleDe({{"a", 10000}, {"b", 10000}, {"c", 10000}});
    const DossierFinancier avant(grille, {{.montant = 10000}}, {}, {});
    EXPECT_EQ(avant.montantNet(), 20000);
    const auto allocations = VentilationAutomatique::ventiler(avant, 20000, le(2024, 10, 1));
    EXPECT_EQ(VentilationAutomatique::surplus(allocations, 20000), 0);

    Paiement paiement = paiementDe("p1", 20000, StatutPaiement::enregistre, allocations);
    const DossierFinancier apres(grille, {{.montant = 10000}}, {}, {paiement});
    for (const EtatLigneTarifaire& etat : apres.etats())
        EXPECT_TRUE(etat.estSolde()) << etat.ligne.id.toStdString();
    EXPECT_EQ(apres.soldeRestant(), 0);
    EXPECT_EQ(apres.statut(le(2024, 10, 1)), StatutDossierFinancier::aJour);
}

TEST(DossierFinancier, PaymentsCountOnlyWhenRecordedOrValidated) {
    // Gross 100 000, scholarship 20 000: net 80 000.
    const GrilleTarifaire grille = grilleDe({{"a", 60000}, {"b", 40000}});
    // p1, p2 and p5 count: 50000 + 40000 + 7000 = 97000. The 7000 of p5 names a line the schedule
    // lacks, so it enters the total without reaching a line. Aid leaves 48000 due on a and 32000
    // on b, yet their paye keeps the full 50000 and 40000.
    const DossierFinancier dossier(
        grille, {{.montant = 20000}}, {},
        {paiementDe("p1", 50000, StatutPaiement::valide, {alloc("a", 50000)}),
         paiementDe("p2", 40000, StatutPaiement::enregistre, {alloc("b", 40000)}),
         paiementDe("p3", 30000, StatutPaiement::annule, {alloc("a", 30000)}),
         paiementDe("p4", 10000, StatutPaiement::rembourse, {alloc("b", 10000)}),
         paiementDe("p5", 7000, StatutPaiement::valide, {alloc("inconnue", 7000)})});
    EXPECT_EQ(dossier.montantNet(), 80000);
    EXPECT_EQ(dossier.montantPaye(), 97000);
    // Payments exceed the net by 17000: the balance stops at 0 instead of turning negative, and
    // the percentage at 100 instead of 121.25.
    EXPECT_EQ(dossier.soldeRestant(), 0);
    EXPECT_DOUBLE_EQ(dossier.pourcentagePaiement(), 100.0);
    EXPECT_EQ(dossier.statut(le(2025, 6, 1)), StatutDossierFinancier::aJour);
    EXPECT_EQ(dossier.etats()[0].paye, 50000);
    EXPECT_EQ(dossier.etats()[1].paye, 40000);
}

TEST(DossierFinancier, FiguresAndStatus) {
    struct Case {
        const char* nom;
        std::vector<LineInput> lignes;
        std::vector<BourseElement> bourses;
        std::vector<Paiement> paiements;
        QDateTime maintenant;
        qint64 net;
        qint64 paye;
        qint64 solde;
        // On a scale of 0 to 100: 10000 paid out of 40000 is 25.0.
        double pourcentage;
        StatutDossierFinancier statut;
    };
    // Payments without allocations still count for the file, as the 90000 of the first row shows.
    // The net takes compulsory lines only, so 50000 of aid brings the second row to 0, and exonere
    // wins over its open optional line. Only the due date separates the partiel and enRetard rows
    // that have a payment of 10000. A net of 0 gives 100 %, where dividing by the net would have
    // no meaning.
    const std::vector<Case> cases{
        {"paiements listés du cas type",
         {{"a", 50000}, {"b", 30000}},
         {},
         {paiementDe("p1", 50000, StatutPaiement::valide),
          paiementDe("p2", 40000, StatutPaiement::enregistre),
          paiementDe("p3", 30000, StatutPaiement::annule),
          paiementDe("p4", 10000, StatutPaiement::rembourse)},
         le(2024, 10, 1),
         80000,
         90000,
         0,
         100.0,
         StatutDossierFinancier::aJour},
        {"aides couvrant le brut, ligne facultative ouverte",
         {{"a", 50000}, {"t", 20000, QDate(2024, 9, 1), false}},
         {{.pourcentage = 100.0}},
         {paiementDe("p1", 10000, StatutPaiement::valide)},
         le(2024, 12, 1),
         0,
         10000,
         0,
         100.0,
         StatutDossierFinancier::exonere},
        {"aides dépassant le brut",
         {{"a", 50000}},
         {{.montant = 60000}},
         {},
         le(2024, 12, 1),
         0,
         0,
         0,
         100.0,
         StatutDossierFinancier::exonere},
        {"partiel, rien d'échu",
         {{"a", 40000, QDate(2024, 11, 1)}},
         {},
         {paiementDe("p1", 10000, StatutPaiement::valide, {alloc("a", 10000)})},
         le(2024, 10, 1),
         40000,
         10000,
         30000,
         25.0,
         StatutDossierFinancier::partiel},
        {"en retard",
         {{"a", 40000, QDate(2024, 9, 15)}},
         {},
         {paiementDe("p1", 10000, StatutPaiement::valide, {alloc("a", 10000)})},
         le(2024, 10, 1),
         40000,
         10000,
         30000,
         25.0,
         StatutDossierFinancier::enRetard},
        {"dû aujourd'hui n'est pas en retard",
         {{"a", 40000, QDate(2024, 10, 5)}},
         {},
         {},
         le(2024, 10, 5, 23, 59),
         40000,
         0,
         40000,
         0.0,
         StatutDossierFinancier::partiel},
        {"sans ligne", {}, {}, {}, le(2024, 10, 1), 0, 0, 0, 100.0, StatutDossierFinancier::exonere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        const DossierFinancier dossier(grilleDe(c.lignes), c.bourses, {}, c.paiements);
        EXPECT_EQ(dossier.montantNet(), c.net);
        EXPECT_EQ(dossier.montantPaye(), c.paye);
        EXPECT_EQ(dossier.soldeRestant(), c.solde);
        EXPECT_DOUBLE_EQ(dossier.pourcentagePaiement(), c.pourcentage);
        EXPECT_EQ(dossier.statut(c.maintenant), c.statut);
    }
}

// Days are compared, not hours: a line due on 5 October stays on time for that whole day, and
// midnight opening the 6th is the first late instant. Line b has no due date and is not late even
// in 2030.
TEST(DossierFinancier, LateOnlyFromTheDayAfterTheDueDate) {
    const DossierFinancier dossier(grilleDe({{"a", 10000, QDate(2024, 10, 5)}, {"b", 10000}}), {}, {}, {});
    // This reference needs etats() to expose storage that outlives the statement; a vector
    // returned by value would leave it dangling.
    const EtatLigneTarifaire& a = dossier.etats()[0];
    EXPECT_FALSE(a.estEnRetard(le(2024, 10, 4, 23, 59)));
    EXPECT_FALSE(a.estEnRetard(le(2024, 10, 5, 0, 0)));
    EXPECT_FALSE(a.estEnRetard(le(2024, 10, 5, 23, 59)));
    EXPECT_TRUE(a.estEnRetard(le(2024, 10, 6, 0, 0)));
    EXPECT_FALSE(dossier.etats()[1].estEnRetard(le(2030, 1, 1)));
    EXPECT_TRUE(dossier.lignesEnRetard(le(2024, 10, 5, 23, 59)).empty());
    ASSERT_EQ(dossier.lignesEnRetard(le(2024, 10, 6)).size(), 1u);
    EXPECT_EQ(dossier.lignesEnRetard(le(2024, 10, 6))[0].ligne.id, QStringLiteral("a"));

    // A line that aids and payments settle is never late.
    const DossierFinancier solde(grilleDe({{"a", 10000, QDate(2024, 9, 1)}}), {{.montant = 4000}}, {},
                                 {paiementDe("p", 6000, StatutPaiement::valide, {alloc("a", 6000)})});
    EXPECT_TRUE(solde.etats()[0].estSolde());
    EXPECT_FALSE(solde.etats()[0].estEnRetard(le(2025, 1, 1)));
}

TEST(DossierFinancier, OperationsWithoutAnInstantReadTheInjectedClock) {
    const DossierFinancier dossier(grilleDe({{"a", 10000, QDate(2024, 10, 5)}}), {}, {}, {});
    // toUTC() keeps the instant but can change the calendar date it shows: one hour east of UTC, 6
    // October 00:00 reads 5 October 23:00. The due date is a plain day, so the comparison depends
    // on the zone used.
    async::FixedClock horloge(le(2024, 10, 5, 23, 59).toUTC());
    {
        async::ScopedClock portee(horloge);
        EXPECT_FALSE(dossier.etats()[0].estEnRetard());
        EXPECT_EQ(dossier.statut(), StatutDossierFinancier::partiel);
        // Moving the clock changes the answers of the same const file: lateness and status are
        // worked out at each call, not kept from construction.
        horloge.set(le(2024, 10, 6).toUTC());
        EXPECT_TRUE(dossier.etats()[0].estEnRetard());
        EXPECT_EQ(dossier.statut(), StatutDossierFinancier::enRetard);
        EXPECT_EQ(dossier.lignesEnRetard().size(), 1u);
        EXPECT_TRUE(dossier.prochaineEcheance().has_value());
    }
}

TEST(DossierFinancier, NextInstalment) {
    const DossierFinancier dossier(
        grilleDe({{"dec", 10000, QDate(2024, 12, 1)}, {"sep", 10000, QDate(2024, 9, 1)}, {"sans", 5000}}), {},
        {}, {});
    auto prochaine = [&](const QDateTime& maintenant) {
        const auto etat = dossier.prochaineEcheance(maintenant);
        return etat ? etat->ligne.id : QStringLiteral("rien");
    };
    // dec is listed before sep, so the answers follow the dates and not the list. On 1 August sep
    // comes first; once it has passed, dec does, and it still counts as ahead on its own day at
    // 18:00. From 2 December nothing is ahead, and the choice falls back to the oldest overdue
    // line, sep. The undated line is not chosen.
    EXPECT_EQ(prochaine(le(2024, 8, 1)), QStringLiteral("sep"));
    EXPECT_EQ(prochaine(le(2024, 10, 1)), QStringLiteral("dec"));
    EXPECT_EQ(prochaine(le(2024, 12, 1, 18)), QStringLiteral("dec"));
    EXPECT_EQ(prochaine(le(2024, 12, 2)), QStringLiteral("sep"));

    // An unpaid line without a date gives no instalment, and neither does an overdue one that is
    // fully paid: the fallback to overdue lines skips settled ones.
    const DossierFinancier sansDate(grilleDe({{"a", 10000}}), {}, {}, {});
    EXPECT_FALSE(sansDate.prochaineEcheance(le(2024, 10, 1)).has_value());
    const DossierFinancier paye(grilleDe({{"a", 10000, QDate(2024, 9, 1)}}), {}, {},
                                {paiementDe("p", 10000, StatutPaiement::valide, {alloc("a", 10000)})});
    EXPECT_FALSE(paye.prochaineEcheance(le(2024, 10, 1)).has_value());

    const DossierFinancier aujourdhui(
        grilleDe({{"plus_tard", 10000, QDate(2024, 11, 1)}, {"oct5", 10000, QDate(2024, 10, 5)}}), {}, {},
        {});
    // At 16:00 on its due day, oct5 is still the next instalment, ahead of a line listed before
    // it, and is not among the late ones.
    const auto etat = aujourdhui.prochaineEcheance(le(2024, 10, 5, 16));
    ASSERT_TRUE(etat.has_value());
    EXPECT_EQ(etat->ligne.id, QStringLiteral("oct5"));
    EXPECT_TRUE(aujourdhui.lignesEnRetard(le(2024, 10, 5, 16)).empty());
}

} // namespace
