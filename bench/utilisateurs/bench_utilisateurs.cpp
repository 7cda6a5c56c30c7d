// A 5 000-account list answer read through UsersRepository (loopback HTTP, the client's chain,
// the JSON readers, the records) against parsing the same body with nlohmann/json alone.
#include "bench/support/bench_support.h"
#include "core/auth/in_memory_secure_storage.h"
#include "core/auth/token_storage.h"
#include "core/network/api_client.h"
#include "features/utilisateurs/data/repositories/users_repository.h"
#include "support/async_test.h"
#include "support/stand_in_server.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

using namespace korvane;
using Json = nlohmann::ordered_json;

namespace {

// Indexed with i % 8 when the accounts are built, so the list must keep at least eight entries.
const char* const roles[] = {
    "super_admin", "directeur_etablissement", "censeur", "enseignant", "comptable", "caissier",
    "parent",      "admin_etablissement"};

// Member order matters at teardown: the repository and the client are destroyed before the network
// manager and the server, which are declared first. The client's configuration keeps only a raw
// pointer to network.
struct Loopback {
    test::StandInServer server;
    QNetworkAccessManager network;
    std::shared_ptr<TokenStorage> tokens =
        std::make_shared<TokenStorage>(std::make_shared<InMemorySecureStorage>());
    std::shared_ptr<ApiClient> api;
    std::unique_ptr<UsersRepository> repository;
    std::string body;

    Loopback() {
        Json list = Json::array();
        // The moduli mix filled and null fields. Account 0 has a null etablissementId, a null
        // telephone and actif false; account 1 has both fields filled and actif true.
        for (int i = 0; i < 5000; ++i)
            list.push_back({{"id", "usr_" + std::to_string(i)},
                            {"email", "compte" + std::to_string(i) + "@korvane.test"},
                            {"nom", "Moussa"},
                            {"prenom", "Aïcha"},
                            {"role", roles[i % 8]},
                            {"etablissementId", i % 3 ? Json("etab_lespalmiers") : Json(nullptr)},
                            {"telephone", i % 2 ? Json("96451278") : Json(nullptr)},
                            {"actif", i % 11 != 0}});
        // Kept as a member so that BM_ParseOnly parses exactly the bytes the server answers with.
        body = list.dump();
        server.on("GET", "/users",
                  test::Reply::text(200, QByteArray::fromStdString(body), "application/json"));
        // Saved before the client exists, so the store already holds a token at the first request.
        test::run(tokens->save("jeton", QDateTime::currentDateTimeUtc().addYears(1), "renouvellement"));
        ApiClientConfig config;
        config.baseUrl = ApiBaseUrl::check(server.baseUrl());
        config.network = &network;
        api = std::make_shared<ApiClient>(tokens, config);
        repository = std::make_unique<UsersRepository>(std::make_shared<UsersRemoteDataSourceImpl>(api));
    }
};

// Set through bench::runWithShared in main. Both benchmarks dereference it without a check, so
// they can't run outside that call.
Loopback* loopback = nullptr;
double parseNs = 0;
double repositoryNs = 0;

void BM_ParseOnly(benchmark::State& state) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(Json::parse(loopback->body));
    // Wall time of the whole loop over its iterations. The library may call the function several
    // times with growing counts; each call overwrites the value, so the last one stays.
    parseNs = bench::nsSince(start) / double(state.iterations());
}

void BM_UsersRepository(benchmark::State& state) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto result = test::run(loopback->repository->lister({}));
        // isFailure comes first because value() is only meaningful on success; the size then
        // catches a shortened list.
        if (result.isFailure() || result.value().size() != 5000)
            state.SkipWithError("the list was not read");
        benchmark::DoNotOptimize(result);
    }
    repositoryNs = bench::nsSince(start) / double(state.iterations());
    // parseNs is still 0 when a filter left BM_ParseOnly out, and the counter is then omitted.
    if (parseNs > 0)
        state.counters["ratio_vs_parse"] = repositoryNs / parseNs;
}

// Benchmarks run in the order they are registered: the parse must stay first, or the ratio counter
// has nothing to divide by.
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_UsersRepository)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qputenv("QT_LOGGING_RULES", "korvane.debug=false");
    bench::runWithShared(argc, argv, loopback);
    // Both times are needed; a filtered run prints no summary.
    if (parseNs > 0 && repositoryNs > 0)
        std::printf("5 000 accounts: UsersRepository %.2f ms, nlohmann parse alone %.2f ms, ratio %.2f\n",
                    repositoryNs / 1e6, parseNs / 1e6, repositoryNs / parseNs);
    return 0;
}
