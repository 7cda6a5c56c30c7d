// The LMD transcripts of a promotion (60 students, two semesters each, "bulletin" layout, 12
// elements a semester) laid out and written to PDF, against the raw floor: painting the same
// lines of text, at the places the layout gave them, straight onto a QPdfWriter.
#include "bench/support/bench_support.h"
#include "bench/support/raw_pdf_text.h"
#include "features/lmd/presentation/pdf/releve_notes_pdf.h"
#include "framework/pdf/fonts.h"
#include "framework/pdf/page_format.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace korvane;

namespace {

// Builds 120 transcripts in memory, two for each of 60 students, and times three things on them:
// the full PDF, the layout alone and the bare painting of their text. The vector is a
// function-local static, made on the first call and returned by reference, so the benchmarks share
// the same data. The painting benchmark replays the lines that the generator's layout produced.
// Main's reporter callback then compares the full generation with that painting.
const std::vector<ReleveNotes>& promotion() {
    static const std::vector<ReleveNotes> releves = [] {
        std::vector<ReleveNotes> out;
        for (int e = 0; e < 60; ++e)
            for (int s = 1; s <= 2; ++s) {
                ReleveNotes r;
                r.nom = QStringLiteral("Institut supérieur Les Palmiers");
                r.tutelles = {QStringLiteral("Ministère de l'Enseignement supérieur")};
                r.ville = QStringLiteral("Niamey");
                r.libelle = QStringLiteral("Master Santé publique");
                r.specialite = QStringLiteral("Épidémiologie");
                r.modeleReleve = QStringLiteral("bulletin");
                r.nomComplet = QStringLiteral("ÉTUDIANT%1 Aïcha Mariam").arg(e);
                r.matricule = QStringLiteral("MSP-2025-%1").arg(e, 4, 10, QLatin1Char('0'));
                // Months stay within 1 to 12 and days within 1 to 28, so the date is valid for any
                // student number, February included.
                r.dateNaissance = QDate(2000, 1 + e % 12, 1 + e % 28);
                r.lieuNaissance = QStringLiteral("Niamey");
                r.anneeAcademique = QStringLiteral("2025-2026");
                r.classe = QStringLiteral("M1");
                r.semestre = s;
                for (int u = 0; u < 4; ++u) {
                    UeReleve ue;
                    // Each arg() fills the lowest placeholder left, so semester 2 with u = 0 gives
                    // "SP21".
                    ue.code = QStringLiteral("SP%1%2").arg(s).arg(u + 1);
                    ue.libelle = QStringLiteral("Unité d'enseignement fondamentale %1").arg(u + 1);
                    // Four units of 7.5 make the 30 credits set on the transcript below.
                    ue.ects = 7.5;
                    ue.creditsAcquis = 7.5;
                    // Varies from 11.125 to 16.125 with the student and the unit, so neighbouring
                    // transcripts do not carry the same figures.
                    ue.moyenne = 11 + (e + u) % 6 + 0.125;
                    ue.decision = QStringLiteral("VALIDE");
                    // Three elements in each of the four units give the twelve of a semester.
                    // Their last value runs from 9.5 to 17.5.
                    for (int c = 0; c < 3; ++c)
                        ue.ecs.push_back(
                            {QStringLiteral("Élément constitutif numéro %1 de l'unité").arg(c + 1), 2,
                             20 + 5 * c, 9 + (e + c + u) % 9 + 0.5});
                    r.ues.push_back(ue);
                }
                r.credits = 30;
                r.creditsValides = 30;
                r.moyenne = 13.4;
                r.decision = QStringLiteral("VALIDE");
                r.observation = QStringLiteral("Assez bien");
                out.push_back(r);
            }
        return out;
    }();
    return releves;
}

void BM_ReleveNotesGenerer(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ReleveNotesPdfGenerator::generer(promotion()));
}
BENCHMARK(BM_ReleveNotesGenerer)->Unit(benchmark::kMillisecond);

// The tree and its layout alone, without writing the PDF.
void BM_ReleveNotesMiseEnPage(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ReleveNotesPdfGenerator::mettreEnPage(promotion()));
}
BENCHMARK(BM_ReleveNotesMiseEnPage)->Unit(benchmark::kMillisecond);

void BM_LignesPeintesBrutes(benchmark::State& state) {
    // Laying out and collecting the texts happens once, ahead of the loop, so the floor holds
    // painting time only.
    const auto pages = bench::pageTexts(ReleveNotesPdfGenerator::mettreEnPage(promotion()));
    pdf::TextStyle corps;
    corps.size = 7.5;
    // One font at 7.5 points serves for the whole painting; the raw side does not follow style
    // changes from line to line.
    const QFont police = pdf::documentFont(corps);
    // Reported so that the time can be read against the number of pages painted.
    state.counters["pages"] = double(pages.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::paintTextsRaw(pages, police, pdf::PageFormat::a4()));
}
BENCHMARK(BM_LignesPeintesBrutes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Must precede QApplication, because Qt settles its platform plugin in that constructor.
    bench::preferOffscreen();
    QApplication app(argc, argv);
    bench::TimesReporter reporter([](const bench::TimesReporter& times) {
        const double releves = times.time("BM_ReleveNotesGenerer");
        const double brut = times.time("BM_LignesPeintesBrutes");
        // With a command-line filter one of the two may not have run; the ratio is printed only
        // when both times are positive.
        if (releves > 0 && brut > 0)
            std::printf("ratio LMD transcripts PDF / raw text painting: %.2f (%.2f ms against %.2f ms)\n",
                        releves / brut, releves, brut);
    });
    bench::runReported(argc, argv, reporter);
    return 0;
}
