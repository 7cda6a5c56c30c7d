// The report cards of a 60-student class with 15 subjects, each laid out and written to its own
// PDF, against the raw floor: painting the same lines of text, at the places the layout gave
// them, straight onto one QPdfWriter per card.
#include "bench/support/bench_support.h"
#include "bench/support/raw_pdf_text.h"
#include "features/bulletins/presentation/pdf/bulletin_pdf.h"
#include "framework/pdf/fonts.h"
#include "framework/pdf/page_format.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace korvane;

namespace {

// Built once, on the first call, and shared by both benchmarks, so they work on identical cards.
// The values follow from the indices alone, which keeps runs comparable.
const std::vector<Bulletin>& classe() {
    static const std::vector<Bulletin> cartes = [] {
        PeriodeEvaluation periode;
        periode.id = QStringLiteral("per_1");
        periode.ordre = 1;
        periode.libelle = QStringLiteral("1ᵉʳ Trimestre");
        periode.anneeAcademique = QStringLiteral("2025-2026");
        std::vector<Bulletin> out;
        for (int e = 0; e < 60; ++e) {
            Bulletin b;
            b.nomComplet = QStringLiteral("Aïcha Mariam ÉLÈVE%1").arg(e);
            // Padded to four digits: student 7 gets "25-0007".
            b.matricule = QStringLiteral("25-%1").arg(e, 4, 10, QLatin1Char('0'));
            b.classeId = QStringLiteral("cls_1");
            b.classeLibelle = QStringLiteral("Tle C · 2025-2026");
            b.periode = periode;
            b.effectif = 60;
            for (int m = 0; m < 15; ++m) {
                LigneBulletin l;
                l.matiere = Matiere{QStringLiteral("m%1").arg(m), QStringLiteral("M%1").arg(m),
                                    QStringLiteral("Matière d'enseignement %1").arg(m + 1)};
                // Cycles through 1 to 4: subject 3 has 4, subject 4 has 1 again.
                l.coefficient = 1 + m % 4;
                Note n;
                n.id = QStringLiteral("n%1-%2").arg(e).arg(m);
                // Marks run from 6.25 to 19.25; student 10 in subject 5 gets 6 + 15 % 14 + 0.25 =
                // 7.25.
                n.valeur = 6 + (e + m) % 14 + 0.25;
                // Absent where the indices add up to 0, 23, 46 or 69; the mark's value stays set.
                n.absent = (e + m) % 23 == 0;
                l.note = n;
                l.moyenneClasse = 11.256;
                l.minClasse = 4.5;
                l.maxClasse = 18.75;
                b.lignes.push_back(l);
            }
            out.push_back(std::move(b));
        }
        return out;
    }();
    return cartes;
}

// One iteration covers the whole class, so the reported time is for 60 cards, not one.
void BM_BulletinsGenerer(benchmark::State& state) {
    for (auto _ : state)
        for (const Bulletin& b : classe())
            benchmark::DoNotOptimize(BulletinPdfGenerator::mettreEnPage(b).toPdf());
}
BENCHMARK(BM_BulletinsGenerer)->Unit(benchmark::kMillisecond);

// Layout and text extraction happen before the timed loop, so only the painting is measured. All
// the text uses a single font of size 9.
void BM_LignesPeintesBrutes(benchmark::State& state) {
    std::vector<bench::PageTexts> cartes;
    for (const Bulletin& b : classe())
        cartes.push_back(bench::pageTexts(BulletinPdfGenerator::mettreEnPage(b)));
    pdf::TextStyle corps;
    corps.size = 9;
    const QFont police = pdf::documentFont(corps);
    for (auto _ : state)
        for (const auto& pages : cartes)
            benchmark::DoNotOptimize(bench::paintTextsRaw(pages, police, pdf::PageFormat::a4()));
}
BENCHMARK(BM_LignesPeintesBrutes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication, which picks its platform plugin when constructed.
    bench::preferOffscreen();
    QApplication app(argc, argv);
    // The names must match the benchmark functions above, or the times are not found.
    bench::TimesReporter reporter([](const bench::TimesReporter& times) {
        const double cartes = times.time("BM_BulletinsGenerer");
        const double brut = times.time("BM_LignesPeintesBrutes");
        // Both times must be positive, which also rules out dividing by zero. With 300 ms against
        // 100 ms the ratio printed is 3.00.
        if (cartes > 0 && brut > 0)
            std::printf("ratio report cards PDF / raw text painting: %.2f (%.2f ms against %.2f ms)\n",
                        cartes / brut, cartes, brut);
    });
    bench::runReported(argc, argv, reporter);
    return 0;
}
