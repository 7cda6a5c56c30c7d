// The automatic allocation of a cash-desk amount over a file's open lines.
#include "frais_fixtures.h"

#include "features/frais/domain/entities/ventilation_automatique.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace korvane;
using namespace korvane::test;

namespace {

using Allocations = std::vector<AllocationPaiement>;

// A 10 000 due 15 September, B 50 000 due 15 October, C undated ordre 3 8 000, D undated ordre 2 2 000.
GrilleTarifaire grilleExemple() {
    // The fields are id, amount, due date, compulsory flag and ordre. The lines add up to 70 000,
    // the limit the test below plays around, and C stands before D although its ordre is higher.
    return grilleDe({{"A", 10000, QDate(2024, 9, 15), true, 0},
                     {"B", 50000, QDate(2024, 10, 15), true, 1},
                     {"C", 8000, std::nullopt, true, 3},
                     {"D", 2000, std::nullopt, true, 2}});
}

TEST(VentilationAutomatique, WorkedExample) {
    const DossierFinancier dossier(grilleExemple(), {}, {}, {});
    // On 1 October A is past its date and B is not yet due.
    const QDateTime premierOctobre = le(2024, 10, 1, 9);

    // A is filled first with 10 000, and the 20 000 left go to B as a part payment.
    EXPECT_EQ(VentilationAutomatique::ventiler(dossier, 30000, premierOctobre),
              (Allocations{alloc("A", 10000), alloc("B", 20000)}));

    const Allocations tout = VentilationAutomatique::ventiler(dossier, 75000, premierOctobre);
    // The undated lines come last, by ordre: D (2) before C (3). 75 000 covers the 70 000 due, and
    // surplus returns the 5000 that no line could take.
    EXPECT_EQ(tout, (Allocations{alloc("A", 10000), alloc("B", 50000), alloc("D", 2000), alloc("C", 8000)}));
    EXPECT_EQ(VentilationAutomatique::surplus(tout, 75000), 5000);

    const Allocations exact = VentilationAutomatique::ventiler(dossier, 70000, premierOctobre);
    EXPECT_EQ(exact.size(), 4u);
    EXPECT_EQ(VentilationAutomatique::surplus(exact, 70000), 0);

    // Zero and negative amounts allocate nothing, with or without a given date, and surplus hands
    // the amount back as it is, so -5 stays -5.
    for (qint64 montant : {0, -5}) {
        EXPECT_TRUE(VentilationAutomatique::ventiler(dossier, montant, premierOctobre).empty());
        EXPECT_TRUE(VentilationAutomatique::ventiler(dossier, montant).empty());
        EXPECT_EQ(VentilationAutomatique::surplus({}, montant), montant);
    }
}

TEST(VentilationAutomatique, OrderOfService) {
    const QDateTime maintenant = le(2024, 10, 1);
    // Late before undated even with a smaller ordre; equal dates keep the file's order.
    const DossierFinancier dossier(grilleDe({{"sans", 1000, std::nullopt, true, 0},
                                             {"x", 1000, QDate(2024, 11, 1), true, 9},
                                             {"retard", 1000, QDate(2024, 9, 1), true, 5},
                                             {"y", 1000, QDate(2024, 11, 1), true, 1}}),
                                   {}, {}, {});
    // x and y share a date, and x comes first in spite of ordre 9 against 1: between dated lines
    // ordre does not break the tie.
    EXPECT_EQ(VentilationAutomatique::ventiler(dossier, 4000, maintenant),
              (Allocations{alloc("retard", 1000), alloc("x", 1000), alloc("y", 1000), alloc("sans", 1000)}));

    // Settled lines take nothing; aids and counted payments lower what a line takes.
    const DossierFinancier partiel(
        grilleDe({{"a", 10000, QDate(2024, 9, 1)}, {"b", 10000, QDate(2024, 9, 2)}}),
        {{.montant = 2000, .limitesAuxTypes = {TypeFrais::scolarite}}}, {},
        {paiementDe("p", 9000, StatutPaiement::valide, {alloc("a", 9000)}),
         paiementDe("q", 5000, StatutPaiement::annule, {alloc("b", 5000)})});
    // The aid of 2000 falls evenly on two equal lines, 1000 each. a is settled by 10 000 - 1000 -
    // 9000 = 0; b keeps 10 000 - 1000 = 9000, since the cancelled payment q does not count.
    EXPECT_EQ(VentilationAutomatique::ventiler(partiel, 50000, maintenant), (Allocations{alloc("b", 9000)}));

    const DossierFinancier solde(grilleDe({{"a", 10000}}), {}, {},
                                 {paiementDe("p", 10000, StatutPaiement::valide, {alloc("a", 10000)})});
    EXPECT_TRUE(VentilationAutomatique::ventiler(solde, 5000, maintenant).empty());
    EXPECT_EQ(VentilationAutomatique::surplus({}, 5000), 5000);
}

TEST(VentilationAutomatique, CompulsoryLinesBeforeOptionalOnes) {
    const DossierFinancier dossier(
        grilleDe({{"A", 50000, QDate(2024, 10, 15), true}, {"T", 20000, QDate(2024, 10, 1), false}}), {}, {},
        {});
    // T is already late on 5 October while A is not yet due, yet A takes everything: being
    // compulsory outranks the date.
    EXPECT_EQ(VentilationAutomatique::ventiler(dossier, 50000, le(2024, 10, 5)),
              (Allocations{alloc("A", 50000)}));
    EXPECT_EQ(VentilationAutomatique::ventiler(dossier, 60000, le(2024, 10, 5)),
              (Allocations{alloc("A", 50000), alloc("T", 10000)}));
}

TEST(VentilationAutomatique, LineDueTodayIsNotLateUntilTheNextDay) {
    // The undated line has the smaller ordre; a late dated line would still come first.
    const DossierFinancier dossier(grilleDe({{"avant", 1000, QDate(2024, 9, 1), true, 0},
                                             {"oct5", 1000, QDate(2024, 10, 5), true, 0},
                                             {"tot", 1000, QDate(2024, 9, 30), true, 0}}),
                                   {}, {}, {});
    // 23:59 on the due day: oct5 is not late, the two September lines are.
    EXPECT_EQ(VentilationAutomatique::ventiler(dossier, 3000, le(2024, 10, 5, 23, 59)),
              (Allocations{alloc("avant", 1000), alloc("tot", 1000), alloc("oct5", 1000)}));
    const DossierFinancier seul(grilleDe({{"oct5", 1000, QDate(2024, 10, 5)}}), {}, {}, {});
    // Lateness is counted in whole days: one minute before midnight on the due day is still in
    // time, and 00:00 on the 6th is late.
    EXPECT_FALSE(seul.etats()[0].estEnRetard(le(2024, 10, 5, 23, 59)));
    EXPECT_TRUE(seul.etats()[0].estEnRetard(le(2024, 10, 6, 0, 0)));
}

// Seeded random files: optional lines, aids with and without limits, earlier payments.
class RandomFiles {
public:
    // A fixed seed repeats the same files on each run with the same standard library, so a failing
    // run number can be replayed. Adding or moving a draw changes every file after it.
    explicit RandomFiles(unsigned seed)
        : rng_(seed) {}

    // Both bounds are included, and lo must not exceed hi.
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    // Each part of the aid is drawn on its own, so it may have an amount, a percentage, both or
    // neither. Percentages go from 0.0 to 100.0 in tenths, and limits, set in about one aid out of
    // three, may repeat a type.
    template <typename Aid> Aid aid() {
        Aid a;
        if (between(0, 1))
            a.montant = between(0, 40) * 1000 + between(0, 999);
        if (between(0, 2) == 0)
            a.pourcentage = between(0, 1000) / 10.0;
        for (int k = between(0, 2) == 0 ? between(1, 3) : 0; k > 0; --k)
            a.limitesAuxTypes.push_back(TypeFrais(static_cast<TypeFrais::Value>(between(0, 9))));
        return a;
    }

    DossierFinancier file() {
        std::vector<LineInput> inputs;
        static const char* ids[] = {"l0", "l1", "l2", "l3", "l4", "l5", "l6", "l7"};
        // At most 8 lines, because ids holds eight names; 0 gives an empty file, which the
        // allocation must also handle.
        const int n = between(0, 8);
        for (int i = 0; i < n; ++i) {
            std::optional<QDate> echeance;
            if (between(0, 3) != 0)
                echeance = QDate(2024, 9, 1).addDays(between(0, 120));
            // Adding multiples of 333 makes amounts that do not divide evenly, so that sharing an
            // aid has to deal with rounding. An amount of 0 can occur too.
            inputs.push_back({ids[i], between(0, 60) * 1000 + between(0, 3) * 333, echeance,
                              between(0, 3) != 0, between(0, 5),
                              TypeFrais(static_cast<TypeFrais::Value>(between(0, 9)))});
        }
        std::vector<BourseElement> bourses;
        for (int k = between(0, 2); k > 0; --k)
            bourses.push_back(aid<BourseElement>());
        std::vector<RemiseElement> remises;
        for (int k = between(0, 2); k > 0; --k)
            remises.push_back(aid<RemiseElement>());
        std::vector<Paiement> paiements;
        // Without lines there is nothing to pay, and between(0, -1) would have no valid range,
        // hence the test on n. A payment is drawn without regard to its line's amount, so overpaid
        // lines occur.
        for (int k = between(0, 3); k > 0 && n > 0; --k) {
            const qint64 montant = between(1, 30) * 1000;
            const auto statut = static_cast<StatutPaiement::Value>(between(0, 3));
            paiements.push_back(paiementDe("p", montant, statut, {alloc(ids[between(0, n - 1)], montant)}));
        }
        return DossierFinancier(grilleDe(inputs), bourses, remises, paiements);
    }

private:
    std::mt19937 rng_;
};

TEST(VentilationAutomatique, PropertiesOverRandomFiles) {
    RandomFiles random(20240901);
    for (int run = 0; run < 10000; ++run) {
        const DossierFinancier dossier = random.file();
        // The range covers negative amounts, part payments and amounts beyond what many of the
        // files leave open.
        const qint64 montant = random.between(-1000, 250000);
        const QDateTime maintenant = le(2024, 9, 1).addDays(random.between(0, 150));
        SCOPED_TRACE(run);

        // The map keeps addresses, not copies, so the states must outlive the checks of this run.
        std::map<QString, const EtatLigneTarifaire*> parId;
        qint64 totalOuvert = 0;
        for (const EtatLigneTarifaire& etat : dossier.etats()) {
            parId.emplace(etat.ligne.id, &etat);
            totalOuvert += etat.remainingDue();
        }

        const Allocations allocations = VentilationAutomatique::ventiler(dossier, montant, maintenant);
        std::map<QString, qint64> recu;
        qint64 somme = 0;
        for (const AllocationPaiement& a : allocations) {
            ASSERT_TRUE(parId.count(a.ligneTarifaireId));
            ASSERT_GT(a.montant, 0);
            // Amounts are added up per line, so the limit below holds even if a line were served
            // in several parts.
            recu[a.ligneTarifaireId] += a.montant;
            somme += a.montant;
        }
        for (const auto& [id, part] : recu)
            ASSERT_LE(part, parId[id]->remainingDue()) << id.toStdString();
        // Nothing is lost or invented: 75 000 over 70 000 open must place 70 000, 30 000 must
        // place 30 000, and a negative amount 0.
        ASSERT_EQ(somme, std::max<qint64>(0, std::min(montant, totalOuvert)));

        bool obligatoireOuvert = false;
        bool facultativeServie = false;
        for (const EtatLigneTarifaire& etat : dossier.etats()) {
            // Reading recu with [] adds a 0 for a line that received nothing, which is why this
            // comes after the loop over recu.
            const qint64 reste = etat.remainingDue() - recu[etat.ligne.id];
            if (etat.ligne.obligatoire && reste > 0)
                obligatoireOuvert = true;
            if (!etat.ligne.obligatoire && recu[etat.ligne.id] > 0)
                facultativeServie = true;
        }
        // An optional line may receive money only once no compulsory line has anything left to
        // pay.
        ASSERT_FALSE(obligatoireOuvert && facultativeServie);

        // Each aid's shares add up to what it is worth, whenever it has a base.
        auto verifier = [&](const auto& aide) {
            const GrilleTarifaire& grille = dossier.grille();
            qint64 base = 0;
            for (const LigneTarifaire& l : grille.lignes) {
                // An aid without limits applies to the compulsory lines; one with limits applies
                // to the lines of its types, optional ones included.
                const bool eligible =
                    aide.limitesAuxTypes.empty()
                        ? l.obligatoire
                        : std::find(aide.limitesAuxTypes.begin(), aide.limitesAuxTypes.end(), l.type) !=
                              aide.limitesAuxTypes.end();
                if (eligible)
                    base += l.montant;
            }
            // One slot per line, in the order of the grid, starting at 0 because addSharesOn adds
            // to what it finds.
            std::vector<qint64> parts(grille.lignes.size(), 0);
            aide.addSharesOn(grille, parts);
            qint64 total = 0;
            for (qint64 p : parts)
                total += p;
            // The shares must reach the aid's worth to the unit, whatever the rounding on each
            // line. With no eligible amount there is nothing to share over, and they must all
            // cancel out to 0.
            if (base > 0)
                ASSERT_EQ(total, aide.montantEffectifSur(grille));
            else
                ASSERT_EQ(total, 0);
        };
        for (const BourseElement& b : dossier.bourses())
            verifier(b);
        for (const RemiseElement& r : dossier.remises())
            verifier(r);
    }
}

} // namespace
