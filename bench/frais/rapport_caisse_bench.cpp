// The cash report of 5 000 payments (tree, layout, PDF writing) against the raw floor: painting the
// same lines of text, at the places the layout gave them, page after page on one A4 QPdfWriter.
#include "bench/support/bench_support.h"
#include "bench/support/raw_pdf_text.h"
#include "core/pdf/en_tete_etablissement.h"
#include "features/frais/journal/presentation/pdf/rapport_caisse_pdf_generator.h"
#include "framework/pdf/fonts.h"
#include "framework/pdf/page_format.h"

#include <QApplication>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace korvane;

namespace {

constexpr int kPaiements = 5000;
// The payments are spaced 500 seconds apart from this start, so the last one (i = 4999) falls on
// 29 March, inside the period. Raising kPaiements or the spacing much further would push payments
// past kFin.
const QDateTime kDebut(QDate(2025, 3, 1), QTime(0, 0));
const QDateTime kFin(QDate(2025, 3, 31), QTime(23, 59, 59));

User caissier() {
    User user;
    user.nom = QStringLiteral("Idrissa");
    user.prenom = QStringLiteral("Oumarou");
    user.email = QStringLiteral("caisse@lespalmiers.test");
    return user;
}

// A month of a large school: 5 000 payments of 400 students over every mode, one in 20 cancelled.
std::vector<Paiement> paiements() {
    static constexpr ModePaiement modes[] = {ModePaiement::especes,       ModePaiement::airtelMoney,
                                             ModePaiement::nitaTransfert, ModePaiement::amanata,
                                             ModePaiement::cheque,        ModePaiement::virement};
    std::vector<Paiement> liste;
    liste.reserve(kPaiements);
    for (int i = 0; i < kPaiements; ++i) {
        Paiement p;
        p.id = QStringLiteral("pmt_%1").arg(i);
        // Padded to six digits: i = 42 gives REC-2025-000042.
        p.numeroRecu = QStringLiteral("REC-2025-%1").arg(i, 6, 10, QLatin1Char('0'));
        // The same key format and the same 400 as in noms(), so each payment finds its student's
        // name. Change them together.
        p.eleveId = QStringLiteral("eleve_%1").arg(i % 400);
        // Amounts stay between 5 000 and 124 999. As 7919 shares no factor with 120 000, the 5 000
        // payments get distinct amounts: i = 16 gives 126 704 % 120 000 = 6 704, hence 11 704.
        p.montantTotal = 5000 + (i * 7919) % 120000;
        p.mode = modes[i % 6];
        // i = 7, 27, 47 and so on, 250 payments in all. The step of 20 does not line up with the 6
        // modes, so cancellations fall on several of them.
        p.statut = i % 20 == 7 ? StatutPaiement::annule : StatutPaiement::valide;
        p.datePaiement = kDebut.addSecs(qint64(i) * 500);
        liste.push_back(std::move(p));
    }
    return liste;
}

RapportCaissePdfGenerator::Noms noms() {
    RapportCaissePdfGenerator::Noms n;
    for (int i = 0; i < 400; ++i)
        n.insert(QStringLiteral("eleve_%1").arg(i), QStringLiteral("Aïcha Mariam ISSOUFOU-%1").arg(i));
    return n;
}

void BM_RapportGenerer(benchmark::State& state) {
    // Inputs are built before the loop, so only the generator is timed. It returns a coroutine
    // task, which waitFor runs to its end before the next iteration starts.
    const User user = caissier();
    const auto n = noms();
    const auto p = paiements();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            QCoro::waitFor(RapportCaissePdfGenerator::generer(user, n, p, kDebut, kFin)));
}
BENCHMARK(BM_RapportGenerer)->Unit(benchmark::kMillisecond);

// The tree and its layout alone, without writing the PDF.
void BM_RapportMiseEnPage(benchmark::State& state) {
    const User user = caissier();
    const auto n = noms();
    const auto p = paiements();
    for (auto _ : state)
        benchmark::DoNotOptimize(RapportCaissePdfGenerator::mettreEnPage(user, n, p, kDebut, kFin));
}
BENCHMARK(BM_RapportMiseEnPage)->Unit(benchmark::kMillisecond);

void BM_LignesPeintesBrutes(benchmark::State& state) {
    // The layout is computed once, ahead of the loop, so the floor times painting alone on text
    // whose places are already known.
    const auto pages = bench::pageTexts(
        RapportCaissePdfGenerator::mettreEnPage(caissier(), noms(), paiements(), kDebut, kFin));
    // One font serves for all the text, and it is created outside the loop so that its lookup is
    // not counted.
    pdf::TextStyle corps;
    corps.size = 8.5;
    const QFont police = pdf::documentFont(corps);
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::paintTextsRaw(pages, police, pdf::PageFormat::a4()));
    // Shows how many pages one iteration paints, to put the time in proportion.
    state.counters["pages"] = double(pages.size());
}
BENCHMARK(BM_LignesPeintesBrutes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Has to come before the QApplication, which picks its platform plugin while it is
    // constructed.
    bench::preferOffscreen();
    QApplication app(argc, argv);
    // Process-wide state, filled before runReported so that it is in place when the benchmarks
    // start.
    EnTeteEtablissement::courant =
        EnTeteEtablissement{.nom = QStringLiteral("Complexe scolaire Les Palmiers"),
                            .sousTitre = QStringLiteral("Enseignement général"),
                            .telephone = QStringLiteral("20 73 41 52")};
    bench::TimesReporter reporter([](const bench::TimesReporter& times) {
        // Both names must match the registered functions. The layout benchmark has no part in the
        // ratio; it shows how much of the full time goes into the tree and its layout.
        const double rapport = times.time("BM_RapportGenerer");
        const double brut = times.time("BM_LignesPeintesBrutes");
        if (rapport > 0 && brut > 0)
            std::printf("ratio cash report bytes / raw A4 text painting: %.2f (%.1f ms against %.1f ms)\n",
                        rapport / brut, rapport, brut);
    });
    bench::runReported(argc, argv, reporter);
    return 0;
}
