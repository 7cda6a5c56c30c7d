// Laying out and writing a 500-row table document through the PDF layer, against painting
// the same rows of text straight onto a QPdfWriter. Prints both timings and their ratio.
#include "bench/support/bench_support.h"
#include "framework/pdf/pdf.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace korvane::pdf;

namespace {

// Produces the same table twice, once through the document layer and once by hand with QPainter,
// and times both. The two sides take their row texts from rowTexts and use matching column
// positions, so the gap between them is the cost of the layer's layout and drawing. Each iteration
// builds its document from nothing and returns the PDF bytes. Main prints the ratio once both
// benchmarks have a time.
constexpr int kRows = 500;

// Row 7 gives "7", "MAT-00007", the numbered name and the status. The four texts follow the order
// of the table's columns.
QStringList rowTexts(int i) {
    return {QString::number(i), QStringLiteral("MAT-%1").arg(i, 5, 10, QLatin1Char('0')),
            QStringLiteral("ISSOUFOU Abdoul Karim %1").arg(i), QStringLiteral("Inscrit")};
}

QByteArray layerDocument() {
    TextStyle head;
    head.size = 9;
    head.bold = true;
    head.color = Qt::white;
    TextStyle body;
    body.size = 9;
    TableSpec spec;
    // The fixed columns take 200 points. On an A4 page about 595 points wide with 32-point side
    // margins, the flexible one gets the remaining 331 or so.
    spec.columns = {TableColumn::fixedWidth(40), TableColumn::fixedWidth(90), TableColumn::flexible(),
                    TableColumn::fixedWidth(70)};
    spec.border = TableBorder::all(0.4, rgb(0xE5E7EB));
    spec.cellPadding = EdgeInsets::symmetric(4, 3);
    // Counts from the top of spec.rows, so the heading row has to be pushed before the data rows.
    spec.headerRows = 1;
    spec.rows.push_back(
        {.cells = {textCell(QStringLiteral("N°"), head), textCell(QStringLiteral("Matricule"), head),
                   textCell(QStringLiteral("Nom & prénoms"), head), textCell(QStringLiteral("Statut"), head)},
         .fill = rgb(0x006B3C)});
    for (int i = 1; i <= kRows; ++i) {
        TableRow row;
        for (const QString& cell : rowTexts(i))
            row.cells.push_back(textCell(cell, body));
        spec.rows.push_back(std::move(row));
    }
    Document document;
    MultiPage pages;
    pages.margins = {32, 28, 32, 28};
    pages.body = {table(std::move(spec))};
    document.addMultiPage(std::move(pages));
    return document.layout().toPdf();
}

// The same text rows, positioned by hand at a fixed row height.
QByteArray directDocument() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // At 72 dots per inch one painter unit is one point, so the coordinates below can be written
    // in points.
    writer.setResolution(72);
    writer.setPageLayout(PageFormat::a4().pageLayout());
    QPainter painter(&writer);
    QFont font = documentFont(TextStyle{});
    font.setPointSizeF(9);
    painter.setFont(font);
    // Left edges that mirror the layer's columns: 32 + 40 = 72, 72 + 90 = 162, and 162 plus the
    // flexible width gives about 493.
    const double columns[] = {32, 72, 162, 493};
    const double rowHeight = 17;
    double y = 28;
    for (int i = 0; i <= kRows; ++i) {
        // Breaks the page before a row that would enter the bottom margin. From 28 to 813.89 there
        // is room for 46 rows of 17 points, so the 501 rows take 11 pages.
        if (y + rowHeight > 841.89 - 28) {
            writer.newPage();
            y = 28;
        }
        // Row 0 is the heading; it is drawn once, at the top of the first page.
        const QStringList cells = i == 0
                                      ? QStringList{QStringLiteral("N°"), QStringLiteral("Matricule"),
                                                    QStringLiteral("Nom & prénoms"), QStringLiteral("Statut")}
                                      : rowTexts(i);
        for (int c = 0; c < 4; ++c)
            painter.drawText(QPointF(columns[c] + 4, y + 12), cells[c]);
        y += rowHeight;
    }
    // Ending the painter completes the PDF in the buffer. It has to happen before bytes is
    // returned, since the painter's destructor would run too late.
    painter.end();
    return bytes;
}

void BM_LayerLayoutAndWrite(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(layerDocument());
}
BENCHMARK(BM_LayerLayoutAndWrite)->Unit(benchmark::kMillisecond);

void BM_DirectPainting(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(directDocument());
}
BENCHMARK(BM_DirectPainting)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    korvane::bench::preferOffscreen();
    QApplication app(argc, argv);
    korvane::bench::TimesReporter reporter([](const korvane::bench::TimesReporter& times) {
        const double layer = times.time("BM_LayerLayoutAndWrite");
        const double direct = times.time("BM_DirectPainting");
        // Guards the division and skips the line when only one side was run.
        if (layer > 0 && direct > 0)
            std::printf("ratio layer / direct painting (500 rows): %.2f (%.1f ms against %.1f ms)\n",
                        layer / direct, layer, direct);
    });
    korvane::bench::runReported(argc, argv, reporter);
    return 0;
}
