// Financial files and the amount in words, each against its raw floor:
// - building 10 000 files of 40 lines (6 aids, 50 payments of 3 allocations each) and spreading an
//   amount over each, against the same greedy fill over plain pre-sorted arrays of remaining dues;
// - spelling 1 000 000 amounts, against QString::number of them.
// Prints both timings of each pair and their ratio.
#include "bench/support/bench_support.h"
#include "core/utils/montant_en_lettres.h"
#include "features/frais/domain/entities/ventilation_automatique.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

using namespace korvane;

namespace {

// 10 000 files over 64 models means each model serves 156 times, and the first 16 once more (156 *
// 64 = 9984).
constexpr int kDossiers = 10000;
constexpr int kLignes = 40;
constexpr int kMontants = 1000000;
// Distinct inputs the files cycle through, so the data does not sit in one cache line.
constexpr int kModeles = 64;

// Inputs for building one DossierFinancier, plus the amount to spread over it. Both sides of the
// first pair read montant from here, so they fill from the same sum.
struct Modele {
    GrilleTarifaire grille;
    std::vector<BourseElement> bourses;
    std::vector<RemiseElement> remises;
    std::vector<Paiement> paiements;
    qint64 montant = 0;
};

// The three per-model vectors run in step: dus[m] and ordre[m] belong to modeles[m], and dus[m][k]
// is what remains due on the line whose index is ordre[m][k]. The constructor pushes to the three
// once per model; a model skipped in one of them would shift the rest.
struct Donnees {
    std::vector<Modele> modeles;
    // The raw side: per model, remaining dues already in service order, and the line ids.
    std::vector<std::vector<qint64>> dus;
    std::vector<std::vector<int>> ordre;
    std::vector<qint64> montants;

    Donnees() {
        // Fixed seeds here and for rng64 give the same data on each run, so timings can be
        // compared. Adding or moving a draw changes the values drawn after it.
        std::mt19937 rng(42);
        auto entre = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        const QDateTime maintenant(QDate(2024, 11, 1), QTime(9, 0));
        for (int m = 0; m < kModeles; ++m) {
            Modele modele;
            modele.grille.id = QStringLiteral("g%1").arg(m);
            for (int i = 0; i < kLignes; ++i) {
                std::optional<QDateTime> echeance;
                if (i % 4 != 3)
                    echeance = QDateTime(QDate(2024, 9, 1).addDays(entre(0, 150)), QTime(0, 0));
                // Amounts run from 5 000 to 60 000 in whole thousands, the type cycles through ten
                // values, and the flag is false for one line in five (i = 4, 9, ...).
                modele.grille.lignes.push_back(LigneTarifaire{
                    QStringLiteral("ln_%1_%2").arg(m).arg(i),
                    TypeFrais(static_cast<TypeFrais::Value>(i % 10)), QStringLiteral("Ligne %1").arg(i),
                    entre(5, 60) * 1000, echeance, i % 5 != 4, i});
            }
            // Three bourses and three remises per model: k = 0 is a percentage, k = 1 a fixed
            // amount, k = 2 a fixed amount limited to two fee types. The added 333 and 1 keep the
            // fixed amounts off whole thousands.
            for (int k = 0; k < 3; ++k) {
                BourseElement b;
                if (k == 0)
                    b.pourcentage = 10.0;
                else
                    b.montant = entre(1, 20) * 1000 + 333;
                if (k == 2)
                    b.limitesAuxTypes = {TypeFrais::scolarite, TypeFrais::cantine};
                modele.bourses.push_back(b);
                RemiseElement r;
                r.montant = entre(1, 10) * 1000 + 1;
                modele.remises.push_back(r);
            }
            for (int p = 0; p < 50; ++p) {
                Paiement paiement;
                paiement.id = QStringLiteral("pmt_%1_%2").arg(m).arg(p);
                // Payments 9, 19, 29, 39 and 49 are cancelled, so 45 of the 50 stay valid.
                paiement.statut = p % 10 == 9 ? StatutPaiement::annule : StatutPaiement::valide;
                for (int a = 0; a < 3; ++a) {
                    // The line is drawn with replacement, so one payment can hit the same line
                    // twice. Its id is copied from the schedule, which keeps the allocation
                    // pointing at an existing line.
                    paiement.allocations.push_back(
                        {modele.grille.lignes[static_cast<std::size_t>(entre(0, kLignes - 1))].id,
                         entre(1, 5) * 100});
                    // The total is summed from the allocations as they are added, so the two
                    // agree.
                    paiement.montantTotal += paiement.allocations.back().montant;
                }
                modele.paiements.push_back(std::move(paiement));
            }
            // Between 100 000 and 900 000, while 40 lines can reach at most 2 400 000 before aids
            // and payments.
            modele.montant = entre(100, 900) * 1000;

            // The raw floor gets the same open lines, already sorted.
            const DossierFinancier dossier(modele.grille, modele.bourses, modele.remises, modele.paiements);
            std::vector<std::pair<int, qint64>> tries;
            // 2^50 is far above the 2 400 000 that 40 lines can total, so the money cannot run out
            // before the lines do. The amounts returned then serve as the remaining dues, and
            // their order as the service order of the raw side.
            const auto allocationsCompletes =
                VentilationAutomatique::ventiler(dossier, qint64(1) << 50, maintenant);
            for (const AllocationPaiement& a : allocationsCompletes) {
                // Turns the line id back into its index. Ids are unique within a model, so at most
                // one index matches. The search is quadratic, but it runs during setup, outside
                // the timed loops.
                for (int i = 0; i < kLignes; ++i) {
                    if (modele.grille.lignes[static_cast<std::size_t>(i)].id == a.ligneTarifaireId)
                        tries.push_back({i, a.montant});
                }
            }
            std::vector<qint64> d;
            std::vector<int> o;
            for (const auto& [i, du] : tries) {
                o.push_back(i);
                d.push_back(du);
            }
            dus.push_back(std::move(d));
            ordre.push_back(std::move(o));
            // Moved last, because the steps above still read the model's lines, aids and payments.
            modeles.push_back(std::move(modele));
        }
        std::mt19937_64 rng64(7);
        std::uniform_int_distribution<qint64> montant(-10'000'000'000LL, 10'000'000'000LL);
        montants.reserve(kMontants);
        // One amount in three is the index itself, which covers zero and values below a million.
        // The others are drawn from both signs, up to ten billion either way.
        for (int i = 0; i < kMontants; ++i)
            montants.push_back(i % 3 == 0 ? i : montant(rng64));
    }
};

// Built on the first call and then shared. The benchmarks call it before their timed loop, so the
// setup cost stays out of the timings.
const Donnees& donnees() {
    static const Donnees d;
    return d;
}

// Must stay equal to maintenant in Donnees: the raw side's dues were computed at that instant, and
// another one here could make the two sides work on different orders.
const QDateTime kMaintenant(QDate(2024, 11, 1), QTime(9, 0));

void BM_DossiersEtVentilation(benchmark::State& state) {
    const Donnees& d = donnees();
    for (auto _ : state) {
        qint64 total = 0;
        for (int f = 0; f < kDossiers; ++f) {
            const Modele& m = d.modeles[static_cast<std::size_t>(f % kModeles)];
            // The file is rebuilt on each pass, so the timing covers construction as well as the
            // spreading.
            const DossierFinancier dossier(m.grille, m.bourses, m.remises, m.paiements);
            const auto allocations = VentilationAutomatique::ventiler(dossier, m.montant, kMaintenant);
            total += static_cast<qint64>(allocations.size());
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_DossiersEtVentilation)->Unit(benchmark::kMillisecond);

struct RawAllocation {
    int ligne;
    qint64 montant;
};

void BM_RemplissageBrut(benchmark::State& state) {
    const Donnees& d = donnees();
    std::vector<RawAllocation> sortie;
    // The buffer is reserved once and clear() keeps its capacity, so the floor does not pay for a
    // new vector per file, unlike the side it is compared with.
    sortie.reserve(kLignes);
    for (auto _ : state) {
        qint64 total = 0;
        for (int f = 0; f < kDossiers; ++f) {
            const auto idx = static_cast<std::size_t>(f % kModeles);
            const std::vector<qint64>& dus = d.dus[idx];
            const std::vector<int>& ordre = d.ordre[idx];
            sortie.clear();
            qint64 reste = d.modeles[idx].montant;
            // With 60 000 to place on dues of 20 000, 35 000 and 50 000, the parts are 20 000, 35
            // 000 and 5 000; the rest is then zero and the loop stops. If the dues run out first,
            // what is left is dropped.
            for (std::size_t i = 0; i < dus.size() && reste > 0; ++i) {
                const qint64 part = std::min(reste, dus[i]);
                sortie.push_back({ordre[i], part});
                reste -= part;
            }
            total += static_cast<qint64>(sortie.size());
            // The parts are never read back, only counted, so the pointer is handed over to keep
            // the compiler from removing the writes.
            benchmark::DoNotOptimize(sortie.data());
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_RemplissageBrut)->Unit(benchmark::kMillisecond);

void BM_MontantEnLettres(benchmark::State& state) {
    const Donnees& d = donnees();
    for (auto _ : state) {
        // Summing the lengths uses each string, so the conversions cannot be optimised away;
        // BM_QStringNumber does the same to keep the loops alike.
        qsizetype longueur = 0;
        for (qint64 montant : d.montants)
            longueur += MontantEnLettres::convertir(montant).size();
        benchmark::DoNotOptimize(longueur);
    }
}
BENCHMARK(BM_MontantEnLettres)->Unit(benchmark::kMillisecond);

void BM_QStringNumber(benchmark::State& state) {
    const Donnees& d = donnees();
    for (auto _ : state) {
        qsizetype longueur = 0;
        for (qint64 montant : d.montants)
            longueur += QString::number(montant).size();
        benchmark::DoNotOptimize(longueur);
    }
}
BENCHMARK(BM_QStringNumber)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    bench::TimesReporter reporter([](const bench::TimesReporter& times) {
        // The names passed in must match the functions registered with BENCHMARK. A pair is
        // printed only when both times are positive, which also keeps the division away from zero.
        const auto ratio = [&](const char* what, const std::string& ours, const std::string& raw) {
            const double a = times.time(ours);
            const double b = times.time(raw);
            if (a > 0 && b > 0)
                std::printf("ratio %s: %.1f (%.2f ms against %.2f ms)\n", what, a / b, a, b);
        };
        ratio("files and allocation / raw greedy fill (10 000 files)", "BM_DossiersEtVentilation",
              "BM_RemplissageBrut");
        ratio("amount in words / QString::number (1 000 000 amounts)", "BM_MontantEnLettres",
              "BM_QStringNumber");
    });
    bench::runReported(argc, argv, reporter);
    return 0;
}
