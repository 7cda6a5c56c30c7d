// The hub's history tab with 10 000 messages: read by CommunicationMapper, the total badges and
// the painted cards laid out, against the nlohmann/json parse of the same bytes alone.
//   QT_QPA_PLATFORM=offscreen build/bench/communication/bench_communication_hub
#include "features/communication/data/models/communication_mapper.h"
#include "features/communication/presentation/pages/communication_hub_page.h"
#include "framework/state/provider_scope.h"

#include <QApplication>
#include <QListView>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

using namespace korvane;
using Json = nlohmann::ordered_json;

namespace {

// Nanoseconds per iteration under "parse" and "show", filled by enregistrer and read by main.
std::map<std::string, double> nsParIteration;

// Built once on first use and then shared by both benchmarks, so they parse identical bytes.
const std::string& corps() {
    static const std::string texte = [] {
        const char* statuts[] = {"en_attente", "en_cours", "envoye", "livre", "echoue", "annule"};
        Json messages = Json::array();
        Json totaux = Json::object();
        for (int i = 0; i < 10000; ++i) {
            const std::string n = std::to_string(i);
            const char* statut = statuts[i % 6];
            // Counts the statuses while the messages are made, so the totals agree with the list:
            // 10 000 = 6 × 1 666 + 4, hence 1 667 for the first four statuses and 1 666 for the
            // last two.
            totaux[statut] = totaux.value(statut, 0) + 1;
            // The remainders keep the messages coherent. A read date needs i % 8 == 0, which
            // implies the WhatsApp channel of i % 4 == 0, and an error text comes with i % 6 == 4,
            // the index of "echoue".
            messages.push_back({{"id", "msg_" + n},
                                {"numero", "9" + std::to_string(1000000 + i)},
                                {"canal", i % 4 == 0 ? "whatsapp" : "sms"},
                                {"luLe", i % 8 == 0 ? Json("2026-03-05T10:00:00Z") : Json(nullptr)},
                                {"contenu", "Paiement de 25000 FCFA reçu pour l'élève " + n + ". Merci."},
                                {"statut", statut},
                                {"eleveNom", i % 3 == 0 ? Json("Awa Issa") : Json(nullptr)},
                                {"modeleLibelle", "Paiement confirmé"},
                                {"annonceId", i % 5 == 0 ? Json("ann_" + n) : Json(nullptr)},
                                {"erreur", i % 6 == 4 ? Json("Numéro injoignable") : Json(nullptr)},
                                {"createdAt", "2026-03-04T08:00:00.000Z"}});
        }
        return Json{{"totaux", totaux}, {"messages", messages}}.dump();
    }();
    return texte;
}

// Converts the total time into a mean per iteration. It reads the counter "secondes", so it has to
// be called after that counter is set; at() throws otherwise.
void enregistrer(benchmark::State& state, const char* nom) {
    if (state.iterations() > 0)
        nsParIteration[nom] = 1e9 * state.counters.at("secondes") / double(state.iterations());
}

void ParseAlone(benchmark::State& state) {
    // Called for its effect: the text is generated before the clock starts.
    corps();
    const auto debut = std::chrono::steady_clock::now();
    for (auto _ : state) {
        Json json = Json::parse(corps());
        benchmark::DoNotOptimize(json);
    }
    state.counters["secondes"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
    enregistrer(state, "parse");
}

void ReadAndShow(benchmark::State& state) {
    corps();
    // Declared before the tab that is built on it, and so destroyed after it.
    state::ProviderScope scope;
    _HistoriqueTab onglet(scope);
    onglet.resize(1280, 620);
    onglet.show();
    // Found by object name. findChild returns null when no list view bears that name, and the loop
    // uses the pointer unchecked, so the name here must match the tab's.
    auto* vue = onglet.findChild<QListView*>(QStringLiteral("messages"));
    const auto debut = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const Json json = Json::parse(corps());
        onglet.montrer(CommunicationMapper::historiqueFromJson(json));
        // Forces the layout inside the timed part instead of leaving it to an event loop that is
        // not running here.
        vue->doItemsLayout();
        benchmark::DoNotOptimize(onglet.modele()->rowCount());
    }
    state.counters["secondes"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
    enregistrer(state, "show");
}

} // namespace

BENCHMARK(ParseAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadAndShow)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Both times are needed; a filtered run prints nothing.
    if (nsParIteration.count("parse") && nsParIteration.count("show"))
        std::printf("10 000 messages: history tab %.2f ms, parse alone %.2f ms, ratio %.2f\n",
                    nsParIteration["show"] / 1e6, nsParIteration["parse"] / 1e6,
                    nsParIteration["show"] / nsParIteration["parse"]);
    return 0;
}
