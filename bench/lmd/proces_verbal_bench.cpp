// The deliberation minutes of a 300-student level (semester minutes, five unit columns) laid out
// and written to PDF, against the raw floor: painting the same lines of text, at the places the
// layout gave them, straight onto a QPdfWriter.
#include "bench/support/bench_support.h"
#include "bench/support/raw_pdf_text.h"
#include "features/lmd/presentation/pdf/proces_verbal_pdf.h"
#include "framework/pdf/fonts.h"
#include "framework/pdf/page_format.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace korvane;

namespace {

// Builds one set of minutes in memory and times three things on it: the full PDF, the layout alone
// and the bare painting of its text. The data is a function-local static, made on the first call
// and then shared by reference, so the benchmarks work on identical content. The painting
// benchmark takes its lines from the generator's own layout, which keeps the two sides comparable.
// After the run, main's reporter callback divides the first time by the last.
const ProcesVerbal& minutes() {
    static const ProcesVerbal pv = [] {
        ProcesVerbal p;
        p.nom = QStringLiteral("Institut supérieur Les Palmiers");
        p.tutelles = {QStringLiteral("Ministère de l'Enseignement supérieur")};
        p.ville = QStringLiteral("Niamey");
        p.libelle = QStringLiteral("Licence Informatique");
        p.niveau = QStringLiteral("L2");
        p.anneeAcademique = QStringLiteral("2025-2026");
        p.semestre = 3;
        for (int u = 1; u <= 5; ++u)
            p.ues.push_back({QStringLiteral("INF3%1").arg(u), 6});
        for (int i = 0; i < 300; ++i) {
            LignePv l;
            l.nomComplet = QStringLiteral("ÉTUDIANT%1 Aïcha Mariam").arg(i);
            l.matricule = QStringLiteral("24-%1").arg(i, 4, 10, QLatin1Char('0'));
            // Marks run from 7.25 to 16.25 and the status agrees with a pass mark of 10: a
            // remainder of 3 gives 10.25 and "validee", a remainder of 2 gives 9.25 and
            // "non_validee".
            for (int u = 1; u <= 5; ++u)
                l.ues.push_back(
                    {QStringLiteral("INF3%1").arg(u), 7 + (i + u) % 10 + 0.25,
                     (i + u) % 10 >= 3 ? QStringLiteral("validee") : QStringLiteral("non_validee")});
            // Cycles from 9.5 to 16.5, the same bounds as moyenneMin and moyenneMax below.
            l.moyenne = 9 + i % 8 + 0.5;
            // The average is an optional, dereferenced here just after being set; 9.5 gives a
            // total of 285.
            l.total = *l.moyenne * 30;
            l.creditsValides = 24;
            l.credits = 30;
            // Multiples of 3 fail: 100 of the 300 lines, which matches the counts of passes and
            // failures set after the loop.
            l.decision = i % 3 ? QStringLiteral("VALIDE") : QStringLiteral("NON VALIDE");
            l.rang = i + 1;
            p.lignes.push_back(l);
        }
        p.inscrits = p.deliberes = 300;
        p.reussis = 200;
        p.echecs = 100;
        p.tauxReussite = 200.0 / 3;
        p.moyenneMax = 16.5;
        p.moyenneMin = 9.5;
        p.moyenneGenerale = 13;
        return p;
    }();
    return pv;
}

void BM_ProcesVerbalGenerer(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ProcesVerbalPdfGenerator::generer(minutes()));
}
BENCHMARK(BM_ProcesVerbalGenerer)->Unit(benchmark::kMillisecond);

// The tree and its layout alone, without writing the PDF.
void BM_ProcesVerbalMiseEnPage(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ProcesVerbalPdfGenerator::mettreEnPage(minutes()));
}
BENCHMARK(BM_ProcesVerbalMiseEnPage)->Unit(benchmark::kMillisecond);

void BM_LignesPeintesBrutes(benchmark::State& state) {
    // The layout is computed before the timed loop, so only the painting is measured.
    const auto pages = bench::pageTexts(ProcesVerbalPdfGenerator::mettreEnPage(minutes()));
    pdf::TextStyle corps;
    corps.size = 7.5;
    const QFont police = pdf::documentFont(corps);
    state.counters["pages"] = double(pages.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::paintTextsRaw(pages, police, pdf::PageFormat::a4().landscape()));
}
BENCHMARK(BM_LignesPeintesBrutes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, whose constructor chooses the platform plugin.
    bench::preferOffscreen();
    QApplication app(argc, argv);
    bench::TimesReporter reporter([](const bench::TimesReporter& times) {
        const double pv = times.time("BM_ProcesVerbalGenerer");
        const double brut = times.time("BM_LignesPeintesBrutes");
        // Both times must be positive, so nothing is printed, or divided by zero, when one
        // benchmark has no figure.
        if (pv > 0 && brut > 0)
            std::printf(
                "ratio deliberation minutes PDF / raw text painting: %.2f (%.2f ms against %.2f ms)\n",
                pv / brut, pv, brut);
    });
    bench::runReported(argc, argv, reporter);
    return 0;
}
