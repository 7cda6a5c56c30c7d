// The WhatsApp consent page with 1 000 parents, against the nlohmann/json parse of the same bytes
// alone: its reload after one consent changed (read by ParentsWhatsApp::fromJson, the total and the
// one changed card, the cards laid out again), and its opening on a list it did not show (the
// model reset, the first batch of cards laid out).
//   QT_QPA_PLATFORM=offscreen build/bench/communication/bench_whatsapp_parents
#include "features/communication/presentation/pages/whatsapp_pages.h"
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

// Nanoseconds per iteration under "parse", "reload" and "open".
std::map<std::string, double> nsParIteration;

// Parent 500 agrees in the second answer only; `prefixe` names the ids.
std::string reponse(const char* prefixe, bool accord500) {
    const char* prenoms[] = {"Awa", "Moussa", "Hadiza", "Ibrahim", "Fati", "Ali"};
    Json parents = Json::array();
    int accords = 0;
    for (int i = 0; i < 1000; ++i) {
        // 500 is not a multiple of 3, so without this exception parent 500 would refuse in both
        // answers. The count of consents is 334 when accord500 is false and 335 when it is true.
        const bool oui = i == 500 ? accord500 : i % 3 == 0;
        accords += oui ? 1 : 0;
        // Gives the same result as oui for each i, so a consent date and source are present
        // exactly where the parent agrees.
        const bool change = i % 3 == 0 || (i == 500 && accord500);
        Json enfants = Json::array({prenoms[i % 6]});
        // Each fourth parent gets a second child, the next name in the table: parent 0 has Awa and
        // Moussa.
        if (i % 4 == 0)
            enfants.push_back(prenoms[(i + 1) % 6]);
        parents.push_back({{"id", prefixe + std::to_string(i)},
                           {"nom", std::string(prenoms[(i + 3) % 6]) + " Issa " + std::to_string(i)},
                           {"telephone", std::to_string(91000000 + i)},
                           {"whatsappNumero", i % 6 == 0 ? Json(std::to_string(96000000 + i)) : Json(nullptr)},
                           {"whatsappOk", oui},
                           {"enfants", enfants},
                           {"accordLe", change ? Json("2026-03-05T09:30:00.000Z") : Json(nullptr)},
                           {"accordSource", change ? Json(i % 2 == 0 ? "parent" : "ecole") : Json(nullptr)}});
    }
    return Json{{"accords", accords}, {"total", 1000}, {"parents", parents}}.dump();
}

// n must be 0, 1 or 2 and is not checked. Texts 0 and 1 differ by one consent and the total, while
// text 2 holds other ids. The first call builds the three together, so one call before the clock
// is enough.
const std::string& corps(int n) {
    static const std::string textes[] = {reponse("par_", false), reponse("par_", true), reponse("aut_", false)};
    return textes[n];
}

void enregistrer(benchmark::State& state, const char* nom) {
    if (state.iterations() > 0)
        nsParIteration[nom] = 1e9 * state.counters.at("secondes") / double(state.iterations());
}

// Takes the place of the provider's own loading, so the lists on the page are the ones given to
// montrer.
QCoro::Task<ParentsWhatsApp> aucunParent(state::Ref&) {
    co_return ParentsWhatsApp{};
}

// The page shown at 1280 × 620 over the first answer.
struct Page {
    // The scope comes before the page that is built on it; members are destroyed in reverse order,
    // so it outlives the page.
    state::ProviderScope scope{{parentsWhatsAppProvider.overrideWith(aucunParent)}};
    ParentsWhatsAppPage page{scope};

    Page() {
        page.resize(1280, 620);
        page.show();
        // Handles what show() has queued before the first answer is put on the page.
        QCoreApplication::processEvents();
        page.montrer(ParentsWhatsApp::fromJson(Json::parse(corps(0))));
        page.vue()->doItemsLayout();
        // Drains the events caused by the first filling, so that they are not left over for the
        // timed loops.
        QCoreApplication::processEvents();
    }
};

void ParseAlone(benchmark::State& state) {
    corps(0);
    int n = 0;
    const auto debut = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Alternates between texts 0 and 1, the same two that the reload benchmark parses.
        Json json = Json::parse(corps(n++ % 2));
        benchmark::DoNotOptimize(json);
    }
    state.counters["secondes"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
    enregistrer(state, "parse");
}

void ReloadAfterOneChange(benchmark::State& state) {
    Page p;
    // Starts at 1 because Page already shows text 0. The order is then 1, 0, 1, and so on, and
    // each reload brings exactly one changed consent.
    int n = 1;
    const auto debut = std::chrono::steady_clock::now();
    for (auto _ : state) {
        p.page.montrer(ParentsWhatsApp::fromJson(Json::parse(corps(n++ % 2))));
        benchmark::DoNotOptimize(p.page.modele()->rowCount());
    }
    state.counters["secondes"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
    enregistrer(state, "reload");
}

void OpenOnAnotherList(benchmark::State& state) {
    Page p;
    int n = 0;
    const auto debut = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // The first pass has n = 1 and takes text 2, the second n = 2 and takes text 0. The page
        // starts on text 0, so each pass brings a list whose ids are not the ones on show.
        p.page.montrer(ParentsWhatsApp::fromJson(Json::parse(corps(++n % 2 == 0 ? 0 : 2))));
        p.page.vue()->doItemsLayout();
        benchmark::DoNotOptimize(p.page.modele()->rowCount());
    }
    state.counters["secondes"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
    enregistrer(state, "open");
}

} // namespace

BENCHMARK(ParseAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(ReloadAfterOneChange)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenOnAnotherList)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // operator[] yields 0 when the parse benchmark was filtered out; the test on the next line
    // then prevents a division by zero.
    const double parse = nsParIteration["parse"];
    if (parse > 0 && nsParIteration.count("reload") && nsParIteration.count("open"))
        std::printf("1 000 parents: parse alone %.2f ms, reload after one change %.2f ms (ratio %.2f), "
                    "opening on another list %.2f ms (ratio %.2f)\n",
                    parse / 1e6, nsParIteration["reload"] / 1e6, nsParIteration["reload"] / parse,
                    nsParIteration["open"] / 1e6, nsParIteration["open"] / parse);
    return 0;
}
