// The ledger of 300 staff and a batch of 300 payslips, laid out and written to PDF, each against
// the raw floor: the same texts painted at the same places straight onto a QPdfWriter.
#include "bench/support/bench_support.h"
#include "bench/support/raw_pdf_text.h"
#include "features/rh/presentation/pdf/bulletin_paie_pdf_generator.h"
#include "features/rh/presentation/pdf/livre_paie_pdf_generator.h"
#include "framework/pdf/fonts.h"
#include "framework/pdf/page_format.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace korvane;

namespace {

// Times the making of two payroll PDFs, a ledger and a batch of payslips, and sets each against
// painting the same texts with no layout work. The sample data sits in function-local statics
// shared by the benchmarks. A raw benchmark first generates the document once, pulls out its texts
// page by page, then paints those in its loop. When the runs are over, main's reporter looks up
// the times by benchmark name and prints one ratio per document.
constexpr int kEffectif = 300;

EtablissementPaie etablissement() {
    EtablissementPaie e;
    e.nom = QStringLiteral("Complexe scolaire Les Palmiers");
    e.adresse = QStringLiteral("BP 2417 Niamey");
    e.telephone = QStringLiteral("+227 20 00 00 00");
    e.numeroEmployeur = QStringLiteral("EMP-778");
    e.email = QStringLiteral("contact@palmiers.test");
    return e;
}

const LivrePaie& livre() {
    static const LivrePaie l = [] {
        LivrePaie lv;
        lv.etablissement = etablissement();
        lv.moisPaie = QStringLiteral("2026-03");
        for (int i = 0; i < kEffectif; ++i) {
            LigneLivre ligne;
            ligne.nomComplet = QStringLiteral("EMPLOYÉ%1 Aïcha Mariam").arg(i);
            // Odd rows get 30 days and even rows 15.5, so the column shows both whole and
            // fractional values.
            ligne.joursTravailles = i % 2 ? 30 : 15.5;
            // The amount grows by 37 per row, from 100000 to 111063 in row 299, so the texts
            // differ from one row to the next.
            for (const QString& cle : LigneLivre::colonnes())
                ligne.valeurs.push_back({cle, 100000 + i * 37});
            lv.lignes.push_back(std::move(ligne));
        }
        // The totals are a fixed figure, not the sum of the rows, so changing the row amounts
        // leaves them as they are.
        for (const QString& cle : LigneLivre::colonnes())
            lv.totaux.push_back({cle, 31234567});
        for (const QString& cle : LigneLivre::clesRecapitulatif())
            lv.recapitulatif.push_back({cle, 31234567});
        return lv;
    }();
    return l;
}

const std::vector<FichePaie>& fiches() {
    static const std::vector<FichePaie> f = [] {
        std::vector<FichePaie> out;
        for (int i = 0; i < kEffectif; ++i) {
            FichePaie fp;
            fp.numero = QStringLiteral("FP-202603-%1").arg(i);
            fp.employeId = QStringLiteral("emp_%1").arg(i);
            fp.moisPaie = QStringLiteral("2026-03");
            // The base salary alone varies among the amounts; gross and net are constants and are
            // not worked out from it or from the lines.
            fp.salaireBaseFcfa = 100000 + i;
            fp.joursTravailles = 22;
            fp.brutFcfa = 150000;
            fp.netFcfa = 120000;
            fp.lignes = {{QStringLiteral("Logement"), 20000}, {QStringLiteral("Prime"), 5000}};
            Employe e;
            e.nom = QStringLiteral("Diallo");
            e.prenoms = QStringLiteral("Awa %1").arg(i);
            e.fonction = QStringLiteral("Enseignante");
            fp.employe = e;
            out.push_back(std::move(fp));
        }
        return out;
    }();
    return f;
}

void BM_LivreGenerer(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(LivrePaiePdfGenerator().generer(livre()).toPdf());
}
BENCHMARK(BM_LivreGenerer)->Unit(benchmark::kMillisecond);

void BM_LivreBrut(benchmark::State& state) {
    // Generated once before the loop, so layout stays out of the raw time.
    const auto pages = bench::pageTexts(LivrePaiePdfGenerator().generer(livre()));
    pdf::TextStyle corps;
    // One font at one size serves all the raw text, whatever styles the ledger itself uses.
    corps.size = 6;
    const QFont police = pdf::documentFont(corps);
    state.counters["pages"] = double(pages.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::paintTextsRaw(pages, police, pdf::PageFormat::a4().landscape()));
}
BENCHMARK(BM_LivreBrut)->Unit(benchmark::kMillisecond);

// Times the whole path, from the data through the layout to the PDF bytes, for one document that
// holds the full batch.
void BM_BulletinsGenerer(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(BulletinPaiePdfGenerator().generer(etablissement(), fiches()).toPdf());
}
BENCHMARK(BM_BulletinsGenerer)->Unit(benchmark::kMillisecond);

// Same method as the ledger's floor, but on upright A4 pages and with a body size of 8.6.
void BM_BulletinsBrut(benchmark::State& state) {
    const auto pages = bench::pageTexts(BulletinPaiePdfGenerator().generer(etablissement(), fiches()));
    pdf::TextStyle corps;
    corps.size = 8.6;
    const QFont police = pdf::documentFont(corps);
    state.counters["pages"] = double(pages.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::paintTextsRaw(pages, police, pdf::PageFormat::a4()));
}
BENCHMARK(BM_BulletinsBrut)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication, because Qt picks its platform plugin when that object is
    // built.
    bench::preferOffscreen();
    QApplication app(argc, argv);
    bench::TimesReporter reporter([](const bench::TimesReporter& times) {
        const auto ratio = [&](const char* nom, const char* doc, const char* brut) {
            const double d = times.time(doc);
            const double b = times.time(brut);
            // A benchmark left out by a command-line filter has no time to compare, so the line is
            // printed when both are above zero. This also keeps the division defined: 300 ms
            // against 100 ms prints 3.00.
            if (d > 0 && b > 0)
                std::printf("ratio %s PDF / raw text painting: %.2f (%.2f ms against %.2f ms)\n", nom, d / b,
                            d, b);
        };
        // The names must match the registered function names exactly, as they are the keys for the
        // lookup.
        ratio("ledger", "BM_LivreGenerer", "BM_LivreBrut");
        ratio("payslips", "BM_BulletinsGenerer", "BM_BulletinsBrut");
    });
    bench::runReported(argc, argv, reporter);
    return 0;
}
