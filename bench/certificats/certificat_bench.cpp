// One certificate laid out (frames, watermark, QR code) and written to PDF, against the raw
// floor: the same texts and the same QR modules painted straight onto a QPdfWriter.
#include "bench/support/bench_support.h"
#include "bench/support/raw_pdf_text.h"
#include "features/certificats/presentation/pdf/certificat_pdf_generator.h"
#include "framework/pdf/fonts.h"
#include "framework/pdf/page_format.h"
#include "framework/pdf/qr_code.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace korvane;

namespace {

// Base of the verification address put in the QR code. Both benchmarks use it, so both draw the
// same modules.
const QString kAdresse = QStringLiteral("https://api.korvane.test/api/");

Certificat certificat() {
    Certificat c;
    c.id = QStringLiteral("cert_1");
    c.numero = QStringLiteral("CERT-2026-000001");
    c.type = QStringLiteral("scolarite");
    c.dateEmission = QStringLiteral("2026-01-12T09:30:00Z");
    c.donneesFigees = {{"nomEleve", "Diallo"},
                       {"prenomsEleve", "Awa"},
                       {"matricule", "M-12"},
                       {"dateNaissance", "2012-03-05"},
                       {"sexe", "F"},
                       {"classe", "6e A"},
                       {"etablissementNom", "Complexe scolaire Les Palmiers"},
                       {"etablissementSousTitre", "Établissement privé d'enseignement général"},
                       {"etablissementAdresse", "BP 2417, quartier Plateau"},
                       {"directeur", "Abdoulaye Moussa"}};
    return c;
}

void BM_CertificatGenerer(benchmark::State& state) {
    const Certificat c = certificat();
    // The generator is built anew in each pass, so its construction is timed along with the layout
    // and the writing.
    for (auto _ : state)
        benchmark::DoNotOptimize(CertificatPdfGenerator(kAdresse).generer(c).toPdf());
}
BENCHMARK(BM_CertificatGenerer)->Unit(benchmark::kMillisecond);

void BM_CertificatBrut(benchmark::State& state) {
    // Layout and QR encoding happen once, before the loop: the timed part only paints texts and
    // modules already known.
    const CertificatPdfGenerator generateur(kAdresse);
    const Certificat c = certificat();
    const auto pages = bench::pageTexts(generateur.generer(c));
    const pdf::QrMatrix qr = pdf::encodeQr(generateur.adresseVerification(c.numero).toUtf8());
    // One font serves every text here, whatever style the laid-out page gives it.
    pdf::TextStyle corps;
    corps.size = 12;
    const QFont police = pdf::documentFont(corps);
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one painter unit is one point, so positions need no scaling.
        writer.setResolution(72);
        writer.setPageLayout(pdf::PageFormat::a4().pageLayout());
        QPainter painter(&writer);
        painter.setFont(police);
        // Only the first page's texts are painted, so the certificate must lay out at least one
        // page.
        for (const pdf::TextItem& item : pages.front())
            painter.drawText(item.rect.bottomLeft(), item.text);
        // The code is always 70 points wide, whatever its module count: 25 modules would be 2.8
        // points each.
        const double module = 70.0 / qr.size;
        for (int y = 0; y < qr.size; ++y)
            for (int x = 0; x < qr.size; ++x)
                if (qr.at(x, y))
                    painter.fillRect(QRectF(60 + x * module, 700 + y * module, module, module), Qt::black);
        // Ending the painter completes the PDF; before that, the bytes would lack the end of the
        // document.
        painter.end();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_CertificatBrut)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Must precede QApplication, which picks its platform plugin when constructed.
    bench::preferOffscreen();
    QApplication app(argc, argv);
    bench::TimesReporter reporter([](const bench::TimesReporter& times) {
        // Looked up by the benchmark functions' names, so renaming one means changing its string
        // here. The test on both times drops the ratio when either is not positive.
        const double d = times.time("BM_CertificatGenerer");
        const double b = times.time("BM_CertificatBrut");
        if (d > 0 && b > 0)
            std::printf("ratio certificate PDF / raw painting: %.2f (%.2f ms against %.2f ms)\n", d / b, d, b);
    });
    bench::runReported(argc, argv, reporter);
    return 0;
}
