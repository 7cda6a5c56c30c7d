// 2 000 detailed payslips (each with its staff member and pay lines) read by RhMapper after the
// parse, against the nlohmann/json parse of the same bytes alone.
#include "features/rh/data/models/rh_mapper.h"
#include "framework/json/json_reading.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace korvane;
using Json = nlohmann::ordered_json;

namespace {

// Builds one JSON text of 2 000 payslips, then times two loops over it: one parses the text, the
// other parses it and maps the result to payslip objects. Both loops read the same string, kept in
// a function-local static, so the gap between the two times is the cost of mapping. Each benchmark
// asks for the text before its loop starts, which keeps the cost of building it out of both
// measures whichever one runs first.
const std::string& corps() {
    static const std::string texte = [] {
        Json liste = Json::array();
        for (int i = 0; i < 2000; ++i) {
            const std::string n = std::to_string(i);
            // The three amounts add up to 25000 + 10000 + 18000 = 53000, the totalIndemnitesFcfa
            // written below. One amount is a floating-point literal, so it is dumped as 18000.0
            // and the mapper meets both number forms under the same key.
            Json lignes =
                Json::array({{{"libelle", "Logement"}, {"montantFcfa", 25000}, {"categorie", "indemnite"}},
                             {{"libelle", "Déplacement"}, {"montantFcfa", 10000}, {"categorie", "indemnite"}},
                             {{"libelle", "Heures sup."}, {"montantFcfa", 18000.0}, {"categorie", "gain"}}});
            // The nullptr entries become JSON null, so the mapper also goes through fields that
            // are present without a value. declareCnss is false when i is a multiple of 4, which
            // makes 500 of the 2 000 staff.
            Json employe = {{"id", "emp_" + n},
                            {"matricule", "RH-" + n},
                            {"nom", "Diallo"},
                            {"prenoms", "Awa"},
                            {"fonction", "Comptable"},
                            {"sexe", "F"},
                            {"cnss", "CNSS-" + n},
                            {"telephone", nullptr},
                            {"adresse", "Niamey"},
                            {"rib", nullptr},
                            {"categorie", "B2"},
                            {"service", nullptr},
                            {"situationMatrimoniale", "marie"},
                            {"nombreEnfants", 2},
                            {"tauxAbattementFamille", 10.0},
                            {"declareCnss", i % 4 != 0},
                            {"dateEmbauche", "2021-09-01"},
                            {"etablissementId", "etab_lespalmiers"},
                            {"contratActif",
                             {{"id", "cte_" + n},
                              {"type", "cdi"},
                              {"salaireBaseFcfa", 185000},
                              {"indemnitesFixes", {{"Logement", 25000}, {"Déplacement", 10000}}},
                              {"dateDebut", "2021-09-01"}}}};
            // The lines and the staff member can be moved in because both are rebuilt on each
            // turn. employeId and contratId repeat the ids of the nested objects, so a change to
            // one id pattern has to be made in both places.
            liste.push_back({{"id", "fp_" + n},
                             {"numero", "FP-202602-" + n},
                             {"employeId", "emp_" + n},
                             {"moisPaie", "2026-02"},
                             {"brutFcfa", 238000},
                             {"netFcfa", 187431},
                             {"statut", "payee"},
                             {"salaireBaseFcfa", 185000},
                             {"joursTravailles", 30.0},
                             {"avantagesNatureFcfa", 0},
                             {"cnssSalarieFcfa", 12495},
                             {"rbgFcfa", 225505},
                             {"abattement1Fcfa", 45101},
                             {"abattement2Fcfa", 18040},
                             {"rbgiFcfa", 162364},
                             {"abattement3Fcfa", 16236},
                             {"rniFcfa", 146128},
                             {"itsFcfa", 14612},
                             {"avancesFcfa", 20000},
                             {"autresRetenuesFcfa", 0},
                             {"modeVersement", "especes"},
                             {"referenceVersement", nullptr},
                             {"dateVersement", "2026-02-28T10:00:00.000Z"},
                             {"motifAnnulation", nullptr},
                             {"etablissementId", "etab_lespalmiers"},
                             {"contratId", "cte_" + n},
                             {"cnssDeclaree", true},
                             {"totalIndemnitesFcfa", 53000},
                             {"cnssEmployeurFcfa", 39032},
                             {"lignes", std::move(lignes)},
                             {"employe", std::move(employe)}});
        }
        // The tree is dropped here and the text alone is kept, so each timed parse starts from
        // plain bytes. dump() throws on strings that are not valid UTF-8, so the accented literals
        // above need a UTF-8 source.
        return liste.dump();
    }();
    return texte;
}

void ParseAlone(benchmark::State& state) {
    // Built before the timed loop, so the floor is the parse alone.
    const std::string& texte = corps();
    for (auto _ : state) {
        Json json = Json::parse(texte);
        benchmark::DoNotOptimize(json);
    }
}

// Repeats the parse inside the loop rather than mapping a tree made beforehand, so subtract the
// ParseAlone time to get the mapping time. Freeing the tree and the mapped payslips is timed too,
// as both die at the end of each turn.
void ParseAndMap(benchmark::State& state) {
    const std::string& texte = corps();
    for (auto _ : state) {
        const Json json = Json::parse(texte);
        auto fiches = json::mapObjects(RhMapper::_asList(json), "Fiches de paie", RhMapper::fiche);
        benchmark::DoNotOptimize(fiches);
    }
}

} // namespace

// Benchmarks run in the order they are registered, so the floor is printed first.
BENCHMARK(ParseAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseAndMap)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
