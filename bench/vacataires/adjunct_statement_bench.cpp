// The statement page showing a statement of 1 000 lines (its summary, the line cards laid out and
// the visible ones painted) against building the same texts in a plain loop. The ratio printed
// at the end is what to watch; the goal is at most 5.
#include "bench/support/bench_support.h"
#include "core/auth/session_providers.h"
#include "core/utils/currency_formatter.h"
#include "features/vacataires/presentation/pages/etat_vacation_page.h"
#include "features/vacataires/presentation/pdf/etat_vacation_pdf_generator.h"
#include "features/vacataires/presentation/providers/vacataires_providers.h"
#include "framework/state/provider_scope.h"

#include <QApplication>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace korvane;
using namespace korvane::vacataires;

namespace {

// Returns a fresh statement by value; each benchmark takes its own before its timing starts.
EtatVacation etat() {
    EtatVacation ev;
    ev.moisPaie = QStringLiteral("2026-02");
    ev.colonnes = {QStringLiteral("LES PALMIERS"), QStringLiteral("ANNEXE"), QStringLiteral("AUTRES")};
    ev.cloture = EvenementEtat{QDateTime(QDate(2026, 3, 2), QTime(9, 15)), QStringLiteral("Awa"), std::nullopt};
    for (int i = 0; i < 1000; ++i) {
        LigneEtatVacation l;
        l.contratId = QStringLiteral("ctr_%1").arg(i);
        l.nomComplet = QStringLiteral("KOUNTCHÉ Aminata %1").arg(i);
        l.discipline = QStringLiteral("Physique-Chimie");
        l.heures = {4.5, i % 3 == 0 ? 2.0 : 0.0, 1.5};
        l.cumulHeures = l.heures[0] + l.heures[1] + l.heures[2];
        l.brut = 23250;
        l.isb = 465;
        l.cumulAutresRetenues = i % 4 == 0 ? 5000 : 0;
        l.net = l.brut - l.isb - l.cumulAutresRetenues;
        l.saisie = true;
        // Even lines are paid, so 500 of the 1000 count as such in the loop's totals.
        if (i % 2 == 0) {
            l.paiement = PaiementVacation{};
            l.paiement->numeroQuittance = QStringLiteral("QV-2026-%1").arg(i);
        }
        ev.lignes.push_back(std::move(l));
    }
    return ev;
}

// Times by label, filled through bench::timed and read by main under the same keys, "boucle" and
// "page".
std::map<std::string, double> ns;

// What the page writes, straight.
void BM_TextesBoucle(benchmark::State& state) {
    const EtatVacation e = etat();
    bench::timed(state, ns, "boucle", [&] {
        QStringList textes;
        qint64 brut = 0;
        qint64 net = 0;
        qint64 netPaye = 0;
        double heures = 0;
        int payees = 0;
        // One pass gathers the totals and the texts of each line. With this data it ends at 500
        // paid lines, 6668 hours, a brut of 23250000, a net of 21535000 and a paid net of
        // 10142500.
        for (const LigneEtatVacation& l : e.lignes) {
            brut += l.brut;
            net += l.net;
            heures += l.cumulHeures;
            if (l.paiement) {
                ++payees;
                netPaye += l.net;
            }
            QStringList sites;
            for (size_t i = 0; i < 3; ++i)
                if (l.heures[i] > 0)
                    sites << e.colonnes[i] + QStringLiteral(" : ") + heuresPdf(l.heures[i]) + QStringLiteral(" h");
            // discipline is dereferenced unchecked, which holds because etat() sets it on every
            // line.
            textes << l.nomComplet
                   << *l.discipline + QLatin1Char('\n') + sites.join(QStringLiteral(" · ")) + QStringLiteral("\nRetenues : ") +
                          CurrencyFormatter::format(l.isb + l.cumulAutresRetenues)
                   << CurrencyFormatter::format(l.net) << (l.paiement ? l.paiement->numeroQuittance : QStringLiteral("net · à payer"));
        }
        textes << heuresPdf(heures) + QStringLiteral(" h · brut ") + CurrencyFormatter::format(brut) + QStringLiteral(" · net ") +
                      CurrencyFormatter::format(net)
               << QStringLiteral("Payées : %1 / %2 · net payé ").arg(payees).arg(e.lignes.size()) + CurrencyFormatter::format(netPaye);
        benchmark::DoNotOptimize(textes);
    });
}
BENCHMARK(BM_TextesBoucle)->Unit(benchmark::kMillisecond);

void BM_PageEtat(benchmark::State& state) {
    const EtatVacation e = etat();
    User u;
    u.id = QStringLiteral("u1");
    u.role = UserRole::directeurEtablissement;
    u.etablissementId = QStringLiteral("etab-1");
    // Overrides replace the signed-in user and the statement's source, so the page reads prepared
    // data. The statement is captured by value, so the provider owns its copy.
    state::ProviderScope scope({currentUserProvider.overrideWithValue(std::optional<User>(u)),
                                etatVacationProvider.overrideWith([e](state::Ref&) -> QCoro::Task<Result<EtatVacation>> {
                                    co_return Result<EtatVacation>::success(e);
                                })});
    // The first read starts the load, and the loop runs events until it settles. The timed part
    // then begins with the statement already there.
    scope.read(etatVacationProvider);
    while (scope.read(etatVacationProvider).isLoading())
        QCoreApplication::processEvents();
    // The window is created, sized and shown once, outside the timing.
    QWidget fenetre;
    auto* colonne = new QVBoxLayout(&fenetre);
    fenetre.resize(1280, 720);
    fenetre.show();
    QCoreApplication::processEvents();
    int lignes = 0;
    bench::timed(state, ns, "page", [&] {
        // Every pass builds, renders, paints and deletes a whole page. Deleting it also takes it
        // out of the layout, so the next pass starts from an empty window.
        auto* page = new EtatVacationPage(scope, &fenetre);
        colonne->addWidget(page);
        page->renderNow();
        page->show();
        benchmark::DoNotOptimize(fenetre.grab());
        // Must be read before the page is deleted. The counter reports how many lines the page
        // really held, 0 if it had no statement, so a fast but empty page is noticed.
        lignes = page->etatAffiche() ? int(page->etatAffiche()->lignes.size()) : 0;
        delete page;
    });
    state.counters["lignes"] = lignes;
}
BENCHMARK(BM_PageEtat)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    bench::preferOffscreen();
    QApplication app(argc, argv);
    bench::TimesReporter reporter([](const bench::TimesReporter&) {
        // count() is tested first because operator[] would insert a zero for a benchmark that was
        // filtered out, and the ratio would divide by it.
        if (ns.count("page") && ns.count("boucle"))
            std::printf("1 000 lines: statement page %.2f ms, texts in a loop %.2f ms, ratio %.2f\n", ns["page"] / 1e6,
                        ns["boucle"] / 1e6, ns["page"] / ns["boucle"]);
    });
    bench::runReported(argc, argv, reporter);
    return 0;
}
