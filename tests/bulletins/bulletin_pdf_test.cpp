// The A4 report card: laid-out pages, the file read back, and its colours painted.

#include "features/bulletins/presentation/pdf/bulletin_pdf.h"

#include "bulletin_pdf_fixture.h"
#include "core/pdf/en_tete_etablissement.h"
#include "framework/async/clock.h"
#include "support/async_test.h"
#include "support/pdf_reader.h"
#include "support/pixels.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace korvane;
using namespace korvane::test;

namespace {

using G = BulletinPdfGenerator;
using pdf::TextItem;

constexpr double kEchelle = 2; // pixels per point when painted

// Matches a whole item, not part of one, and gives the first in list order or null. The pointer
// leads into `tous`, so the caller must keep that vector in a variable while using the result.
const TextItem* trouverBulletinPdf(const std::vector<TextItem>& tous, const QString& texte) {
    for (const TextItem& t : tous)
        if (t.text == texte)
            return &t;
    return nullptr;
}

// Column edges of the grade table: the shares of the content width between the margins.
std::vector<double> bordsColonnes() {
    // The eight shares add up to 12.9, the divisor below. A share is worth about 41.18 points, so
    // the first column runs from 32 to about 176.1. Nine edges come out for eight columns; change
    // the shares and the divisor together.
    const std::vector<double> parts{3.5, 1.0, 1.2, 1.4, 1.3, 1.0, 1.0, 2.5};
    const double largeur = 595.28 - 64;
    std::vector<double> bords{32};
    for (double p : parts)
        bords.push_back(bords.back() + p / 12.9 * largeur);
    return bords;
}

// The table row whose cells stand beside `debut`: one text per column, wrapped lines joined,
// empty cells left out.
QStringList ligneDe(const std::vector<TextItem>& tous, const TextItem& debut) {
    const std::vector<double> bords = bordsColonnes();
    std::vector<std::vector<const TextItem*>> cellules(bords.size() - 1);
    for (const TextItem& t : tous) {
        // Cells of a row may be wrapped or aligned differently, so centres up to 8 points apart
        // still count as one row. A wider limit would start to take in the neighbouring rows.
        if (std::abs(t.rect.center().y() - debut.rect.center().y()) > 8)
            continue;
        // A text belongs to the column that holds its centre, whatever its alignment. One whose
        // centre lies outside the table's edges is dropped.
        for (std::size_t c = 0; c + 1 < bords.size(); ++c)
            if (t.rect.center().x() > bords[c] && t.rect.center().x() < bords[c + 1])
                cellules[c].push_back(&t);
    }
    QStringList out;
    for (auto& cellule : cellules) {
        // Wrapped lines of one cell are separate items; sorting them by top puts them back in
        // reading order before they are joined with a space.
        std::sort(cellule.begin(), cellule.end(), [](auto* a, auto* b) { return a->rect.top() < b->rect.top(); });
        QStringList lignes;
        for (auto* t : cellule)
            lignes << t->text.trimmed();
        // Since empty cells are skipped, a position in the result is not a column number: the
        // totals row gives four texts, not eight. A cell that prints a dash does count.
        if (!lignes.isEmpty())
            out << lignes.join(QLatin1Char(' '));
    }
    return out;
}

// Texts of a label-value line of the identity frame, left to right.
QStringList texteA(const std::vector<TextItem>& tous, const TextItem& debut) {
    // The identity frame has no table columns, so the vertical centre alone picks the line, within
    // 2 points, and the left edge gives the order. A line holding two label-value pairs comes back
    // as four texts.
    std::vector<const TextItem*> ligne;
    for (const TextItem& t : tous)
        if (std::abs(t.rect.center().y() - debut.rect.center().y()) < 2)
            ligne.push_back(&t);
    std::sort(ligne.begin(), ligne.end(), [](auto* a, auto* b) { return a->rect.left() < b->rect.left(); });
    QStringList out;
    for (auto* t : ligne)
        out << t->text;
    return out;
}

// Turns line breaks into spaces, so that a phrase the layout wrapped can still be found with one
// `contains`.
QString texteSuivi(const pdf::LaidOutPage& page) {
    return page.text().replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// Paints at kEchelle pixels per point: a page 595.28 points wide becomes 1191 pixels. The white
// fill is needed because a new QImage holds undefined pixels, and the colour checks rely on the
// background.
QImage peindre(const pdf::LaidOutPage& page) {
    QImage image((page.format.size * kEchelle).toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(kEchelle, kEchelle);
    page.paint(painter);
    return image;
}

// Takes a position in page points, as the text rectangles give it, and rounds to the nearest
// pixel. It fits only images made at kEchelle pixels per point.
QColor pixel(const QImage& image, QPointF points) {
    return image.pixelColor((points * kEchelle).toPoint());
}

// Cuts out an area given in page points, under the same scale condition as `pixel`.
QImage zone(const QImage& image, const QRectF& points) {
    return image.copy(QRectF(points.topLeft() * kEchelle, points.size() * kEchelle).toRect());
}

// Fixes the two things outside the card that the printed page depends on here: the current time
// and the establishment held in a static. Each test starts with no establishment loaded.
class BulletinPdf : public ::testing::Test {
protected:
    // The destructor body runs before the members are destroyed, so `avant` is still there to be
    // put back. Without this, an establishment set in one test would show in the next.
    ~BulletinPdf() override { EnTeteEtablissement::courant = avant; }

    // Must be declared before `useClock`, which is built from it and is destroyed first. The date
    // is the one the tests expect after "Édité le".
    async::FixedClock clock{QDateTime(QDate(2025, 11, 5), QTime(10, 0)).toUTC()};
    async::ScopedClock useClock{clock};
    // The exchange saves the current establishment and clears it in a single step, as the fixture
    // is built.
    std::optional<EnTeteEtablissement> avant = std::exchange(EnTeteEtablissement::courant, std::nullopt);
};

} // namespace

TEST_F(BulletinPdf, FixtureCardPrintsLinesFiguresTotalsBandAndDate) {
    const Bulletin b = bulletinFixture();
    // The card is checked by two routes: the finished bytes, read back for metadata, page size and
    // text, and further down the laid-out page, whose items carry the positions needed to check
    // rows and columns.
    const QByteArray octets = run(G::generer(b));
    const PdfReader lu(octets);
    EXPECT_EQ(lu.info(QStringLiteral("Title")), QStringLiteral("Bulletin Awa DIALLO T1 2025-2026"));
    EXPECT_EQ(lu.info(QStringLiteral("Author")), QStringLiteral("KORVANE"));
    EXPECT_EQ(lu.info(QStringLiteral("Subject")), QStringLiteral("Bulletin scolaire"));
    ASSERT_EQ(lu.pageCount(), 1);
    EXPECT_NEAR(lu.pageSize(0).width(), 595.28, 0.5);
    EXPECT_TRUE(lu.text(0).contains(QStringLiteral("Édité le 05 novembre 2025")));

    const auto doc = G::mettreEnPage(b);
    ASSERT_EQ(doc.pageCount(), 1);
    const auto items = doc.pages[0].textItems();
    const TextItem* entete = trouverBulletinPdf(items, QStringLiteral("Matière"));
    // Stops the test here if the head is missing, since the pointer is dereferenced just below.
    ASSERT_TRUE(entete);
    // "Note /20" wraps in its narrow column.
    EXPECT_EQ(ligneDe(items, *entete).join(QLatin1Char('|')).remove(QLatin1Char(' ')),
              QStringLiteral("Matière|Coef.|Note/20|Points|Moy.cl.|Min|Max|Appréciation"));

    // Rows in the card's order, top to bottom.
    const QStringList matieres{"Anglais", "Français", "Maths", "SVT", "Éducation physique"};
    // Starts from the table head and moves down with each subject found, so both a wrong order and
    // a row above the head fail.
    double y = entete->rect.top();
    for (const QString& m : matieres) {
        const TextItem* t = trouverBulletinPdf(items, m);
        ASSERT_TRUE(t) << m.toStdString();
        EXPECT_GT(t->rect.top(), y) << m.toStdString();
        y = t->rect.top();
    }
    // An absence prints "Abs." for the grade and a dash for the points, not 0,00. Its class
    // figures are dashes because the fixture sets none on this line.
    EXPECT_EQ(ligneDe(items, *trouverBulletinPdf(items, QStringLiteral("Anglais"))),
              (QStringList{"Anglais", "2", "Abs.", "—", "—", "—", "—", "Absent"}));
    // Points are grade times coefficient, 9.5 × 3 = 28,50. The class average has two decimals but
    // min and max only one, so 6.25 prints as 6,3.
    EXPECT_EQ(ligneDe(items, *trouverBulletinPdf(items, QStringLiteral("Français"))),
              (QStringList{"Français", "3", "9,50", "28,50", "10,50", "6,3", "15,0", "Doit fournir plus d'efforts"}));
    // Shows the rounding of class figures: 11.256 becomes 11,26 and 17.76 becomes 17,8. Points are
    // 12.5 × 4 = 50,00.
    EXPECT_EQ(ligneDe(items, *trouverBulletinPdf(items, QStringLiteral("Maths"))),
              (QStringList{"Maths", "4", "12,50", "50,00", "11,26", "6,0", "17,8", "Bons résultats"}));
    // Without a note even the comment is a dash, which sets an ungraded subject apart from an
    // absence.
    EXPECT_EQ(ligneDe(items, *trouverBulletinPdf(items, QStringLiteral("SVT"))),
              (QStringList{"SVT", "2", "—", "—", "—", "—", "—", "—"}));
    // The coefficients on the card add up to 12, but the total is 8: Anglais (absent) and SVT (no
    // note) are left out. The last four cells are empty and so do not appear.
    EXPECT_EQ(ligneDe(items, *trouverBulletinPdf(items, QStringLiteral("TOTAUX"))),
              (QStringList{"TOTAUX", "8", "—", "93,00"}));

    ASSERT_TRUE(trouverBulletinPdf(items, QStringLiteral("11,63 / 20")));
    ASSERT_TRUE(trouverBulletinPdf(items, QStringLiteral("Passable")));
    EXPECT_TRUE(trouverBulletinPdf(items, QStringLiteral("MOYENNE GÉNÉRALE")));
    EXPECT_TRUE(trouverBulletinPdf(items, QStringLiteral("Résultats par matière")));
    EXPECT_EQ(texteA(items, *trouverBulletinPdf(items, QStringLiteral("Nom & prénoms :"))),
              (QStringList{"Nom & prénoms :", "Awa DIALLO", "Classe :", "Tle C"}));
    EXPECT_EQ(texteA(items, *trouverBulletinPdf(items, QStringLiteral("Matricule :"))),
              (QStringList{"Matricule :", "24-001", "Effectif :", "28 élèves"}));
    for (const char* titre : {"Professeur principal", "Chef d'établissement", "Parent / tuteur"})
        EXPECT_TRUE(trouverBulletinPdf(items, QString::fromUtf8(titre))) << titre;
    EXPECT_TRUE(trouverBulletinPdf(items, QStringLiteral("Édité le 05 novembre 2025")));

    // The 9,50 is painted red; the 12,50 is not.
    const QImage image = peindre(doc.pages[0]);
    // Glyph edges are blended with the background, so the counts accept colours near the red. One
    // such pixel is enough for the 9,50, while the 12,50 must have none.
    const QColor rouge = pdf::rgb(0xDC2626);
    EXPECT_GT(pixelsNear(zone(image, trouverBulletinPdf(items, QStringLiteral("9,50"))->rect), rouge, 40), 0);
    EXPECT_EQ(pixelsNear(zone(image, trouverBulletinPdf(items, QStringLiteral("12,50"))->rect), rouge, 40), 0);
}

TEST_F(BulletinPdf, ColumnsShareTheContentWidth) {
    const auto items = G::mettreEnPage(bulletinFixture()).pages[0].textItems();
    const std::vector<double> bords = bordsColonnes();
    // An ASSERT cannot be used in a lambda that returns a value. A missing text is reported and
    // gives an empty rectangle, so the test goes on without dereferencing null.
    auto rect = [&](const char* texte) {
        const TextItem* t = trouverBulletinPdf(items, QString::fromUtf8(texte));
        EXPECT_TRUE(t) << texte;
        return t ? t->rect : QRectF();
    };
    // Middle of column i, counted from 0: centre(4) lies between the fifth and sixth edges, the
    // "Moy. cl." column.
    auto centre = [&](int i) { return (bords[i] + bords[i + 1]) / 2; };

    // Text that is not centred stands 5.5 points from its column's edge: inwards from the left for
    // "Matière" and "Appréciation", inwards from the right for "Points", whose column ends at
    // bords[4].
    EXPECT_NEAR(rect("Matière").left(), bords[0] + 5.5, 1);
    EXPECT_NEAR(rect("Coef.").center().x(), centre(1), 1);
    EXPECT_NEAR(rect("Points").right(), bords[4] - 5.5, 1);
    EXPECT_NEAR(rect("Moy. cl.").center().x(), centre(4), 1);
    EXPECT_NEAR(rect("Min").center().x(), centre(5), 1);
    EXPECT_NEAR(rect("Max").center().x(), centre(6), 1);
    EXPECT_NEAR(rect("Appréciation").left(), bords[7] + 5.5, 1);
    // The grade column, from its centred body cells.
    EXPECT_NEAR(rect("12,50").center().x(), centre(2), 1);
}

// The same card is laid out twice, first with no establishment loaded and then with one, so the
// header alone accounts for the change of name.
TEST_F(BulletinPdf, HeaderNamesTheLoadedEstablishmentOrTheGenericName) {
    Bulletin b = bulletinFixture();
    {
        const auto items = G::mettreEnPage(b).pages[0].textItems();
        EXPECT_TRUE(trouverBulletinPdf(items, QStringLiteral("Établissement")));
        EXPECT_TRUE(trouverBulletinPdf(items, QStringLiteral("BULLETIN SCOLAIRE")));
        EXPECT_TRUE(trouverBulletinPdf(items, QStringLiteral("1er Trimestre — Année 2025-2026")));
    }
    EnTeteEtablissement kelma;
    kelma.nom = QStringLiteral("Lycée Kelma");
    kelma.sousTitre = QStringLiteral("Enseignement général et technique");
    // Sets the static directly; the fixture's destructor puts the earlier value back, even when an
    // assertion ends the test early.
    EnTeteEtablissement::courant = kelma;
    // Forty more lines push the card past one page, so the header can be checked on later pages
    // too. The assertion after the layout makes sure that this really happened.
    for (int i = 0; i < 40; ++i)
        b.lignes.push_back(ligneBulletin(QStringLiteral("Option %1").arg(i, 2, 10, QLatin1Char('0')), 1, 12));
    const auto doc = G::mettreEnPage(b);
    ASSERT_GT(doc.pageCount(), 1);
    for (const auto& page : doc.pages) {
        const auto items = page.textItems();
        EXPECT_TRUE(trouverBulletinPdf(items, QStringLiteral("Lycée Kelma")));
        // The subtitle is printed in capitals and may wrap, so it is looked for in the page's
        // joined text and not as a single item.
        EXPECT_TRUE(texteSuivi(page).contains(QStringLiteral("ENSEIGNEMENT GÉNÉRAL ET TECHNIQUE")));
        EXPECT_FALSE(trouverBulletinPdf(items, QStringLiteral("Établissement")));
    }
}

TEST_F(BulletinPdf, MentionChipTakesTheMentionColour) {
    struct Cas {
        double moyenne;
        const char* texte;
        const char* mention;
        QRgb couleur;
    };
    // Six cases sit on the lowest average of their mention. The last, 9.996, is below 10 but
    // prints as 10,00 and must be Passable, so that the mention agrees with the figure beside it.
    const Cas cas[] = {
        {18, "18,00 / 20", "Excellence", 0x6B21A8},   {16, "16,00 / 20", "Très Bien", 0x15803D},
        {14, "14,00 / 20", "Bien", 0x1F4E79},         {12, "12,00 / 20", "Assez Bien", 0xD97706},
        {10, "10,00 / 20", "Passable", 0x6B7280},     {0, "0,00 / 20", "Insuffisant", 0xDC2626},
        {9.996, "10,00 / 20", "Passable", 0x6B7280},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.moyenne);
        // Copies the page out of a temporary document, so it stays valid for the text search and
        // the painting that follow.
        const auto page = G::mettreEnPage(bulletinMoyenne(c.moyenne)).pages[0];
        const auto items = page.textItems();
        EXPECT_TRUE(trouverBulletinPdf(items, QString::fromUtf8(c.texte)));
        const TextItem* mention = trouverBulletinPdf(items, QString::fromUtf8(c.mention));
        ASSERT_TRUE(mention);
        // Three points left of the text, at mid-height, is inside the chip's padding: the pixel
        // shows the plain background and no part of a letter.
        const QColor fond = pixel(peindre(page), {mention->rect.left() - 3, mention->rect.center().y()});
        // The mask drops the alpha byte, which is 0xFF in an RGB32 image and absent from the
        // table's colours.
        EXPECT_EQ(fond.rgb() & 0xFFFFFF, c.couleur) << fond.name().toStdString();
    }
}

// With no lines there is no coefficient to divide by. The average must then print as 0,00 with the
// lowest mention, and the notice replaces the whole table, head and totals included.
TEST_F(BulletinPdf, CardWithoutLinesPrintsTheNoticeAndInsufficient) {
    const auto page = G::mettreEnPage(bulletinVide(0)).pages[0];
    const auto items = page.textItems();
    EXPECT_TRUE(trouverBulletinPdf(items, QStringLiteral("Aucune matière affectée pour cette classe.")));
    EXPECT_FALSE(trouverBulletinPdf(items, QStringLiteral("Matière")));
    EXPECT_FALSE(trouverBulletinPdf(items, QStringLiteral("TOTAUX")));
    EXPECT_TRUE(trouverBulletinPdf(items, QStringLiteral("0,00 / 20")));
    const TextItem* mention = trouverBulletinPdf(items, QStringLiteral("Insuffisant"));
    ASSERT_TRUE(mention);
    EXPECT_EQ(pixel(peindre(page), {mention->rect.left() - 3, mention->rect.center().y()}).rgb() & 0xFFFFFF,
              0xDC2626u);
    EXPECT_TRUE(trouverBulletinPdf(items, QStringLiteral("0 élève")));
}

// One and two are the values on either side of the change; zero, also singular, is checked with
// the empty card.
TEST_F(BulletinPdf, EffectifTakesThePluralFromTwo) {
    for (auto [effectif, texte] : {std::pair{1, "1 élève"}, std::pair{2, "2 élèves"}}) {
        const auto items = G::mettreEnPage(bulletinVide(effectif)).pages[0].textItems();
        EXPECT_TRUE(trouverBulletinPdf(items, QString::fromUtf8(texte))) << texte;
    }
}

TEST_F(BulletinPdf, LongCardRunsOverPagesWithoutRepeatingTheHeadOrCuttingRows) {
    Bulletin b = bulletinVide(30);
    // Grades run from 8 to 17, as i % 10 goes from 0 to 9, so each row has a grade and a comment.
    // The two-digit number keeps the names distinct and of equal length.
    for (int i = 1; i <= 40; ++i)
        b.lignes.push_back(ligneBulletin(QStringLiteral("Matière %1").arg(i, 2, 10, QLatin1Char('0')), 1, 8 + i % 10));
    const auto doc = G::mettreEnPage(b);
    const int n = doc.pageCount();
    ASSERT_GE(n, 2);
    std::map<QString, int> vues;
    for (int p = 0; p < n; ++p) {
        SCOPED_TRACE(p);
        const auto items = doc.pages[p].textItems();
        EXPECT_TRUE(trouverBulletinPdf(items, QStringLiteral("BULLETIN SCOLAIRE")));
        EXPECT_TRUE(trouverBulletinPdf(items, QStringLiteral("Page %1 / %2").arg(p + 1).arg(n)));
        // The head's last title tells whether the head is there: it must be on the first page and
        // on no later one, unlike the page header, which is expected on each.
        EXPECT_EQ(trouverBulletinPdf(items, QStringLiteral("Appréciation")) != nullptr, p == 0);
        for (const TextItem& t : items)
            if (t.text.startsWith(QStringLiteral("Matière "))) {
                // The space at the end of the prefix keeps the head's own "Matière" out of the
                // count. The map covers the whole document, so a row printed on two pages would
                // reach 2.
                ++vues[t.text];
                // The whole row stands on this page: its comment sits on the same line.
                EXPECT_EQ(ligneDe(items, t).size(), 8) << t.text.toStdString();
            }
    }
    // Forty names seen, each exactly once: no row was lost at a page break and none was printed
    // again.
    EXPECT_EQ(vues.size(), 40u);
    for (const auto& [matiere, fois] : vues)
        EXPECT_EQ(fois, 1) << matiere.toStdString();
}

TEST_F(BulletinPdf, FirstPageShowsTheGreenBandAndSignatureBoxesInsideTheMargins) {
    const PdfReader lu(run(G::generer(bulletinFixture())));
    // PDF units are 72 to the inch, so 72 × kEchelle dots per inch gives kEchelle pixels per
    // point, the scale that `pixel` and `zone` expect.
    const QImage image = lu.render(0, 72 * kEchelle);
    const auto mots = lu.words(0);
    // Finds single words, not whole texts, hence "MOYENNE" without its second word. The first
    // match wins; a missing word is reported and gives an empty box.
    auto mot = [&](const QString& t) {
        for (const auto& w : mots)
            if (w.text == t)
                return w.box;
        ADD_FAILURE() << t.toStdString();
        return QRectF();
    };
    // The band around "MOYENNE" is green.
    const QRectF moyenne = mot(QStringLiteral("MOYENNE"));
    EXPECT_EQ(pixel(image, {moyenne.left() - 4, moyenne.center().y()}).rgb() & 0xFFFFFF, 0x006B3Cu);

    // Three signature boxes: their frames lie between the side margins, in the row of their titles.
    const QRectF professeur = mot(QStringLiteral("Professeur"));
    const QRectF parent = mot(QStringLiteral("Parent"));
    EXPECT_NEAR(professeur.center().y(), parent.center().y(), 1);
    // From above the boxes' top frame, so each box is ink across its whole width.
    const QImage bande = zone(image, QRectF(0, professeur.top() - 12, 595, 50));
    // A column is blank only if all its pixels are nearly white; the tolerance of 8 lets very
    // faint traces pass. Inside a box the top and bottom frame lines keep every column from being
    // blank.
    auto colonneBlanche = [&](int x) {
        return pixelsNear(bande.copy(x, 0, 1, bande.height()), Qt::white, 8) == bande.height();
    };
    // First and last columns with ink, in pixels; -1 means none was found yet. They give the outer
    // edges of the row of boxes.
    int premiere = -1, derniere = -1;
    for (int x = 0; x < bande.width(); ++x)
        if (!colonneBlanche(x)) {
            if (premiere < 0)
                premiere = x;
            derniere = x;
        }
    // The margins are 32 points; half a point is allowed on either side because a frame line has
    // width and may reach slightly past its edge.
    EXPECT_GE(premiere / kEchelle, 31.5);
    EXPECT_LE(derniere / kEchelle, 595.28 - 31.5);
    // Two gaps of 10 points part the three boxes.
    int gaps = 0;
    // Length of the current run of blank columns, set back to 0 by any ink.
    int blancs = 0;
    for (int x = premiere; x <= derniere; ++x) {
        blancs = colonneBlanche(x) ? blancs + 1 : 0;
        // A gap of 10 points is 20 pixels, but frame lines may eat into it, so 18 are enough.
        // Testing for equality counts a gap once, when its run reaches 18, and not again for each
        // further column.
        if (blancs == int(9 * kEchelle))
            ++gaps;
    }
    EXPECT_EQ(gaps, 2);
}
