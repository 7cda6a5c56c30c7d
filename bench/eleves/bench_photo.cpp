// A picked photo is decoded, scaled to 512 pixels on its longer side and re-encoded as JPEG
// before the student form holds it. Against decoding the same 12-megapixel file alone; the ratio
// is what the scaling and the encoding add.
#include "bench/support/bench_support.h"
#include "features/eleves/presentation/widgets/image_picker.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace korvane;

namespace {

QByteArray photo12Mpx() {
    // A gradient with some shapes, so the JPEG encoder has real work to do.
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 4000, 3000);
    g.setColorAt(0, QColor(20, 120, 60));
    g.setColorAt(1, QColor(230, 200, 80));
    p.fillRect(image.rect(), g);
    for (int i = 0; i < 200; ++i)
        p.fillRect((i * 97) % 3800, (i * 53) % 2800, 180, 140,
                   QColor((i * 31) % 255, (i * 17) % 255, (i * 7) % 255));
    p.end();
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "JPEG", 92);
    return out;
}

const QByteArray& fichier() {
    static const QByteArray f = photo12Mpx();
    return f;
}

double nsDecodage = 0;
double nsPreparation = 0;

void BM_DecodageSeul(benchmark::State& state) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(QImage::fromData(fichier()));
    nsDecodage = bench::nsSince(start) / double(state.iterations());
}

void BM_PhotoJpeg(benchmark::State& state) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(photoJpeg(fichier()));
    nsPreparation = bench::nsSince(start) / double(state.iterations());
    if (nsDecodage > 0)
        state.counters["ratio_vs_decodage"] = nsPreparation / nsDecodage;
}

BENCHMARK(BM_DecodageSeul)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PhotoJpeg)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (nsDecodage > 0)
        std::printf("photo 4000x3000: décodage %.1f ms, préparation %.1f ms, ratio %.2f\n", nsDecodage / 1e6,
                    nsPreparation / 1e6, nsPreparation / nsDecodage);
    return 0;
}
