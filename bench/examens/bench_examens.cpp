// 5 000 exams read by ExamenMapper after the parse, against the nlohmann/json parse of the same
// bytes alone; and the planning form's offers over 2 000 classes, periods and rooms, against a
// plain loop keeping the same records.
#include "features/examens/data/models/examen_mapper.h"
#include "features/examens/domain/services/choix_examen.h"
#include "framework/json/json_reading.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace korvane;
using Json = nlohmann::ordered_json;

namespace {

// Prepares two inputs once, a JSON text of exams and a set of lookup lists, and times a plain and
// a full treatment of each. ParseAndMap repeats the parse of ParseAlone and adds the mapping, so
// their difference is the mapper's cost. FilterPlainLoop and FilterOffers walk the same lists with
// the same establishment and year. No ratio is printed: the pairs are compared by reading the
// output.
const std::string& corps() {
    static const std::string texte = [] {
        Json liste = Json::array();
        for (int i = 0; i < 5000; ++i) {
            const std::string n = std::to_string(i);
            // The records vary on purpose in the types the mapper meets: classesIds mixes a string
            // with an integer, coefficient is the string "2.5" for even i and the number 2.5 for
            // odd i, and consignes is null. Every fourth exam is published, with notesPubliees set
            // to match.
            liste.push_back({{"id", "exam_" + n},
                             {"libelle", "Compo Maths T" + std::to_string(i % 3 + 1)},
                             {"type", "composition"},
                             {"statut", i % 4 == 0 ? "publie" : "planifie"},
                             {"classesIds", Json::array({"cls_" + n, i})},
                             {"matiereId", "mat_maths"},
                             {"periodeId", "per_t1"},
                             {"dateExamen", "2026-03-05"},
                             {"heureDebut", "08:00"},
                             {"heureFin", "10:00"},
                             {"sallesIds", Json::array({"sal_1"})},
                             {"coefficient", i % 2 ? Json(2.5) : Json("2.5")},
                             {"noteMax", 20},
                             {"notesSaisies", i % 3 == 0},
                             {"notesPubliees", i % 4 == 0},
                             {"consignes", nullptr},
                             {"etablissementId", "etab_lespalmiers"},
                             {"anneeAcademique", "2025-2026"},
                             {"nbConvocations", 38},
                             {"surveillances",
                              Json::array({{{"id", "sv_" + n},
                                            {"enseignantId", "ens_1"},
                                            {"salleId", "sal_1"},
                                            {"estPrincipal", true},
                                            {"present", false}}})}});
        }
        return liste.dump();
    }();
    return texte;
}

void ParseAlone(benchmark::State& state) {
    corps(); // built outside the timed loop
    for (auto _ : state) {
        // Declared inside the loop, so freeing the parsed tree is timed too, here as in
        // ParseAndMap.
        Json json = Json::parse(corps());
        benchmark::DoNotOptimize(json);
    }
}

void ParseAndMap(benchmark::State& state) {
    // The result is dropped; the call only makes sure the static text exists before timing begins.
    corps();
    for (auto _ : state) {
        const Json json = Json::parse(corps());
        // The local variable json does not hide the namespace in json::mapObjects, because name
        // lookup before :: ignores variables.
        auto examens = json::mapObjects(ExamenMapper::_asList(json), "Examens", ExamenMapper::fromJson);
        benchmark::DoNotOptimize(examens);
    }
}

struct LookUps {
    std::vector<examens::ClasseLegere> classes;
    std::vector<examens::PeriodeLegere> periodes;
    std::vector<examens::SalleLegere> salles;
};

const LookUps& lookUps() {
    // Built on the first call and kept for the whole run, so both filter benchmarks read the same
    // objects and neither pays for copies.
    static const LookUps l = [] {
        LookUps out;
        const QString annees[] = {QStringLiteral("2025-2026"), QStringLiteral("2024-2025")};
        const QString statuts[] = {QStringLiteral("ouverte"), QStringLiteral("cloturee"), QStringLiteral("verrouillee")};
        for (int i = 0; i < 2000; ++i) {
            const QString n = QString::number(i);
            const QString etab = QStringLiteral("etab_%1").arg(i % 4);
            out.classes.push_back({QStringLiteral("cls_") + n, QStringLiteral("Classe ") + n, etab, annees[i % 2]});
            out.periodes.push_back(
                {QStringLiteral("per_") + n, QStringLiteral("Période ") + n, etab, annees[i % 2], statuts[i % 3]});
            // Every fifth room has no establishment, and the last number runs from 20 to 119.
            out.salles.push_back({QStringLiteral("sal_") + n, QStringLiteral("Salle ") + n,
                                  i % 5 ? std::optional(etab) : std::nullopt, 20 + i % 100});
        }
        return out;
    }();
    return l;
}

const QString kEtab = QStringLiteral("etab_1");
const QString kAnnee = QStringLiteral("2025-2026");

void FilterPlainLoop(benchmark::State& state) {
    const LookUps& l = lookUps();
    for (auto _ : state) {
        // Holds addresses so that three record types fit in one vector and nothing is copied. They
        // stay valid because the lists are static.
        std::vector<const void*> gardes;
        for (const auto& c : l.classes)
            if (c.etablissementId == kEtab && c.anneeAcademique == kAnnee)
                gardes.push_back(&c);
        for (const auto& p : l.periodes)
            if (p.etablissementId == kEtab && p.anneeAcademique == kAnnee && p.estOuverte())
                gardes.push_back(&p);
        // A room without an establishment never equals kEtab. Of the 500 rooms with i % 4 == 1,
        // the 100 that are also multiples of 5 drop out, which leaves 400.
        for (const auto& s : l.salles)
            if (s.etablissementId == kEtab)
                gardes.push_back(&s);
        benchmark::DoNotOptimize(gardes);
    }
}

void FilterOffers(benchmark::State& state) {
    const LookUps& l = lookUps();
    for (auto _ : state) {
        // The three results are built and destroyed in each iteration, so their allocations are
        // part of the time.
        auto classes = examens::classesOffertes(l.classes, kEtab, kAnnee);
        auto periodes = examens::periodesOffertes(l.periodes, kEtab, kAnnee);
        auto salles = examens::sallesOffertes(l.salles, kEtab);
        benchmark::DoNotOptimize(classes);
        benchmark::DoNotOptimize(periodes);
        benchmark::DoNotOptimize(salles);
    }
}

} // namespace

// Each pair shares one unit, microseconds for the filters and milliseconds for the parses, so its
// two lines can be divided directly.
BENCHMARK(FilterPlainLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(FilterOffers)->Unit(benchmark::kMicrosecond);
BENCHMARK(ParseAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseAndMap)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
