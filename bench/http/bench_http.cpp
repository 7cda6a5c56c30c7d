// A GET through ApiClient's whole chain (method override, token from the secure storage,
// logging, error mapping) against the bare transport, both on loopback to the same server.
#include "core/auth/in_memory_secure_storage.h"
#include "core/auth/token_storage.h"
#include "core/network/api_client.h"
#include "framework/http/transport.h"
#include "bench/support/bench_support.h"
#include "support/async_test.h"
#include "support/stand_in_server.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

using namespace korvane;

namespace {

// The API client holds a plain pointer to network, so network is declared before api and outlives
// it on destruction.
struct Loopback {
    test::StandInServer server;
    QNetworkAccessManager network;
    std::shared_ptr<InMemorySecureStorage> secure = std::make_shared<InMemorySecureStorage>();
    std::shared_ptr<TokenStorage> tokens = std::make_shared<TokenStorage>(secure);
    std::unique_ptr<ApiClient> api;

    Loopback() {
        server.on("GET", "/eleves",
                  test::Reply::json(200, {{"id", "e1"}, {"nom", "Kaboré"}, {"classeId", "c1"}}));
        // The token is stored before any request and expires a year from now, so it stays valid
        // throughout the run. Its value is the one the bare side sends.
        test::run(tokens->save("jeton", QDateTime::currentDateTimeUtc().addYears(1), "renouvellement"));
        ApiClientConfig config;
        config.baseUrl = ApiBaseUrl::check(server.baseUrl());
        // Both sides use this one manager, so neither gains from a different connection setup.
        config.network = &network;
        api = std::make_unique<ApiClient>(tokens, config);
    }
};

Loopback* loopback = nullptr;
// Mean nanoseconds per request; zero means that the benchmark has not run.
double chainNs = 0;
double bareNs = 0;

void BM_BareTransport(benchmark::State& state) {
    http::Transport transport(&loopback->network);
    http::RequestOptions options;
    options.baseUrl = loopback->server.baseUrl();
    options.path = QStringLiteral("/eleves");
    // Written by hand, since the bare transport adds no token itself. The Bearer value must match
    // the token saved in Loopback for the two requests to stay comparable.
    options.headers = {{"Accept", "application/json"}, {"Authorization", "Bearer jeton"}};
    // Taken after the transport and its options are built, so the mean covers only the requests.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(test::run(transport.send(options)));
    bareNs = bench::nsSince(start) / double(state.iterations());
}

void BM_ApiClientChain(benchmark::State& state) {
    auto& client = loopback->api->client();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(test::run(client.get(QStringLiteral("/eleves"))));
    chainNs = bench::nsSince(start) / double(state.iterations());
    // Available only when the bare transport ran before, which the registration order below
    // provides; a filtered run simply omits the counter.
    if (bareNs > 0)
        state.counters["ratio_vs_bare"] = chainNs / bareNs;
}

BENCHMARK(BM_BareTransport)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_ApiClientChain)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv) {
    // Qt's network classes and event loop need the application object, so it exists before the
    // shared Loopback is set up.
    QCoreApplication app(argc, argv);
    bench::runWithShared(argc, argv, loopback);
    if (bareNs > 0 && chainNs > 0)
        std::printf("GET on loopback: whole chain %.1f us, bare transport %.1f us, ratio %.2f\n",
                    chainNs / 1000.0, bareNs / 1000.0, chainNs / bareNs);
    return 0;
}
