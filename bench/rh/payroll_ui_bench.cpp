// The texts of the payslips tab for 2 000 payslips and 2 000 staff (names matched by id, the
// summary, every card's texts) against the same texts built in a plain loop over a prepared hash
// map. One run each; the ratio of the two is what to watch.
#include "core/utils/currency_formatter.h"
#include "core/utils/date_utils.h"
#include "core/utils/mode_versement.h"
#include "features/rh/presentation/widgets/fiche_textes.h"

#include <benchmark/benchmark.h>

#include <QHash>

using namespace korvane;

namespace {

// Measures how long the texts of a payslip list take to build, once through the widget helpers and
// once in a hand-written loop that does the same formatting. Both read the same staff and payslips
// from function-local statics. A shared warm-up builds that data and calls the formatters before
// either loop begins. The hand-written loop also gets its name map ready in advance, which makes
// it a low floor.
constexpr int kNombre = 2000;

const std::vector<Employe>& personnel() {
    static const std::vector<Employe> employes = [] {
        std::vector<Employe> v;
        for (int i = 0; i < kNombre; ++i) {
            Employe e;
            e.id = QStringLiteral("emp_%1").arg(i);
            e.nom = QStringLiteral("Diallo%1").arg(i);
            e.prenoms = QStringLiteral("Awa");
            v.push_back(e);
        }
        return v;
    }();
    return employes;
}

const std::vector<FichePaie>& fiches() {
    static const std::vector<FichePaie> liste = [] {
        std::vector<FichePaie> v;
        for (int i = 0; i < kNombre; ++i) {
            FichePaie f;
            f.id = QStringLiteral("fp_%1").arg(i);
            f.numero = QStringLiteral("FP-2026-03-%1").arg(i, 4, 10, QLatin1Char('0'));
            // The ids run backwards: payslip 0 belongs to emp_1999 and payslip 1999 to emp_0.
            // Staff and payslips therefore never line up by position, and names have to be matched
            // by id.
            f.employeId = QStringLiteral("emp_%1").arg(kNombre - 1 - i);
            f.moisPaie = QStringLiteral("2026-03");
            f.brutFcfa = 150000 + i;
            f.cnssSalarieFcfa = 7875;
            f.itsFcfa = 10375;
            f.avancesFcfa = i % 3 == 0 ? 10000 : 0;
            // Net is gross less the two fixed deductions, 150000 - 7875 - 10375 = 131750, before
            // any advance.
            f.netFcfa = 131750 + i;
            // The test on 3 comes first, so 21 is paid although it also divides by 7. Payslip 7 is
            // cancelled and payslip 1 is prepared. Over the list this gives 667 paid, 190
            // cancelled and 1143 prepared.
            f.statut = i % 3 == 0 ? QStringLiteral("payee") : (i % 7 == 0 ? QStringLiteral("annulee") : QStringLiteral("prepare"));
            // Runs after the status is set. The plain loop dereferences modeVersement for each
            // payslip that estPayee accepts, so a paid payslip must have one.
            if (f.estPayee()) {
                f.modeVersement = QStringLiteral("especes");
                f.dateVersement = QStringLiteral("2026-03-05");
            }
            v.push_back(f);
        }
        return v;
    }();
    return liste;
}

// The data and the formatters' first use, out of both measures: one run each would count them.
void prechauffer() {
    // Asking for the sizes is enough to make both statics build their lists.
    benchmark::DoNotOptimize(personnel().size() + fiches().size());
    QString t = CurrencyFormatter::format(qint64{1}) + DateUtils::moisAnnee(QDate(2026, 3, 1)) +
                ModeVersement::libelleDe(QStringLiteral("especes")) + QDate::fromString("2026-03-05", Qt::ISODate).toString();
    benchmark::DoNotOptimize(t);
}

void BM_TextesDeLOnglet(benchmark::State& state) {
    prechauffer();
    for (auto _ : state) {
        QString resume = resumeFiches(fiches());
        benchmark::DoNotOptimize(resume);
        std::vector<TextesFiche> textes = textesFiches(fiches(), personnel());
        benchmark::DoNotOptimize(textes);
    }
}

void BM_BoucleSimple(benchmark::State& state) {
    prechauffer();
    // Names are joined and put in capitals here, outside the timed loop, so the loop pays for a
    // hash lookup per payslip and no more.
    QHash<QString, QString> noms;
    for (const Employe& e : personnel())
        noms.insert(e.id, (e.nom + QLatin1Char(' ') + e.prenoms).toUpper());
    const QString mois = QStringLiteral("Paie de ") + DateUtils::moisAnnee(QDate(2026, 3, 1));
    for (auto _ : state) {
        qint64 total = 0;
        int nombre = 0;
        for (const FichePaie& f : fiches()) {
            // value() would return an empty string for an unknown id, but each employeId in this
            // data has its entry.
            QString nom = noms.value(f.employeId);
            QString brut = CurrencyFormatter::format(f.brutFcfa);
            // For payslip 0 the known parts are 7875 + 10375 + 10000 = 28250; the data leaves
            // autresRetenuesFcfa unset.
            QString retenues =
                CurrencyFormatter::format(f.cnssSalarieFcfa + f.itsFcfa + f.avancesFcfa + f.autresRetenuesFcfa);
            QString net = CurrencyFormatter::format(f.netFcfa);
            QString statut = f.statutLibelle();
            QString versement;
            // The date is a literal that matches the 2026-03-05 of the data, so the floor does no
            // date parsing. Change both together.
            if (f.estPayee())
                versement = QStringLiteral("Versée ") + ModeVersement::libelleDe(*f.modeVersement) +
                            QStringLiteral(" le 05/03/2026");
            // Keeps the compiler from dropping texts that nothing else reads.
            benchmark::DoNotOptimize(nom);
            benchmark::DoNotOptimize(brut);
            benchmark::DoNotOptimize(retenues);
            benchmark::DoNotOptimize(net);
            benchmark::DoNotOptimize(statut);
            benchmark::DoNotOptimize(versement);
            benchmark::DoNotOptimize(mois);
            // Cancelled payslips still have their texts built, but stay out of the count and the
            // total, which leaves 1810 of the 2 000.
            if (!f.estAnnulee()) {
                ++nombre;
                total += f.netFcfa;
            }
        }
        QString resume = QString::number(nombre) + QStringLiteral(" fiche(s) · total net ") +
                         CurrencyFormatter::format(total);
        benchmark::DoNotOptimize(resume);
    }
}

// A fixed count of one stops the library from repeating the loop until it reaches its minimum
// time.
BENCHMARK(BM_TextesDeLOnglet)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoucleSimple)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
