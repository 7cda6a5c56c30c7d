// The 60 report cards and the ranking of a 60-student class with 15 subjects, computed in memory
// by the two calculators from rows already read, against the same sums and sort over plain
// arrays. The ratio is the price of the value types: subjects and grades copied into lines, the
// hashing by id and the printed-average comparisons.
#include "bench/support/bench_support.h"
#include "features/bulletins/domain/services/calcul_bulletin.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace korvane;

namespace {

constexpr int kEleves = 60;
constexpr int kMatieres = 15;

struct Rows {
    std::vector<AffectationBulletin> affectations;
    std::vector<MatiereClasse> comptees;
    std::vector<std::vector<Note>> notesParEleve;
    std::vector<Note> notesClasse;
    // The same grades as plain figures: [eleve][matiere], negative when absent.
    std::vector<double> valeurs;
    std::vector<int> coefficients;

    Rows() {
        for (int m = 0; m < kMatieres; ++m) {
            const QString id = QStringLiteral("mc_%1").arg(m);
            const int coefficient = 1 + m % 5;
            MatiereClasse a{id, QStringLiteral("m_%1").arg(m), QStringLiteral("c1"), coefficient,
                            QStringLiteral("2025-2026")};
            affectations.push_back(
                {a,
                 Matiere{a.matiereId, QStringLiteral("M%1").arg(m), QStringLiteral("Matière %1").arg(m)},
                 {11.0, 3.0, 19.0}});
            comptees.push_back(a);
            coefficients.push_back(coefficient);
        }
        notesParEleve.resize(kEleves);
        for (int e = 0; e < kEleves; ++e) {
            for (int m = 0; m < kMatieres; ++m) {
                const bool absent = (e * 7 + m) % 23 == 0;
                const double valeur = 4.0 + double((e * 13 + m * 7) % 160) / 10.0;
                Note n;
                n.id = QStringLiteral("n_%1_%2").arg(e).arg(m);
                n.eleveId = QStringLiteral("e_%1").arg(e);
                n.matiereClasseId = QStringLiteral("mc_%1").arg(m);
                n.periodeId = QStringLiteral("p1");
                n.valeur = valeur;
                n.absent = absent;
                notesParEleve[e].push_back(n);
                notesClasse.push_back(n);
                valeurs.push_back(absent ? -1.0 : valeur);
            }
        }
    }
};

const Rows& rows() {
    static const Rows r;
    return r;
}

std::map<std::string, double> nsPerIteration;

void BM_Raw_CardsAndRanking(benchmark::State& state) {
    const Rows& r = rows();
    bench::timed(state, nsPerIteration, "raw", [&] {
        std::vector<std::pair<double, int>> moyennes;
        moyennes.reserve(kEleves);
        for (int e = 0; e < kEleves; ++e) {
            double points = 0;
            int coefs = 0;
            for (int m = 0; m < kMatieres; ++m) {
                const double v = r.valeurs[std::size_t(e * kMatieres + m)];
                if (v < 0)
                    continue;
                points += v * r.coefficients[std::size_t(m)];
                coefs += r.coefficients[std::size_t(m)];
            }
            moyennes.emplace_back(coefs ? points / coefs : 0.0, e);
        }
        // Once for the cards, once for the ranking, as the calculators do.
        std::vector<std::pair<double, int>> classement = moyennes;
        std::stable_sort(classement.begin(), classement.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        benchmark::DoNotOptimize(moyennes.data());
        benchmark::DoNotOptimize(classement.data());
    });
}

// The cards' lines alone: each card's 15 lines made of copies of their subject and grade, in
// the order given, with no look-up, sort, sum or ranking. What the value types cost by
// themselves: a line holds its subject and its grade.
void BM_LinesOnly(benchmark::State& state) {
    const Rows& r = rows();
    bench::timed(state, nsPerIteration, "lines", [&] {
        for (int e = 0; e < kEleves; ++e) {
            std::vector<LigneBulletin> lignes;
            lignes.reserve(r.affectations.size());
            const auto& notes = r.notesParEleve[std::size_t(e)];
            for (std::size_t m = 0; m < r.affectations.size(); ++m) {
                const AffectationBulletin& a = r.affectations[m];
                lignes.push_back(LigneBulletin{*a.matiere, a.affectation.coefficient, notes[m],
                                               a.statistiques.moyenne, a.statistiques.max, a.statistiques.min});
            }
            benchmark::DoNotOptimize(lignes.data());
        }
    });
}

void BM_Calculators_CardsAndRanking(benchmark::State& state) {
    const Rows& r = rows();
    bench::timed(state, nsPerIteration, "calc", [&] {
        double somme = 0;
        for (int e = 0; e < kEleves; ++e) {
            const Bulletin b =
                CalculBulletin::construire({}, r.affectations, r.notesParEleve[std::size_t(e)], kEleves);
            somme += b.moyenneGenerale();
        }
        const auto rangs = CalculClassement::classer(r.comptees, r.notesClasse);
        benchmark::DoNotOptimize(somme);
        benchmark::DoNotOptimize(rangs.data());
    });
    if (nsPerIteration.count("raw"))
        state.counters["ratio_vs_raw"] = nsPerIteration["calc"] / nsPerIteration["raw"];
}

BENCHMARK(BM_Raw_CardsAndRanking)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_LinesOnly)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_Calculators_CardsAndRanking)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (nsPerIteration.count("calc") && nsPerIteration.count("raw"))
        std::printf("60 report cards and the ranking in memory: calculators %.1f us, plain arrays %.1f us, "
                    "ratio %.2f\n",
                    nsPerIteration["calc"] / 1e3, nsPerIteration["raw"] / 1e3,
                    nsPerIteration["calc"] / nsPerIteration["raw"]);
    if (nsPerIteration.count("lines") && nsPerIteration.count("raw"))
        std::printf("The 60 cards' lines alone, copies of their subjects and grades: %.1f us, ratio %.2f\n",
                    nsPerIteration["lines"] / 1e3, nsPerIteration["lines"] / nsPerIteration["raw"]);
    return 0;
}
