// Time from process start to the first frame on screen: the korvane program against a bare Qt
// Widgets window, both on the offscreen platform. Reported as korvane_ms, bare_window_ms and ratio.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

// Starts a program as a child process and measures the time until it prints its frame marker, then
// does this in turn for the korvane program and a bare window. The child must write the marker and
// exit, or the wait ends in an exception. The benchmark reports the korvane time as its own and
// puts both averages and their ratio in counters.
double secondsToFirstFrame(const QString& program) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    QByteArray out;
    // Output is gathered across reads because the marker may arrive split in two.
    while (!out.contains("frame\n")) {
        if (!process.waitForReadyRead(30000))
            throw std::runtime_error("no first frame from " + program.toStdString());
        out += process.readAllStandardOutput();
    }
    // Read before waiting for the exit, so shutdown is not counted.
    const double seconds = timer.nsecsElapsed() / 1e9;
    process.waitForFinished(30000);
    return seconds;
}

void BM_ProcessStartToFirstFrame(benchmark::State& state) {
    double korvane = 0;
    double bare = 0;
    for (auto _ : state) {
        const double k = secondsToFirstFrame(QStringLiteral(KORVANE_PROBE));
        const double b = secondsToFirstFrame(QStringLiteral(BARE_WINDOW_PROBE));
        korvane += k;
        bare += b;
        state.SetIterationTime(k);
    }
    const double n = double(state.iterations());
    state.counters["korvane_ms"] = korvane / n * 1000;
    state.counters["bare_window_ms"] = bare / n * 1000;
    // Dividing the sums gives the same ratio as dividing the averages.
    state.counters["ratio"] = korvane / bare;
}

BENCHMARK(BM_ProcessStartToFirstFrame)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
