// The standard header and footer on a real multi-page list, read back from the PDF file.
#include "core/pdf/en_tete_etablissement.h"
#include "core/pdf/pdf_couleurs.h"
#include "core/pdf/pdf_header.h"
#include "framework/pdf/pdf.h"
#include "support/pdf_reader.h"

#include <QDir>

#include <gtest/gtest.h>

#include <map>

using namespace korvane;
using namespace korvane::pdf;
using korvane::test::PdfReader;

namespace {

// Enough rows for exactly five pages in this layout. The five-page test states that number, so
// changing this count, the font size or the cell padding may require changing it too.
constexpr int kRows = 170;

// Every seventh student has a name long enough to wrap; its last word marks the row's end.
QString nomEleve(int i) {
    // Padded to four digits, so row 7 ends in Fin0007 and row 70 in Fin0070. Each marker is one
    // unbroken word that belongs to a single row, even when the name around it wraps.
    const QString n = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
    if (i % 7 == 0)
        return QStringLiteral("DAN-MAZADOU Aïchatou Mariama Hadiza Zeinabou Ramatou Fati Salamatou Habsatou "
                              "Balkissa Fin%1")
            .arg(n);
    return QStringLiteral("ISSOUFOU Abdoul Fin%1").arg(n);
}

LaidOutDocument listeEleves(const QString& etablissement) {
    TextStyle tete;
    tete.size = 9;
    tete.bold = true;
    tete.color = Qt::white;
    TextStyle corps;
    corps.size = 9;

    TableSpec spec;
    spec.columns = {TableColumn::fixedWidth(28), TableColumn::fixedWidth(70), TableColumn::flexible(3.4),
                    TableColumn::fixedWidth(64)};
    spec.border = TableBorder::all(0.4, pdf_couleurs::grisClair());
    spec.cellPadding = EdgeInsets::symmetric(4, 3);
    // `repeatHeader` is left at its default here, and the five-page test finds the head on each
    // page, so that test also guards the default.
    spec.headerRows = 1;
    spec.rows.push_back({.cells = {textCell(QStringLiteral("N°"), tete, TextAlign::Center),
                                   textCell(QStringLiteral("Matricule"), tete, TextAlign::Center),
                                   textCell(QStringLiteral("Nom & prénoms"), tete, TextAlign::Center),
                                   textCell(QStringLiteral("Statut"), tete, TextAlign::Center)},
                         .fill = pdf_couleurs::vert()});
    for (int i = 1; i <= kRows; ++i) {
        // The same padding as in nomEleve(), so that MAT-0042 and Fin0042 can be matched as the
        // two ends of one row.
        const QString n = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
        TableRow row;
        row.cells = {textCell(QString::number(i), corps, TextAlign::Center),
                     textCell(QStringLiteral("MAT-") + n, corps), textCell(nomEleve(i), corps),
                     textCell(QStringLiteral("Inscrit"), corps, TextAlign::Center)};
        if (i % 2 == 0)
            row.fill = rgb(0xF3F4F6);
        spec.rows.push_back(std::move(row));
    }

    Document document;
    document.info.title = QStringLiteral("Liste classe — 6e A");
    document.info.author = QStringLiteral("KORVANE");
    MultiPage pages;
    pages.margins = {32, 28, 32, 28};
    // The name is captured by value because the callback is stored in the document and runs later,
    // during layout(). The page context is ignored: the header is the same on each page.
    pages.header = [etablissement](const PageContext&) {
        return buildPdfHeader(etablissement, QStringLiteral("6e A"), QStringLiteral("LISTE DES ÉLÈVES"));
    };
    // The footer function is used as the callback itself, so it receives the page context from
    // which "Page 2 / 5" can be written.
    pages.footer = buildPdfFooter;
    pages.body = {vspace(14), table(std::move(spec))};
    document.addMultiPage(std::move(pages));
    return document.layout();
}

// EnTeteEtablissement::courant is static and affects how headers are built. Clearing it before and
// after each test keeps one test's school out of the next, whatever order they run in.
class StandardDocument : public ::testing::Test {
protected:
    void SetUp() override { EnTeteEtablissement::courant.reset(); }
    void TearDown() override { EnTeteEtablissement::courant.reset(); }
};

TEST_F(StandardDocument, FivePageListCarriesHeaderFooterAndRepeatedHeadOnEveryPage) {
    const LaidOutDocument laid = listeEleves(QStringLiteral("Lycée Kanta"));
    const QByteArray bytes = laid.toPdf();
    // Set this variable to a folder to keep a copy of the list for viewing. The checks below use
    // the bytes in memory either way.
    if (const QByteArray dir = qgetenv("KORVANE_PDF_SAMPLES"); !dir.isEmpty())
        laid.saveAs(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("liste.pdf")));
    const PdfReader pdf(bytes);
    ASSERT_EQ(pdf.pageCount(), 5);

    // Maps each row marker, MAT-nnnn or Finnnnn, to the page it was read on. It is filled page by
    // page and compared once all five have been read.
    std::map<QString, int> pageOfWord;
    for (int p = 0; p < 5; ++p) {
        // Adds the page number to failures inside the loop, counted from 1 as printed on the
        // sheet.
        SCOPED_TRACE(p + 1);
        const QString text = pdf.text(p);
        EXPECT_TRUE(text.contains(QStringLiteral("RÉPUBLIQUE DU NIGER")));
        EXPECT_TRUE(text.contains(QStringLiteral("Duvoduvav oz e'Rizazerur")));
        EXPECT_TRUE(text.contains(QStringLiteral("Lycée Kanta")));
        EXPECT_TRUE(text.contains(QStringLiteral("LISTE DES ÉLÈVES")));
        EXPECT_TRUE(text.contains(QStringLiteral("KORVANE — Système Éducatif Intégré")));
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1 / 5").arg(p + 1)));
        // The head row opens every page's part of the table, above all of its rows.
        const auto heads = pdf.find(p, QStringLiteral("Matricule"));
        // One match exactly: none would mean that the head was not repeated, and the box of this
        // match is the upper limit for the rows below.
        ASSERT_EQ(heads.size(), 1u);
        // The word stands once on a page, in the footer, so its box marks where the rows have to
        // stop. A second occurrence, for example in the header, would make the match ambiguous.
        const auto footer = pdf.find(p, QStringLiteral("KORVANE"));
        ASSERT_EQ(footer.size(), 1u);
        for (const auto& word : pdf.words(p)) {
            // The match is case-sensitive, so the head cell "Matricule" is not taken for a row
            // marker.
            if (word.text.startsWith(QStringLiteral("MAT-")) || word.text.startsWith(QStringLiteral("Fin"))) {
                EXPECT_GT(word.box.top(), heads.front().box.bottom()) << word.text.toStdString();
                // Rows must end more than 6 points above the footer text, not merely avoid
                // touching it.
                EXPECT_LT(word.box.bottom(), footer.front().box.top() - 6) << word.text.toStdString();
                // emplace() refuses a key it already holds, so a row printed again, on the same
                // page or another, makes `second` false.
                EXPECT_TRUE(pageOfWord.emplace(word.text, p).second) << word.text.toStdString() << " twice";
            }
        }
    }
    // Every row is printed once, whole on one page: its matricule and the last word of its
    // (possibly wrapped) name are on the same page.
    for (int i = 1; i <= kRows; ++i) {
        const QString n = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
        // Both lookups are asserted before operator[] is used, because that would insert a missing
        // word as page 0 and two missing words would then seem to agree.
        ASSERT_TRUE(pageOfWord.count(QStringLiteral("MAT-") + n)) << i;
        ASSERT_TRUE(pageOfWord.count(QStringLiteral("Fin") + n)) << i;
        // Different pages here would mean that a row was cut between the first line of its name
        // and the last.
        EXPECT_EQ(pageOfWord[QStringLiteral("MAT-") + n], pageOfWord[QStringLiteral("Fin") + n]) << i;
    }
    EXPECT_EQ(pdf.info(QStringLiteral("Title")), QStringLiteral("Liste classe — 6e A"));
    EXPECT_EQ(pdf.info(QStringLiteral("Author")), QStringLiteral("KORVANE"));
}

// The left block of the header as laid out: the header's lines at the left margin.
QStringList blocGauche(const LaidOutPage& page) {
    // Reads the first item placed on the page, which has to be the header, and passes its position
    // so that the rects are measured from the sheet's corner.
    std::vector<TextItem> header;
    page.items.front().fragment->collectText(page.items.front().position, header);
    // Keeps the lines that start less than 40 points from the sheet's edge. The title block on the
    // right starts further in, while the contact line starts at the margin and is kept.
    QStringList lines;
    for (const TextItem& item : header)
        if (item.rect.left() < 40)
            lines << item.text;
    return lines;
}

TEST_F(StandardDocument, WithoutCurrentHeaderTheLeftBlockShowsTheNamePassedInAlone) {
    // The fixture has cleared the current header, so the name passed in is the one source for the
    // school line, and neither subtitle nor contacts are expected.
    const LaidOutDocument laid = listeEleves(QStringLiteral("Lycée Kanta"));
    EXPECT_EQ(blocGauche(laid.pages[0]),
              (QStringList{QStringLiteral("RÉPUBLIQUE DU NIGER"), QStringLiteral("Duvoduvav oz e'Rizazerur"),
                           QStringLiteral("Lycée Kanta")}));
}

TEST_F(StandardDocument, CurrentHeaderBringsSubtitleAndOneContactLineUnderTheRow) {
    EnTeteEtablissement courant;
    courant.nom = QStringLiteral("Lycée de la Paix");
    courant.sousTitre = QStringLiteral("Établissement public");
    courant.telephone = QStringLiteral("+227 20 00 00 00");
    courant.email = QStringLiteral("paix@example.ne");
    // Must be set before listeEleves() is called, since the header is built while the document is
    // laid out.
    EnTeteEtablissement::courant = courant;

    // The name passed in differs from the current header's on purpose. The expected lines hold
    // "Lycée de la Paix", so the current header wins over the argument.
    const LaidOutDocument laid = listeEleves(QStringLiteral("Établissement Scolaire"));
    // Telephone and e-mail are joined into one line, each with its label. The subtitle, given in
    // mixed case above, is expected in capitals.
    const QString contacts = QStringLiteral("Tél : +227 20 00 00 00   -   E-mail : paix@example.ne");
    EXPECT_EQ(
        blocGauche(laid.pages[0]),
        (QStringList{QStringLiteral("RÉPUBLIQUE DU NIGER"), QStringLiteral("Duvoduvav oz e'Rizazerur"),
                     QStringLiteral("Lycée de la Paix"), QStringLiteral("ÉTABLISSEMENT PUBLIC"), contacts}));
    // The contact line sits under the whole row, below the title block.
    const auto items = laid.pages[0].textItems();
    const auto find = [&](const QString& t) {
        return *std::find_if(items.begin(), items.end(), [&](const TextItem& i) { return i.text == t; });
    };
    // Sheet coordinates grow downwards, so a top greater than the other's bottom means wholly
    // below it. "6e A" belongs to the title block on the other side of the row.
    EXPECT_GT(find(contacts).rect.top(), find(QStringLiteral("6e A")).rect.bottom());
    // Counted over the text of the whole page, so contacts repeated elsewhere, such as in the
    // footer, would fail.
    EXPECT_EQ(laid.pages[0].text().count(QStringLiteral("Tél : ")), 1);
}

TEST_F(StandardDocument, OnePageDocumentReadsPageOneOfOne) {
    Document document;
    MultiPage pages;
    pages.margins = {32, 28, 32, 28};
    pages.header = [](const PageContext&) {
        return buildPdfHeader(QStringLiteral("Lycée Kanta"), QStringLiteral("Trimestre 1"),
                              QStringLiteral("BULLETIN SCOLAIRE"));
    };
    // The same footer function as in the long list, here with a total of 1: the count is still
    // written out when there is a single page.
    pages.footer = buildPdfFooter;
    pages.body = {text(QStringLiteral("Corps"))};
    document.addMultiPage(std::move(pages));
    const PdfReader pdf(document.layout().toPdf());
    ASSERT_EQ(pdf.pageCount(), 1);
    EXPECT_TRUE(pdf.text(0).contains(QStringLiteral("Page 1 / 1")));
}

} // namespace
