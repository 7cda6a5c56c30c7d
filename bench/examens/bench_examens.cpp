// 5 000 exams read by ExamenMapper after the parse, against the nlohmann/json parse of the same
// bytes alone.
#include "features/examens/data/models/examen_mapper.h"
#include "framework/json/json_reading.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace korvane;
using Json = nlohmann::ordered_json;

namespace {

const std::string& corps() {
    static const std::string texte = [] {
        Json liste = Json::array();
        for (int i = 0; i < 5000; ++i) {
            const std::string n = std::to_string(i);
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
        Json json = Json::parse(corps());
        benchmark::DoNotOptimize(json);
    }
}

void ParseAndMap(benchmark::State& state) {
    corps();
    for (auto _ : state) {
        const Json json = Json::parse(corps());
        auto examens = json::mapObjects(ExamenMapper::_asList(json), "Examens", ExamenMapper::fromJson);
        benchmark::DoNotOptimize(examens);
    }
}

} // namespace

BENCHMARK(ParseAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseAndMap)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
