// A statement of 500 printed lines and a batch of 200 receipts, laid out and written to PDF, each
// against the raw floor: the same texts painted at the same places straight onto a QPdfWriter.
#include "bench/support/bench_support.h"
#include "bench/support/raw_pdf_text.h"
#include "features/vacataires/presentation/pdf/etat_vacation_pdf_generator.h"
#include "features/vacataires/presentation/pdf/quittance_vacation_pdf_generator.h"
#include "framework/pdf/fonts.h"
#include "framework/pdf/page_format.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace korvane;
using namespace korvane::vacataires;

namespace {

// Built once, at the first call, then shared by reference with the benchmarks and with
// quittances(), so the data must stay constant.
const EtatVacation& etat() {
    static const EtatVacation e = [] {
        EtatVacation ev;
        ev.nom = QStringLiteral("Institut Les Palmiers");
        ev.sousTitre = QStringLiteral("Enseignement supérieur privé");
        ev.adresse = QStringLiteral("BP 2417 Niamey");
        ev.telephone = QStringLiteral("+227 20 00 00 00");
        ev.moisPaie = QStringLiteral("2026-03");
        ev.colonnes = {QStringLiteral("Campus"), QStringLiteral("Annexe"), QStringLiteral("Clinique")};
        for (int i = 0; i < 500; ++i) {
            LigneEtatVacation l;
            l.contratId = QStringLiteral("ctr_%1").arg(i);
            l.nomComplet = QStringLiteral("KOUNTCHÉ Aminata %1").arg(i);
            l.discipline = QStringLiteral("Physique-Chimie");
            // The figures agree with each other: 4.5 h at 3000, 2 h at 3000 and 1.5 h at 2500 give
            // 13500, 6000 and 3750, so brut is 23250. Two percent of it is 465, and 23250 - 465 -
            // 5000 leaves a net of 17785.
            l.heures = {4.5, 2, 1.5};
            l.taux = {3000, 3000, 2500};
            l.montants = {13500, 6000, 3750};
            l.cumulHeures = 8;
            l.brut = 23250;
            l.tauxIsbPourcent = 2;
            l.isb = 465;
            l.avances = 5000;
            l.cumulAutresRetenues = 5000;
            l.net = 17785;
            // Even lines are paid and odd ones are not, so the statement shows both cases, 250
            // lines of each.
            if (i % 2 == 0) {
                l.paiement = PaiementVacation{};
                l.paiement->numeroQuittance = QStringLiteral("QV-2026-%1").arg(i);
                l.paiement->datePaiement = QStringLiteral("2026-03-05T09:00:00Z");
            }
            ev.lignes.push_back(std::move(l));
        }
        return ev;
    }();
    return e;
}

// Receipts built once from the shared statement, so etat() is built first if it wasn't already.
const std::vector<QuittanceVacation>& quittances() {
    static const std::vector<QuittanceVacation> qs = [] {
        std::vector<QuittanceVacation> out;
        const EtatVacation& e = etat();
        for (int i = 0; i < 200; ++i) {
            // The factor 2 picks even lines only, the ones that carry a payment. The last index is
            // 2 * 199 = 398, inside the 500 lines; more than 250 receipts would run past the end.
            QuittanceVacation q = QuittanceVacation::depuisLigne(e, e.lignes[static_cast<size_t>(2 * i)]);
            // Receipts 0, 10, 20 and so on up to 190 are cancelled: 20 of the 200.
            if (i % 10 == 0)
                q.statut = QStringLiteral("annule");
            out.push_back(std::move(q));
        }
        return out;
    }();
    return qs;
}

void BM_EtatGenerer(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(EtatVacationPdfGenerator().generer(etat()).toPdf());
}
BENCHMARK(BM_EtatGenerer)->Unit(benchmark::kMillisecond);

void BM_EtatBrut(benchmark::State& state) {
    // The texts are taken from the generated document itself, before the timed loop, so the floor
    // pays for painting them and not for laying them out.
    const auto pages = bench::pageTexts(EtatVacationPdfGenerator().generer(etat()));
    pdf::TextStyle corps;
    // One font serves every text of the floor, whatever styles the document uses.
    corps.size = 6.5;
    const QFont police = pdf::documentFont(corps);
    state.counters["pages"] = double(pages.size());
    // The landscape format belongs to the statement; the receipts below are painted on upright A4.
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::paintTextsRaw(pages, police, pdf::PageFormat::a4().landscape()));
}
BENCHMARK(BM_EtatBrut)->Unit(benchmark::kMillisecond);

void BM_QuittancesGenerer(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(QuittanceVacationPdfGenerator().generer(quittances()).toPdf());
}
BENCHMARK(BM_QuittancesGenerer)->Unit(benchmark::kMillisecond);

void BM_QuittancesBrut(benchmark::State& state) {
    // As for the statement, generation and extraction stay outside the timed loop.
    const auto pages = bench::pageTexts(QuittanceVacationPdfGenerator().generer(quittances()));
    pdf::TextStyle corps;
    corps.size = 8.5;
    const QFont police = pdf::documentFont(corps);
    state.counters["pages"] = double(pages.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::paintTextsRaw(pages, police, pdf::PageFormat::a4()));
}
BENCHMARK(BM_QuittancesBrut)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, whose constructor chooses the platform plug-in.
    bench::preferOffscreen();
    QApplication app(argc, argv);
    bench::TimesReporter reporter([](const bench::TimesReporter& times) {
        // Looks times up by benchmark name, so the strings passed below must match the registered
        // function names. Both times must be above zero, which also keeps the division defined.
        const auto ratio = [&](const char* nom, const char* doc, const char* brut) {
            const double d = times.time(doc);
            const double b = times.time(brut);
            if (d > 0 && b > 0)
                std::printf("ratio %s PDF / raw text painting: %.2f (%.2f ms against %.2f ms)\n", nom, d / b,
                            d, b);
        };
        ratio("statement", "BM_EtatGenerer", "BM_EtatBrut");
        ratio("receipts", "BM_QuittancesGenerer", "BM_QuittancesBrut");
    });
    bench::runReported(argc, argv, reporter);
    return 0;
}
