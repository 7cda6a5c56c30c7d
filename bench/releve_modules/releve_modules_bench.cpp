// The module transcripts of a 60-student class with 30 modules in the "bulletin" layout, laid
// out and written to PDF, against the raw floor: painting the same lines of text, at the places
// the layout gave them, straight onto a QPdfWriter, page after page.
#include "bench/support/bench_support.h"
#include "bench/support/raw_pdf_text.h"
#include "features/bulletins/presentation/pdf/releve_modules_pdf.h"
#include "framework/pdf/fonts.h"
#include "framework/pdf/page_format.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace korvane;

namespace {

// Builds one class in memory and times three things on it: the full PDF of its transcripts, the
// layout alone and the bare painting of the same text. The class is a function-local static, made
// on the first call and shared by reference, and its whole list of students is passed as the
// selection to print. The painting benchmark uses the lines of the generator's own layout. Main's
// reporter callback prints the ratio of full generation to painting.
const RelevesModules& classe() {
    static const RelevesModules r = [] {
        RelevesModules c;
        c.modele = QStringLiteral("bulletin");
        c.ecole = QStringLiteral("Complexe scolaire Les Palmiers");
        c.classe = QStringLiteral("Tle C");
        c.filiere = QStringLiteral("Sciences et techniques industrielles");
        c.anneeAcademique = QStringLiteral("2025-2026");
        c.tutelles = {QStringLiteral("Ministère de l'Enseignement professionnel et technique")};
        c.coordonnees = {QStringLiteral("BP 2417, quartier Plateau"), QStringLiteral("Tél. 20 73 41 52")};
        c.ville = QStringLiteral("Niamey");
        for (int m = 0; m < 30; ++m) {
            ModuleMaquette module;
            // The students' marks below carry the same "m0" to "m29" identifiers, which tie a mark
            // to its module.
            module.matiereClasseId = QStringLiteral("m%1").arg(m);
            module.libelle = QStringLiteral("Module professionnel numéro %1").arg(m + 1);
            // Coefficients cycle through 1, 2 and 3; over 30 modules they add up to 60, the
            // totalCoefficients given to the students.
            module.coefficient = 1 + m % 3;
            // True for the last module only, so the layout also meets a module with this flag.
            module.sansBilan = m == 29;
            c.modules.push_back(module);
        }
        for (int e = 0; e < 60; ++e) {
            EleveReleve eleve;
            eleve.eleveId = QStringLiteral("e%1").arg(e);
            eleve.nomComplet = QStringLiteral("ÉLÈVE%1 Aïcha Mariam").arg(e);
            eleve.matricule = QStringLiteral("LP-2025-%1").arg(e, 4, 10, QLatin1Char('0'));
            // Days stop at 28, so the date exists in whichever month the student number gives.
            eleve.dateNaissance = QDate(2008, 1 + e % 12, 1 + e % 28);
            eleve.lieuNaissance = QStringLiteral("Niamey");
            // Marks run from 8.25 to 19.25 and the decision agrees with a pass mark of 10: a
            // remainder of 2 gives 10.25 and "VALIDE", a remainder of 1 gives 9.25 and "NON
            // VALIDE".
            for (int m = 0; m < 30; ++m)
                eleve.modules.push_back({QStringLiteral("m%1").arg(m), 8 + (e + m) % 12 + 0.25,
                                         (e + m) % 12 >= 2 ? QStringLiteral("VALIDE") : QStringLiteral("NON VALIDE")});
            eleve.totalNotes = 700.5;
            eleve.totalCoefficients = 60;
            // Agrees with the two totals above: 700.5 / 60 = 11.675, rounded to 11.68.
            eleve.moyenne = 11.68;
            eleve.observationGenerale = QStringLiteral("AJOURNE(E)");
            c.eleves.push_back(eleve);
        }
        return c;
    }();
    return r;
}

void BM_RelevesGenerer(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ReleveModulesPdfGenerator::generer(classe(), classe().eleves));
}
BENCHMARK(BM_RelevesGenerer)->Unit(benchmark::kMillisecond);

// The tree and its layout alone, without writing the PDF.
void BM_RelevesMiseEnPage(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ReleveModulesPdfGenerator::mettreEnPage(classe(), classe().eleves));
}
BENCHMARK(BM_RelevesMiseEnPage)->Unit(benchmark::kMillisecond);

void BM_LignesPeintesBrutes(benchmark::State& state) {
    // Computed outside the loop, so the time measured below holds no layout work.
    const auto pages = bench::pageTexts(ReleveModulesPdfGenerator::mettreEnPage(classe(), classe().eleves));
    pdf::TextStyle corps;
    // The raw text is painted in this one size, whatever sizes the layout used.
    corps.size = 9;
    const QFont police = pdf::documentFont(corps);
    state.counters["pages"] = double(pages.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::paintTextsRaw(pages, police, pdf::PageFormat::a4()));
}
BENCHMARK(BM_LignesPeintesBrutes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Comes before QApplication because the platform plugin is chosen in its constructor.
    bench::preferOffscreen();
    QApplication app(argc, argv);
    bench::TimesReporter reporter([](const bench::TimesReporter& times) {
        const double releves = times.time("BM_RelevesGenerer");
        const double brut = times.time("BM_LignesPeintesBrutes");
        // Prints only when both benchmarks have a positive time, which also keeps the division
        // valid under a command-line filter.
        if (releves > 0 && brut > 0)
            std::printf("ratio module transcripts PDF / raw text painting: %.2f (%.2f ms against %.2f ms)\n",
                        releves / brut, releves, brut);
    });
    bench::runReported(argc, argv, reporter);
    return 0;
}
