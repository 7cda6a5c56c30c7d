// The attendance sheet: read back with poppler, and its rows measured on the laid-out pages.

#include "eleves_docs_fixtures.h"

#include "features/classes/presentation/pdf/feuille_presence_pdf_generator.h"

using namespace korvane;
using namespace korvane::test;

namespace {

using FeuillePresence = DocumentsEleves;

// Lays out attendance sheets and checks them in two ways. generer() returns a laid-out document
// whose pages can be measured directly, while relire() turns the same document into a PDF whose
// text and metadata can be searched. Row spacing is taken from the layout, and wording, page
// numbers and page size from the PDF. The class below is shared by both tests, which differ in the
// number of students they pass.
const Classe kClasse = classeDoc(QStringLiteral("c6"), QStringLiteral("6e A"), NiveauScolaire::sixieme);

// Numbers are padded with zeros, so student 7 is Nom07 with matricule PR-0007 and sorting by name
// keeps the order of creation.
std::vector<Eleve> eleves(int nombre) {
    std::vector<Eleve> out;
    for (int i = 0; i < nombre; ++i)
        out.push_back(eleveDoc(QStringLiteral("Nom%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Awa"),
                               Sexe::feminin, std::nullopt, QStringLiteral("PR-%1").arg(i, 4, 10, QLatin1Char('0'))));
    return out;
}

// The tops of the matricules of one laid-out page, in order.
std::vector<double> lignes(const pdf::LaidOutPage& page) {
    std::vector<double> tops;
    // The PR- prefix set by eleves() singles out one text per student row, so headings and names
    // add no top.
    for (const auto& item : page.textItems())
        if (item.text.startsWith(QStringLiteral("PR-")))
            tops.push_back(item.rect.top());
    return tops;
}

TEST_F(FeuillePresence, AnEmptyClassKeepsItsDateHeadRowLegendAndVisas) {
    const PdfReader pdf = relire(FeuillePresencePdfGenerator().generer(kClasse, {}, etablissement));
    ASSERT_EQ(pdf.pageCount(), 1);
    EXPECT_NEAR(pdf.pageSize(0).width(), 595.28, 0.5);
    EXPECT_EQ(pdf.info(QStringLiteral("Title")), QStringLiteral("Feuille de présence — 6e A"));
    EXPECT_EQ(pdf.info(QStringLiteral("Author")), QStringLiteral("KORVANE"));
    const QString texte = texteAplati(pdf, 0);
    for (const QString& attendu : {
             QStringLiteral("FEUILLE DE PRÉSENCE"),
             QStringLiteral("6e A · 2025-2026"),
             QStringLiteral("Date : lundi 5 janvier 2026 Effectif : 0"),
             QStringLiteral("Matière : ________________ Enseignant : ________________"),
             QStringLiteral("N° Matricule Nom & prénoms S1 S2 S3 S4 Observations"),
             QStringLiteral("Légende : P = Présent · A = Absent (non justifié) · AJ = Absent justifié · R = Retard"),
             QStringLiteral("Visa de l'enseignant Visa de la surveillance"),
             QStringLiteral("Document généré le 05/01/2026"),
         })
        EXPECT_TRUE(texte.contains(attendu)) << attendu.toStdString() << "\n in: " << texte.toStdString();
}

TEST_F(FeuillePresence, StudentRowsAre22PointsHighAndTheHeadRowIsPrintedOnce) {
    const pdf::LaidOutDocument document = FeuillePresencePdfGenerator().generer(kClasse, eleves(40), etablissement);
    ASSERT_EQ(document.pageCount(), 2);
    int total = 0;
    for (const pdf::LaidOutPage& page : document.pages) {
        const std::vector<double> tops = lignes(page);
        // With fewer than two rows on a page the loop below would compare nothing and pass.
        ASSERT_GE(tops.size(), 2u);
        for (std::size_t i = 1; i < tops.size(); ++i)
            EXPECT_NEAR(tops[i] - tops[i - 1], FeuillePresencePdfGenerator::kHauteurLigne, 0.01) << i;
        total += int(tops.size());
    }
    // Guards against rows lost or printed twice at the page break, which the spacing check would
    // not notice.
    EXPECT_EQ(total, 40);
    const PdfReader pdf = relire(document);
    // One S1 over two pages means the column heads are not repeated, unlike the sheet's title,
    // which is expected on page 2 as well.
    EXPECT_EQ(occurrences(pdf, QStringLiteral("S1")), 1);
    EXPECT_TRUE(texteAplati(pdf, 1).contains(QStringLiteral("Page 2 / 2")));
    EXPECT_TRUE(texteAplati(pdf, 1).contains(QStringLiteral("FEUILLE DE PRÉSENCE")));
    EXPECT_TRUE(texteAplati(pdf, 0).contains(QStringLiteral("Effectif : 40")));
}

} // namespace
