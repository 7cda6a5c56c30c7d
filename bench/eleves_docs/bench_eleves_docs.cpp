// A 2 000-student alphabetical list (20 groups) and a 2 000-student global class list, each laid
// out and written through the PDF layer, against painting the same text lines straight onto a
// QPdfWriter. Prints the four timings and the two ratios.
#include "bench/support/bench_support.h"
#include "features/classes/presentation/pdf/liste_classe_pdf_generator.h"
#include "features/eleves/presentation/pdf/liste_alphabetique_pdf_generator.h"
#include "framework/pdf/fonts.h"
#include "framework/pdf/page_format.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace korvane;

namespace {

// Builds one fixed set of students in memory, then times two documents, each produced once by its
// PDF generator and once by peindre, which draws ready-made strings at fixed columns. The
// generator benchmarks build and lay out the document inside the timed loop, while the direct ones
// prepare their lines beforehand, so the ratio covers layout as well as writing. The reporter's
// callback looks the times up by benchmark name and prints the comparison.
constexpr int kEleves = 2000;
// Should divide kEleves exactly: 2000 / 20 gives 100 students a group, whereas 30 groups would get
// 66 each and the list would hold only 1980.
constexpr int kGroupes = 20;

ListeAlphabetique listeAlphabetique() {
    ListeAlphabetique l;
    l.nom = QStringLiteral("Complexe scolaire Les Palmiers");
    l.anneeAcademique = QStringLiteral("2025-2026");
    l.filles = kEleves / 2;
    l.garcons = kEleves / 2;
    for (int g = 0; g < kGroupes; ++g) {
        GroupeListe groupe{QStringLiteral("Classe %1").arg(g + 1), {}};
        // The number is g * 100 + i padded to four digits, so student 7 of group 3 gets 25-0307.
        // It stays unique while a group has at most 100 students.
        for (int i = 0; i < kEleves / kGroupes; ++i)
            groupe.eleves.push_back({QStringLiteral("ISSOUFOU Abdoul Karim %1").arg(i),
                                     QStringLiteral("25-%1").arg(g * 100 + i, 4, 10, QLatin1Char('0')),
                                     QDateTime(QDate(2025, 9, 15), QTime(8, 0), Qt::UTC)});
        l.groupes.push_back(std::move(groupe));
    }
    return l;
}

std::vector<Classe> classes() {
    std::vector<Classe> out;
    for (int c = 0; c < kGroupes; ++c) {
        Classe classe;
        classe.id = QStringLiteral("c%1").arg(c);
        classe.nom = QStringLiteral("Classe %1").arg(c + 1);
        classe.anneeAcademique = QStringLiteral("2025-2026");
        out.push_back(classe);
    }
    return out;
}

std::vector<Eleve> eleves() {
    std::vector<Eleve> out;
    for (int i = 0; i < kEleves; ++i) {
        Eleve e;
        e.id = QStringLiteral("e%1").arg(i);
        e.matricule = QStringLiteral("25-%1").arg(i, 4, 10, QLatin1Char('0'));
        e.nom = QStringLiteral("Issoufou%1").arg(i);
        e.prenoms = QStringLiteral("Abdoul Karim");
        e.dateNaissance = QDateTime(QDate(2012, 1, 5), QTime(0, 0));
        e.lieuNaissance = QStringLiteral("Niamey");
        // Spreads the classes through the list: students 0, 20 and 40 all belong to c0, so a
        // class's students are never adjacent.
        e.classeId = QStringLiteral("c%1").arg(i % kGroupes);
        ParentEleve p;
        p.id = QStringLiteral("p%1").arg(i);
        p.telephone = QStringLiteral("96000000");
        p.estPrincipal = true;
        e.parents = {p};
        out.push_back(std::move(e));
    }
    return out;
}

// These three are built during static initialisation, before main creates the QApplication, so
// their builders must keep to value types that need no application object.
const ListeAlphabetique kListe = listeAlphabetique();
const std::vector<Classe> kClasses = classes();
const std::vector<Eleve> kEleveList = eleves();

// Lines of cells painted at fixed places, a new page when the page is full.
QByteArray peindre(const pdf::PageFormat& format, const std::vector<QStringList>& lignes,
                   const std::vector<double>& colonnes, double hauteur) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // At 72 dots per inch one painter unit is one point, the scale in which the columns, the line
    // heights and the margin of 28 are given.
    writer.setResolution(72);
    writer.setPageLayout(format.pageLayout());
    QPainter painter(&writer);
    QFont font = pdf::documentFont(pdf::TextStyle{});
    font.setPointSizeF(8);
    painter.setFont(font);
    double y = 28;
    for (const QStringList& cells : lignes) {
        // Tested before drawing, so a line never runs into the bottom margin. On a page 842 high
        // with lines of 11.6 there is room for 67 lines, and the 2020 lines of the alphabetical
        // list take 31 pages.
        if (y + hauteur > format.size.height() - 28) {
            writer.newPage();
            y = 28;
        }
        // Stops at the shorter of the two lists, so a group heading with a single cell uses only
        // the first column. The text baseline sits 3 units above the bottom of the line.
        for (qsizetype c = 0; c < cells.size() && c < qsizetype(colonnes.size()); ++c)
            painter.drawText(QPointF(colonnes[std::size_t(c)], y + hauteur - 3), cells[c]);
        y += hauteur;
    }
    // Ending the painter finishes the PDF, so the closing part of the file reaches the buffer
    // before bytes is returned.
    painter.end();
    return bytes;
}

void BM_ListeAlphabetiqueCouche(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ListeAlphabetiquePdfGenerator().generer(kListe).toPdf());
}
BENCHMARK(BM_ListeAlphabetiqueCouche)->Unit(benchmark::kMillisecond);

void BM_ListeAlphabetiqueDirecte(benchmark::State& state) {
    std::vector<QStringList> lignes;
    for (const GroupeListe& g : kListe.groupes) {
        lignes.push_back({g.classe});
        // The matricule is dereferenced without a test, which holds because listeAlphabetique
        // fills it for each student.
        for (const EleveListe& e : g.eleves)
            lignes.push_back({e.nomComplet, *e.matricule, QStringLiteral("15/09/2025")});
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(peindre(pdf::PageFormat::a4(), lignes, {28, 180, 240}, 11.6));
}
BENCHMARK(BM_ListeAlphabetiqueDirecte)->Unit(benchmark::kMillisecond);

void BM_ListeGlobaleCouche(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ListeClassePdfGenerator().genererListeGlobale(kClasses, kEleveList, QStringLiteral("Lycée")).toPdf());
}
BENCHMARK(BM_ListeGlobaleCouche)->Unit(benchmark::kMillisecond);

void BM_ListeGlobaleDirecte(benchmark::State& state) {
    std::vector<QStringList> lignes;
    int n = 0;
    // parents.front() needs at least one parent per student, as eleves() provides.
    for (const Eleve& e : kEleveList)
        lignes.push_back({QString::number(++n), e.matricule, e.nom.toUpper() + QLatin1Char(' ') + e.prenoms,
                          QStringLiteral("M"), QStringLiteral("05/01/2012"), e.lieuNaissance,
                          e.parents.front().telephone, QStringLiteral("Inscrit")});
    for (auto _ : state)
        benchmark::DoNotOptimize(peindre(pdf::PageFormat::a4().landscape(), lignes,
                                         {35, 63, 133, 350, 378, 438, 580, 740}, 14));
}
BENCHMARK(BM_ListeGlobaleDirecte)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Has to come before the QApplication, because Qt chooses its platform plugin when the
    // application is constructed.
    bench::preferOffscreen();
    QApplication app(argc, argv);
    bench::TimesReporter reporter([](const bench::TimesReporter& times) {
        const auto ratio = [&](const char* what, const char* couche, const char* directe) {
            const double a = times.time(couche);
            const double b = times.time(directe);
            // Requiring both times to be positive skips a pair that was not fully measured and
            // keeps b from being a zero divisor.
            if (a > 0 && b > 0)
                std::printf(
                    "ratio layer / direct painting, %s (2 000 students): %.2f (%.1f ms against %.1f ms)\n",
                    what, a / b, a, b);
        };
        // The lookup is by registered name, so renaming a benchmark function means changing its
        // string here too.
        ratio("alphabetical list", "BM_ListeAlphabetiqueCouche", "BM_ListeAlphabetiqueDirecte");
        ratio("global class list", "BM_ListeGlobaleCouche", "BM_ListeGlobaleDirecte");
    });
    bench::runReported(argc, argv, reporter);
    return 0;
}
