// Pieces every benchmark program repeats.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace korvane::bench {

// Programs that draw run without a display unless the caller chose a platform.
inline void preferOffscreen() {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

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

// Runs `body` for every iteration of `state` and keeps the mean wall time of one, in
// nanoseconds, under `name` in `nsPerIteration`.
template <typename Body>
void timed(benchmark::State& state, std::map<std::string, double>& nsPerIteration, const std::string& name,
           Body body) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        body();
    nsPerIteration[name] = nsSince(start) / double(state.iterations());
}

// The console report, keeping each run's adjusted real time (in the run's unit) for the ratios
// `finish` prints once every run is reported.
class TimesReporter : public benchmark::ConsoleReporter {
public:
    explicit TimesReporter(std::function<void(const TimesReporter&)> finish)
        : finish_(std::move(finish)) {}

    // The run's time, 0 when it did not run.
    double time(const std::string& name) const {
        const auto it = times_.find(name);
        return it == times_.end() ? 0 : it->second;
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        finish_(*this);
    }

private:
    std::function<void(const TimesReporter&)> finish_;
    std::map<std::string, double> times_;
};

// Runs the benchmarks the command line selects through `reporter`.
inline void runReported(int& argc, char** argv, benchmark::BenchmarkReporter& reporter) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

} // namespace korvane::bench
