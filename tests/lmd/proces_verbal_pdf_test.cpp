// The deliberation minutes' document: columns, cells, statistics and the flow over pages.

#include "features/lmd/presentation/pdf/proces_verbal_pdf.h"

#include "core/pdf/logo_pdf.h"
#include "support/pdf_reader.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

using PV = ProcesVerbalPdfGenerator;
using pdf::TextItem;

// Checks the deliberation minutes at three depths: the column and cell functions called directly,
// the text items of the laid-out pages, and the finished PDF read back and rendered. The builders
// below give a semester or an annual model that a test can alter before handing it to the
// generator. Cells are compared by text and colour, while page checks look a text up by its exact
// wording and then reason on its rectangle, in points.
const QColor kTexte = Qt::black;
const QColor kRouge = QColor(0xC6, 0x28, 0x28);
const QColor kOrange = QColor(0xEF, 0x6C, 0x00);

LignePv ligneDe(const QString& nom, double moyenne) {
    LignePv l;
    l.nomComplet = nom;
    l.matricule = QStringLiteral("24-0015");
    l.moyenne = moyenne;
    l.total = moyenne * 30;
    l.creditsValides = 30;
    l.credits = 30;
    l.decision = QStringLiteral("VALIDE");
    l.rang = 1;
    return l;
}

// Units are numbered from 1, so five of them give INF11 to INF15. The lines carry no unit results,
// and the counts equal the number of lines.
ProcesVerbal pvSemestre(int unites = 2, int lignes = 2) {
    ProcesVerbal pv;
    pv.nom = QStringLiteral("Institut du Sacré-Cœur");
    pv.ville = QStringLiteral("Niamey");
    pv.libelle = QStringLiteral("Licence Informatique");
    pv.niveau = QStringLiteral("L2");
    pv.anneeAcademique = QStringLiteral("2025-2026");
    pv.semestre = 1;
    for (int u = 1; u <= unites; ++u)
        pv.ues.push_back({QStringLiteral("INF1%1").arg(u), u == 1 ? 7.5 : 6});
    for (int i = 0; i < lignes; ++i)
        pv.lignes.push_back(ligneDe(QStringLiteral("Étudiant %1").arg(i + 1), 12));
    pv.inscrits = lignes;
    pv.deliberes = lignes;
    pv.reussis = lignes;
    // Neither figure follows from the counts above. 200 / 3 has to print as 66,67, and 12.125,
    // which binary holds exactly, is a true tie that has to go up to 12,13.
    pv.tauxReussite = 200.0 / 3;
    pv.moyenneGenerale = 12.125;
    return pv;
}

// With semestre empty, semestres names the periods to show. The second line has results for
// semester 2 alone, which is the gap the cell test reads.
ProcesVerbal pvAnnuel() {
    ProcesVerbal pv = pvSemestre(0, 2);
    pv.semestre.reset();
    pv.semestres = {1, 2};
    pv.lignes[0].semestres = {{1, 12.5, 30}, {2, 9, 22.5}};
    pv.lignes[0].mention = QStringLiteral("Passable");
    pv.lignes[1].semestres = {{2, 14, 30}};
    return pv;
}

QStringList textes(const PV::Cellule* debut, const PV::Cellule* fin) {
    QStringList t;
    for (auto c = debut; c != fin; ++c)
        t << c->texte;
    return t;
}

// Returns the first item whose whole text matches, as a pointer into `tous`; the vector must be
// kept in a variable while the pointer is used.
const TextItem* trouver(const std::vector<TextItem>& tous, const QString& texte) {
    for (const TextItem& t : tous)
        if (t.text == texte)
            return &t;
    return nullptr;
}

} // namespace

TEST(ProcesVerbalColonnes, FixedWidthsAndTheNameTakesTheRest) {
    const auto colonnes = PV::colonnes(pvSemestre(5));
    std::vector<double> largeurs;
    for (const auto& c : colonnes)
        largeurs.push_back(c.largeur);
    // A width of 0 marks the column that takes what is left. Five units plus total, average and
    // credits make eight columns of 46, so the fixed widths add up to 20 + 92 + 368 + 62 + 30 =
    // 572.
    EXPECT_EQ(largeurs, (std::vector<double>{20, 92, 0, 46, 46, 46, 46, 46, 46, 46, 46, 62, 30}));
    EXPECT_EQ(colonnes[3].titre, "INF11\n(7,5 cr.)");
    EXPECT_EQ(colonnes[4].titre, "INF12\n(6 cr.)");

    QStringList annuelles;
    std::vector<double> largeursAnnuelles;
    for (const auto& c : PV::colonnes(pvAnnuel())) {
        annuelles << c.titre;
        largeursAnnuelles.push_back(c.largeur);
    }
    EXPECT_EQ(annuelles, (QStringList{"N°", "Matricule", "Noms et prénoms", "Moyenne\nS1", "Crédits\nS1",
                                      "Moyenne\nS2", "Crédits\nS2", "Moyenne\nannuelle", "Crédits\nvalidés",
                                      "Mention", "Décision\ndu jury", "Rang"}));
    EXPECT_EQ(largeursAnnuelles, (std::vector<double>{20, 92, 0, 46, 46, 46, 46, 46, 46, 62, 62, 30}));

    // On the page: the rank column ends at the right margin, the name column fills the rest.
    const auto page = PV::mettreEnPage(pvSemestre(5)).pages.at(0).textItems();
    // A4 landscape is 841.89 points wide with margins of 24, so the table ends at 817.89 and the
    // name column gets 817.89 - 24 - 572 = 221.89. The 15 and 23 below are half a rank column and
    // half a unit column.
    const double droite = 841.89 - 24;
    EXPECT_NEAR(trouver(page, "Rang")->rect.center().x(), droite - 15, 0.01);
    EXPECT_NEAR(trouver(page, "INF11")->rect.center().x(), 24 + 20 + 92 + (droite - 24 - 572) + 23, 0.01);
}

TEST(ProcesVerbalCellules, UnitMarksColoursRanksCreditsAndTotals) {
    ProcesVerbal pv = pvSemestre(3);
    LignePv l = ligneDe(QStringLiteral("Awa Diallo"), 12);
    l.ues = {{"INF11", 8.5, "non_validee"}, {"INF12", 11, "validee_compensation"}};
    l.total = 240;
    l.creditsValides = 22.5;
    l.decision = QStringLiteral("NON VALIDE");
    auto c = PV::cellules(pv, l, 1);
    // Three units put the cells in this order: number, matricule and name at 0 to 2, units at 3 to
    // 5, then total, average, credits, decision and rank at 6 to 10.
    ASSERT_EQ(c.size(), 11u);
    EXPECT_EQ(c[3], (PV::Cellule{"8,50*", kRouge}));
    EXPECT_EQ(c[4], (PV::Cellule{"11,00 c", kTexte}));
    EXPECT_EQ(c[5], (PV::Cellule{"-", kTexte})); // no result for INF13
    // The end pointer comes from data() + size() because c[c.size()] would index past the last
    // element.
    EXPECT_EQ(textes(&c[6], c.data() + c.size()),
              (QStringList{"240", "12,00", "22,5/30", "NON VALIDE", "1er"}));
    EXPECT_EQ(c[9].couleur, kRouge);

    // A missing average wins over the status: the cell is a plain dash without the star or the
    // red.
    l.ues = {{"INF11", std::nullopt, "non_validee"}};
    l.total = 240.5;
    l.credits = 0;
    l.creditsValides = 0;
    l.rang = 2;
    l.decision = QStringLiteral("INCOMPLET");
    c = PV::cellules(pv, l, 7);
    EXPECT_EQ(c[0].texte, "7");
    EXPECT_EQ(c[3], (PV::Cellule{"-", kTexte}));
    EXPECT_EQ(textes(&c[6], c.data() + c.size()), (QStringList{"240,50", "12,00", "0/0", "INCOMPLET", "2e"}));
    EXPECT_EQ(c[9].couleur, kOrange);

    // The decision is matched with its case, so "ajourne" keeps the text colour while "AJOURNE"
    // turns red.
    const std::pair<const char*, QColor> decisions[] = {
        {"AJOURNE", kRouge}, {"VALIDE", kTexte}, {"ajourne", kTexte}, {"", kTexte}};
    for (const auto& [decision, couleur] : decisions) {
        l.decision = decision;
        l.rang.reset();
        c = PV::cellules(pv, l, 1);
        EXPECT_EQ(c[9].couleur, couleur) << decision;
        EXPECT_EQ(c[10].texte, "-");
    }

    // Annual: a semester missing from the line shows "-" and 0.
    const ProcesVerbal annuel = pvAnnuel();
    // The columns come from the document's semesters, not from the line's, so the absent semester
    // 1 still fills its two cells. The empty mention gives the dash at the end.
    c = PV::cellules(annuel, annuel.lignes[1], 2);
    EXPECT_EQ(textes(&c[3], &c[10]), (QStringList{"-", "0", "14,00", "30", "12,00", "30/30", "-"}));
    c = PV::cellules(annuel, annuel.lignes[0], 1);
    EXPECT_EQ(textes(&c[3], &c[10]),
              (QStringList{"12,50", "30", "9,00", "22,5", "12,00", "30/30", "Passable"}));
}

TEST(ProcesVerbalDocument, StatisticsHeaderAndLigatures) {
    ProcesVerbal pv = pvSemestre();
    pv.lignes[0].nomComplet = QStringLiteral("Cœur Awa");
    auto tous = PV::mettreEnPage(pv).pages.at(0).textItems();
    QStringList t;
    for (const TextItem& i : tous)
        t << i.text;
    // The small œ of a name is split into two letters, while the upper-cased institute name keeps
    // its Œ.
    EXPECT_TRUE(t.contains("Coeur Awa"));
    EXPECT_TRUE(t.contains("INSTITUT DU SACRÉ-CŒUR"));
    EXPECT_TRUE(t.contains("1ER SEMESTRE  -  ANNÉE ACADÉMIQUE : 2025-2026"));
    EXPECT_TRUE(t.contains("Semestre validé"));
    EXPECT_TRUE(t.contains("Semestre non validé"));
    EXPECT_FALSE(t.contains("Dossiers incomplets"));
    EXPECT_TRUE(t.contains("66,67 %"));
    EXPECT_TRUE(t.contains("12,13")); // general average 12.125
    EXPECT_TRUE(t.join('|').contains("* UE non validée"));
    EXPECT_TRUE(t.contains("Fait à Niamey, le ......................................"));

    pv = pvAnnuel();
    pv.incomplets = 1;
    pv.tauxReussite.reset();
    pv.ville.reset();
    tous = PV::mettreEnPage(pv).pages.at(0).textItems();
    t.clear();
    for (const TextItem& i : tous)
        t << i.text;
    EXPECT_TRUE(t.contains("RÉSULTATS ANNUELS  -  ANNÉE ACADÉMIQUE : 2025-2026"));
    EXPECT_TRUE(t.contains("Admis"));
    EXPECT_TRUE(t.contains("Ajournés"));
    EXPECT_TRUE(t.contains("Dossiers incomplets"));
    EXPECT_FALSE(t.join('|').contains("* UE non validée"));
    const TextItem* taux = trouver(tous, "Taux de réussite");
    ASSERT_TRUE(taux);
    // Other cells can also hold a dash, so the one sought must share the label's height to within
    // a point.
    bool tiret = false;
    for (const TextItem& i : tous)
        tiret = tiret || (i.text == "-" && std::abs(i.rect.center().y() - taux->rect.center().y()) < 1);
    EXPECT_TRUE(tiret);
    EXPECT_TRUE(t.contains("Fait à " + QString(48, '.') + ", le ......................................"));
    EXPECT_EQ(PV::nomTache("INFO", pv, "2025-2026"), "PV_INFO_L2_annuel_2025-2026");
    EXPECT_EQ(PV::nomTache("INFO", pvSemestre(), "2025-2026"), "PV_INFO_L2_S1_2025-2026");
}

TEST(ProcesVerbalDocument, ThreeHundredLinesFlowWithTheTitleRowOnEveryPage) {
    QFile fichierLogo(QStringLiteral(":/assets/images/logo_symbole.png"));
    ASSERT_TRUE(fichierLogo.open(QIODevice::ReadOnly));
    // LogoPdf::octets is shared by the whole program. It is put back after toPdf(), and no ASSERT
    // stands in between, as a failing one would return early and leave this logo to later tests.
    const auto avant = LogoPdf::octets;
    LogoPdf::octets = fichierLogo.readAll();
    const ProcesVerbal pv = pvSemestre(5, 300);
    const auto document = PV::mettreEnPage(pv);
    const QByteArray octets = document.toPdf();
    LogoPdf::octets = avant;
    EXPECT_EQ(document.info.title, "PV de délibération L2 S1 2025-2026");
    ASSERT_GT(document.pageCount(), 3);
    const int n = document.pageCount();
    for (int p = 0; p < n; ++p) {
        SCOPED_TRACE(p);
        const auto tous = document.pages[p].textItems();
        const TextItem* rang = trouver(tous, "Rang");
        ASSERT_TRUE(rang);
        // Tops grow downwards, so the minimum is the highest student line. A page without student
        // lines, as a last page holding just the statistics would be, keeps 1e9 and passes.
        double haut = 1e9;
        for (const TextItem& i : tous)
            if (i.text.startsWith("Étudiant"))
                haut = std::min(haut, i.rect.top());
        EXPECT_LT(rang->rect.bottom(), haut); // the title row stands above the lines
        EXPECT_TRUE(trouver(tous, QStringLiteral("Page %1 sur %2").arg(p + 1).arg(n)));
        EXPECT_TRUE(trouver(tous, "PV de délibération - L2 - Semestre 1 - 2025-2026"));
        EXPECT_EQ(trouver(tous, "PROCÈS-VERBAL DE DÉLIBÉRATION") != nullptr, p == 0);
    }

    const PdfReader pdf(octets);
    ASSERT_EQ(pdf.pageCount(), n);
    EXPECT_NEAR(pdf.pageSize(0).width(), 841.89, 0.5);
    EXPECT_NEAR(pdf.pageSize(0).height(), 595.28, 0.5);
    EXPECT_EQ(pdf.info("Creator"), "KORVANE");
    EXPECT_TRUE(pdf.text(n - 1).contains("STATISTIQUES"));
    if (const QString dossier = qEnvironmentVariable("KORVANE_CAPTURE"); !dossier.isEmpty()) {
        QFile sortie(dossier + "/proces_verbal.pdf");
        if (sortie.open(QIODevice::WriteOnly))
            sortie.write(octets);
    }
    // Page 1: the framed title and the table inside the margins.
    const QImage image = pdf.render(0, 72).convertToFormat(QImage::Format_RGB32);
    // At 72 dpi a pixel is one point, so the side limits are the margins with about a pixel of
    // slack: 24 - 1 and 817.89 + 1. A grey under 200 counts as ink.
    int horsMarges = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 200 && (x < 23 || x > 819 || y < 19 || y > 578))
                ++horsMarges;
    EXPECT_EQ(horsMarges, 0);
    const auto titre = pdf.find(0, "PROCÈS-VERBAL");
    ASSERT_FALSE(titre.empty());
    const QRgb cadreGauche = image.pixel(24, int(titre[0].box.center().y()));
    EXPECT_LT(qGray(cadreGauche), 128);
}
