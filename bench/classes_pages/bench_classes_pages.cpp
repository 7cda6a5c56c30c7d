// 5 000 classes of every level, in a scrambled order: the class list model's rows (the sort by
// level order, lower-case name and year, the level-group headings with their counts, the model
// reset) against sorting the same classes alone by the same keys. The ratio is what the
// headings and the model add to the sort.
#include "bench/support/bench_support.h"
#include "features/classes/presentation/widgets/classe_card.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>

using namespace korvane;

namespace {

constexpr int kClasses = 5000;

std::map<std::string, double> nsPerIteration;

std::vector<Classe> classes() {
    std::mt19937 alea(26);
    const auto& niveaux = NiveauScolaire::values();
    const char* lettres = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::vector<Classe> out;
    out.reserve(kClasses);
    for (int i = 0; i < kClasses; ++i) {
        const NiveauScolaire n = niveaux[alea() % niveaux.size()];
        Classe c;
        c.id = QStringLiteral("cls_") + QString::number(i);
        c.nom = n.abreviation() + QLatin1Char(' ') + QLatin1Char(lettres[alea() % 52]) +
                QString::number(alea() % 40);
        c.niveau = n;
        const int annee = 2020 + int(alea() % 7);
        c.anneeAcademique = QString::number(annee) + QLatin1Char('-') + QString::number(annee + 1);
        c.etablissementId = QStringLiteral("etab_1");
        c.effectifMax = 60;
        c.effectifActuel = qint64(alea() % 70);
        out.push_back(std::move(c));
    }
    return out;
}

// The same order as the list's, without headings or model.
std::vector<Classe> trier(const std::vector<Classe>& source) {
    std::vector<Classe> out;
    out.reserve(source.size());
    for (std::size_t i : levelOrder(source))
        out.push_back(source[i]);
    return out;
}

void BM_TriSeul(benchmark::State& state) {
    const std::vector<Classe> source = classes();
    std::size_t n = 0;
    bench::timed(state, nsPerIteration, "tri", [&] {
        const auto tries = trier(source);
        n = tries.size();
        benchmark::DoNotOptimize(tries.data());
    });
    state.counters["rows"] = double(n);
}

void BM_ModeleListe(benchmark::State& state) {
    const std::vector<Classe> source = classes();
    ClassesListModel modele;
    bench::timed(state, nsPerIteration, "modele", [&] { modele.setClasses(source); });
    state.counters["rows"] = double(modele.rowCount());
    if (nsPerIteration.count("tri"))
        state.counters["ratio_vs_sort"] = nsPerIteration["modele"] / nsPerIteration["tri"];
}

BENCHMARK(BM_TriSeul)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ModeleListe)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (nsPerIteration.count("modele") && nsPerIteration.count("tri"))
        std::printf("5 000 classes: list rows %.2f ms, sort alone %.2f ms, ratio %.2f\n",
                    nsPerIteration["modele"] / 1e6, nsPerIteration["tri"] / 1e6,
                    nsPerIteration["modele"] / nsPerIteration["tri"]);
    return 0;
}
