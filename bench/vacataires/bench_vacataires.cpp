// A monthly statement of 2 000 lines (each with its payment) read by VacataireMapper after the parse,
// with its derived totals, against the nlohmann/json parse of the same bytes alone.
#include "features/vacataires/data/models/vacataire_mapper.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace korvane::vacataires;
using Json = nlohmann::ordered_json;

namespace {

// Serialised once into a function-local static; later calls return the same string, so both
// benchmarks parse identical bytes.
const std::string& corps() {
    static const std::string texte = [] {
        Json lignes = Json::array();
        for (int i = 0; i < 2000; ++i) {
            const std::string n = std::to_string(i);
            // The amounts agree: 13500 + 6000 + 3750 = 23250 brut, less 465 (2 %) and 5000 of
            // advances, gives 17785 net. The payment's retenuesFcfa is 465 + 5000 = 5465. Only
            // even lines carry a payment object; odd ones hold null, so the mapper meets both
            // shapes, 1000 times each.
            lignes.push_back({{"contratId", "ctr_" + n},
                              {"ligneId", "lig_" + n},
                              {"reference", "CTR-2025-" + n},
                              {"nomComplet", "Aminata Kountché"},
                              {"discipline", "Physique-Chimie"},
                              {"tauxContratFcfa", 3000},
                              {"heures", {4.5, 2.0, 1.5}},
                              {"taux", {3000, 3000, 2500}},
                              {"montants", {13500, 6000, 3750}},
                              {"cumulHeures", 8.0},
                              {"brut", 23250},
                              {"tauxIsbPourcent", 2.0},
                              {"isb", 465},
                              {"avances", 5000},
                              {"autresRetenues", 0},
                              {"autresRetenuesLibelle", nullptr},
                              {"cumulAutresRetenues", 5000},
                              {"net", 17785},
                              {"heuresSeances", 8.0},
                              {"saisie", true},
                              {"paiement",
                               i % 2 == 0 ? Json{{"id", "pvac_" + n},
                                                 {"numeroQuittance", "Q-202611-" + n},
                                                 {"contratId", "ctr_" + n},
                                                 {"enseignantId", "usr_" + n},
                                                 {"totalHeures", 8.0},
                                                 {"montantBrut", 23250},
                                                 {"montantNet", 17785},
                                                 {"periodeDebut", "2026-11-01"},
                                                 {"periodeFin", "2026-11-30"},
                                                 {"tauxHoraireFcfa", 3000},
                                                 {"retenuesFcfa", 5465},
                                                 {"mode", "especes"},
                                                 {"statut", "paye"},
                                                 {"datePaiement", "2026-12-03T10:00:00.000Z"}}
                                          : Json(nullptr)}});
        }
        // The array is moved in to spare a copy of 2000 objects; lignes must not be used after
        // this.
        Json etat = {{"etablissement", {{"id", "etab_lespalmiers"}, {"nom", "Complexe scolaire Les Palmiers"}}},
                     {"moisPaie", "2026-11"},
                     {"colonnes", {"LES PALMIERS", "ANNEXE PLATEAU", "AUTRES"}},
                     {"lignes", std::move(lignes)},
                     {"cloture", {{"le", "2026-11-30T17:00:00.000Z"}, {"par", "Abdoulaye Moussa"}}}};
        return etat.dump();
    }();
    return texte;
}

// The document is local to the loop body, so each iteration pays for freeing it as well as for
// building it.
void ParseAlone(benchmark::State& state) {
    for (auto _ : state) {
        Json json = Json::parse(corps());
        benchmark::DoNotOptimize(json);
    }
}

// Repeats the same parse inside the loop, so the time beyond ParseAlone is the cost of the mapper,
// the totals and the release of the records.
void ParseReadAndTotal(benchmark::State& state) {
    for (auto _ : state) {
        const Json json = Json::parse(corps());
        const EtatVacation etat = VacataireMapper::etatFromJson(json);
        // total() takes the field to add up as a function, here the net of each line.
        qint64 net = etat.total([](const LigneEtatVacation& l) { return l.net; });
        double heures = etat.totalHeures();
        size_t aPayer = etat.lignesAPayer().size();
        // Each derived value is passed on separately; a result nobody used could let the compiler
        // drop the work that produced it.
        benchmark::DoNotOptimize(net);
        benchmark::DoNotOptimize(heures);
        benchmark::DoNotOptimize(aPayer);
    }
}

} // namespace

// Registered in this order, which is also the order they run in, so the floor is reported first.
BENCHMARK(ParseAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseReadAndTotal)->Unit(benchmark::kMillisecond);
// Supplies main. No Qt application object is created, so code timed here can't rely on an event
// loop.
BENCHMARK_MAIN();
