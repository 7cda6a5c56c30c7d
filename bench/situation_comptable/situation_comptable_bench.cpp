// The accounting situation of 3 000 students in 60 classes, laid out and written to PDF, against
// the raw floor: painting the same lines of text, at the places the layout gave them, straight
// onto a QPdfWriter, page after page.
#include "bench/support/bench_support.h"
#include "bench/support/raw_pdf_text.h"
#include "features/frais/statistiques/presentation/pdf/situation_comptable_pdf_generator.h"
#include "framework/pdf/fonts.h"
#include "framework/pdf/page_format.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace korvane;
using Json = nlohmann::ordered_json;

namespace {

// Builds a large accounting statement through its JSON reader and times three things: the full
// PDF, the layout alone, and the bare painting of the same texts. The statement is made once and
// shared through a static. The gap between the first two times is the cost of writing the PDF, and
// main prints the ratio of the first to the third.
SituationComptable grandeSituation() {
    Json groupes = Json::array();
    qint64 total = 0, paye = 0;
    for (int c = 0; c < 60; ++c) {
        Json eleves = Json::array();
        qint64 cPaye = 0;
        for (int e = 0; e < 50; ++e) {
            // Payments go from 0 to 175000 in steps of 25000, so the balance never drops below
            // zero. In the first class, pupil 7 has paid 7 x 25000 = 175000 and owes nothing, and
            // pupil 8 starts again at 0.
            const qint64 p = 25000 * ((c + e) % 8);
            eleves.push_back(
                {{"nomComplet", QStringLiteral("ÉLÈVE%1 Aïcha Mariam").arg(c * 50 + e).toStdString()},
                 {"scolarite", 175000},
                 {"dejaPaye", p},
                 {"solde", 175000 - p}});
            // The first class adds up to 169 x 25000 = 4225000, which leaves 8750000 - 4225000 =
            // 4525000 to pay.
            cPaye += p;
        }
        groupes.push_back({{"classe", QStringLiteral("Classe %1").arg(c + 1).toStdString()},
                           {"eleves", std::move(eleves)},
                           {"scolarite", 175000 * 50},
                           {"dejaPaye", cPaye},
                           {"solde", 175000 * 50 - cPaye},
                           {"moyenneScolarite", 175000}});
        // Totals are summed from the classes, so the three levels agree: 60 x 8750000 = 525000000
        // in fees.
        total += 175000 * 50;
        paye += cPaye;
    }
    return SituationComptable::fromJson(
        {{"etablissement",
          {{"nom", "Complexe scolaire Les Palmiers"}, {"code", "CSP-NIA-01"}, {"adresse", "BP 2417"}}},
         {"anneeAcademique", "2025-2026"},
         {"totaux",
          {{"scolarite", total}, {"dejaPaye", paye}, {"solde", total - paye}, {"moyenneScolarite", 175000}}},
         {"groupes", std::move(groupes)}});
}

const SituationComptable& situation() {
    static const SituationComptable s = grandeSituation();
    return s;
}

// Building the tree, laying it out and writing the bytes all fall inside the loop.
void BM_SituationGenerer(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(SituationComptablePdfGenerator().generer(situation()).toPdf());
}
BENCHMARK(BM_SituationGenerer)->Unit(benchmark::kMillisecond);

// The tree and its layout alone, without writing the PDF.
void BM_SituationMiseEnPage(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(SituationComptablePdfGenerator().generer(situation()));
}
BENCHMARK(BM_SituationMiseEnPage)->Unit(benchmark::kMillisecond);

void BM_LignesPeintesBrutes(benchmark::State& state) {
    // The document is laid out once, ahead of the loop, to learn which texts go where.
    const auto pages = bench::pageTexts(SituationComptablePdfGenerator().generer(situation()));
    pdf::TextStyle corps;
    // A single 8-point font paints all the texts, so the floor has no style changes.
    corps.size = 8;
    const QFont police = pdf::documentFont(corps);
    state.counters["pages"] = double(pages.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::paintTextsRaw(pages, police, pdf::PageFormat::a4()));
}
BENCHMARK(BM_LignesPeintesBrutes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Has to precede the QApplication, which reads the platform choice as it is built.
    bench::preferOffscreen();
    QApplication app(argc, argv);
    bench::TimesReporter reporter([](const bench::TimesReporter& times) {
        // Inside this lambda the local name hides the situation() function.
        const double situation = times.time("BM_SituationGenerer");
        const double brut = times.time("BM_LignesPeintesBrutes");
        // Both times are needed for a ratio, so a filtered run that skips one prints no line.
        if (situation > 0 && brut > 0)
            std::printf("ratio situation PDF / raw text painting: %.2f (%.2f ms against %.2f ms)\n",
                        situation / brut, situation, brut);
    });
    bench::runReported(argc, argv, reporter);
    return 0;
}
