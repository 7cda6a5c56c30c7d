// 5 000 announcements read by CommunicationMapper and handed to the own announcements page's list
// (its model and view laid out), against the nlohmann/json parse of the same bytes alone.
//   QT_QPA_PLATFORM=offscreen build/bench/communication/bench_communication
#include "features/communication/data/models/communication_mapper.h"
#include "features/communication/presentation/pages/mes_annonces_page.h"
#include "framework/json/json_reading.h"

#include <QApplication>
#include <QListView>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

using namespace korvane;
using Json = nlohmann::ordered_json;

namespace {

// Nanoseconds per iteration, written by enregistrer under "parse" and "fill" and read by main
// after the runs.
std::map<std::string, double> nsParIteration;

// The text is built on the first call and kept until the program ends, so the returned reference
// stays valid. Types cycle through six values, and lu is true for multiples of 3, which makes 1
// 667 of the 5 000.
const std::string& corps() {
    static const std::string texte = [] {
        const char* types[] = {"information", "urgence", "convocation", "pedagogique", "administrative", "evenement"};
        Json liste = Json::array();
        for (int i = 0; i < 5000; ++i) {
            const std::string n = std::to_string(i);
            liste.push_back({{"id", "ann_" + n},
                             {"titre", "Annonce numéro " + n},
                             {"contenu", "La deuxième tranche des frais de scolarité est due au 31 décembre."},
                             {"type", types[i % 6]},
                             {"statut", "publiee"},
                             {"canaux", Json::array({"app", "sms"})},
                             {"auteurNom", "Abdoulaye Moussa"},
                             {"etablissementId", "etab_lespalmiers"},
                             {"publieeLe", "2026-03-05T23:30:00Z"},
                             {"createdAt", "2026-03-04T08:00:00.000Z"},
                             {"lu", i % 3 == 0}});
        }
        return liste.dump();
    }();
    return texte;
}

// The caller must have set the counter "secondes", because at() throws without it. Two seconds
// over 100 iterations give 1e9 × 2 / 100 = 2e7 ns, or 20 ms. A later run under the same name
// replaces the earlier value.
void enregistrer(benchmark::State& state, const char* nom) {
    if (state.iterations() > 0)
        nsParIteration[nom] = 1e9 * state.counters.at("secondes") / double(state.iterations());
}

void ParseAlone(benchmark::State& state) {
    // Builds the text before the clock starts; otherwise the first iteration would pay for it.
    corps();
    const auto debut = std::chrono::steady_clock::now();
    for (auto _ : state) {
        Json json = Json::parse(corps());
        benchmark::DoNotOptimize(json);
    }
    state.counters["secondes"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
    enregistrer(state, "parse");
}

void ReadAndFill(benchmark::State& state) {
    corps();
    // Declared before the view, so the view that points to it is destroyed first.
    MesAnnoncesModel modele;
    QListView vue;
    // Lets the view take one item's size for the whole list instead of asking for each of the 5
    // 000.
    vue.setUniformItemSizes(true);
    vue.setModel(&modele);
    vue.resize(1280, 660);
    const auto debut = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // The parse is part of this measurement too, so a ratio of 3 means that mapping and layout
        // cost twice the parse.
        const Json json = Json::parse(corps());
        auto annonces = json::mapObjects(CommunicationMapper::liste(json, "Annonces"), "Annonces",
                                         CommunicationMapper::annonceFromJson);
        modele.setAnnonces(std::move(annonces));
        // Lays the items out at once. Qt would otherwise leave it to the event loop, which does
        // not run inside this loop.
        vue.doItemsLayout();
        benchmark::DoNotOptimize(modele.rowCount());
    }
    state.counters["secondes"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
    enregistrer(state, "fill");
}

} // namespace

BENCHMARK(ParseAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadAndFill)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A benchmark filter can leave one of the two out; then there is no ratio to print.
    if (nsParIteration.count("parse") && nsParIteration.count("fill"))
        std::printf("5 000 announcements: read and list %.2f ms, parse alone %.2f ms, ratio %.2f\n",
                    nsParIteration["fill"] / 1e6, nsParIteration["parse"] / 1e6,
                    nsParIteration["fill"] / nsParIteration["parse"]);
    return 0;
}
