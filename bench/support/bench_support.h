// Pieces every benchmark program repeats.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

namespace korvane::bench {

// Wall time since `start`, in nanoseconds.
inline double nsSince(std::chrono::steady_clock::time_point start) {
    return double(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
}

// Runs the benchmarks the command line selects, with one `Fixture` built for all of them and
// reachable through `slot` while they run.
template <typename Fixture> void runWithShared(int& argc, char** argv, Fixture*& slot) {
    Fixture shared;
    slot = &shared;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    slot = nullptr;
}

} // namespace korvane::bench
