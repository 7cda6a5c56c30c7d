// Generating the receipt bytes (tree, layout, PDF writing) against the raw floor: painting the
// same lines of text, at the places the layout gave them, on one A5 QPdfWriter page.
#include "bench/support/bench_support.h"
#include "bench/support/raw_pdf_text.h"
#include "core/pdf/en_tete_etablissement.h"
#include "features/frais/recu/presentation/pdf/recu_paiement_pdf_generator.h"
#include "framework/pdf/fonts.h"
#include "framework/pdf/page_format.h"

#include <QApplication>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace korvane;

namespace {

User caissier() {
    User user;
    user.nom = QStringLiteral("Idrissa");
    user.prenom = QStringLiteral("Oumarou");
    return user;
}

Eleve eleve() {
    Eleve e;
    e.matricule = QStringLiteral("MAT-2024-0042");
    e.nom = QStringLiteral("Issoufou");
    e.prenoms = QStringLiteral("Aïcha Mariam");
    return e;
}

// A mobile payment over four fee lines, the usual size of a receipt.
Paiement paiement() {
    Paiement p;
    p.numeroRecu = QStringLiteral("REC-2024-000123");
    p.anneeAcademique = QStringLiteral("2024-2025");
    // Equals the sum of the four allocations below: 25 000 + 60 000 + 60 000 + 42 500 = 187 500.
    // Change them together so the receipt stays consistent.
    p.montantTotal = 187500;
    p.mode = ModePaiement::airtelMoney;
    p.referenceTransaction = QStringLiteral("AM240915.1234");
    p.numeroTelephoneEmetteur = QStringLiteral("96 12 34 56");
    p.datePaiement = QDateTime(QDate(2024, 10, 7), QTime(9, 5));
    p.allocations = {{QStringLiteral("ln_inscription"), 25000},
                     {QStringLiteral("ln_t1"), 60000},
                     {QStringLiteral("ln_t2"), 60000},
                     {QStringLiteral("ln_tenue"), 42500}};
    return p;
}

void BM_RecuGenerer(benchmark::State& state) {
    // The inputs are fixed and built once, so each iteration produces the same receipt and only
    // the generator is timed.
    const User user = caissier();
    const Eleve e = eleve();
    const Paiement p = paiement();
    for (auto _ : state)
        benchmark::DoNotOptimize(QCoro::waitFor(RecuPaiementPdfGenerator::generer(user, e, p)));
}
BENCHMARK(BM_RecuGenerer)->Unit(benchmark::kMillisecond);

// The tree and its layout alone, without writing the PDF.
void BM_RecuMiseEnPage(benchmark::State& state) {
    // Same inputs as BM_RecuGenerer, so the gap between the two timings is roughly the cost of
    // writing the PDF.
    const User user = caissier();
    const Eleve e = eleve();
    const Paiement p = paiement();
    for (auto _ : state)
        benchmark::DoNotOptimize(RecuPaiementPdfGenerator::mettreEnPage(user, e, p));
}
BENCHMARK(BM_RecuMiseEnPage)->Unit(benchmark::kMillisecond);

void BM_TextesPeintsBruts(benchmark::State& state) {
    // Takes the text of the first page only, laid out once before the loop. The comparison
    // therefore counts on the receipt fitting on one page: text that ran on to a second would be
    // in the receipt's time but not in the floor's. Indexing page 0 also requires a layout with at
    // least one page.
    const bench::PageTexts textes{
        RecuPaiementPdfGenerator::mettreEnPage(caissier(), eleve(), paiement()).pages[0].textItems()};
    // A single size for all the text, with the font resolved before timing starts, so the floor
    // carries no style changes.
    pdf::TextStyle corps;
    corps.size = 9;
    const QFont police = pdf::documentFont(corps);
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::paintTextsRaw(textes, police, pdf::PageFormat::a5()));
}
BENCHMARK(BM_TextesPeintsBruts)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Must precede the QApplication, whose constructor chooses the platform plugin.
    bench::preferOffscreen();
    QApplication app(argc, argv);
    // Shared by the whole process, so it is set once here, ahead of the runs, and left alone while
    // they are timed.
    EnTeteEtablissement::courant =
        EnTeteEtablissement{.nom = QStringLiteral("Complexe scolaire Les Palmiers"),
                            .sousTitre = QStringLiteral("Enseignement général"),
                            .telephone = QStringLiteral("20 73 41 52")};
    // Runs with the collected times. If either benchmark has no positive time, the line is left
    // out and nothing is divided by zero.
    bench::TimesReporter reporter([](const bench::TimesReporter& times) {
        const double recu = times.time("BM_RecuGenerer");
        const double brut = times.time("BM_TextesPeintsBruts");
        if (recu > 0 && brut > 0)
            std::printf("ratio receipt bytes / raw A5 text painting: %.2f (%.2f ms against %.2f ms)\n",
                        recu / brut, recu, brut);
    });
    bench::runReported(argc, argv, reporter);
    return 0;
}
