// The transcript document in its two layouts, on the laid-out pages and read back with poppler.

#include "features/lmd/presentation/pdf/releve_notes_pdf.h"

#include "core/pdf/logo_pdf.h"
#include "support/pdf_reader.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

using namespace korvane;
using namespace korvane::test;

namespace {

using G = ReleveNotesPdfGenerator;
using pdf::TextItem;

// Measures the transcript in its two layouts through the positions of its texts. A score is
// centred in its row, so a known row edge and the centre of a score give the height of the row,
// and from there the next edge; the layout tests chain these steps down the table. releve() builds
// a model whose modeleReleve picks the layout, items() lays it out and expects a single page, and
// the lookup helpers work on the texts of that page. The last test renders the PDF and looks at
// the ink. Offsets are in points, and kGauche is the left margin.
constexpr double kGauche = 28;

// "gestion gestion …" cut to `n` characters.
QString libelleDe(int n) {
    QString t;
    while (t.size() < n)
        t += QStringLiteral("gestion ");
    return t.left(n);
}

// The score comes second here but last in EcReleve, which is filled in the order label, credits,
// hours, score.
EcReleve ecReleveNotes(const QString& libelle, std::optional<double> note, qint64 credits = 3, qint64 heures = 0) {
    return EcReleve{libelle, credits, heures, note};
}

UeReleve ue(const QString& code, const QString& libelle, std::vector<EcReleve> ecs,
            std::optional<double> moyenne = 12) {
    UeReleve u;
    u.ueId = code.toLower();
    u.code = code;
    u.libelle = libelle;
    u.ects = 6;
    u.creditsAcquis = 6;
    u.moyenne = moyenne;
    u.decision = QStringLiteral("VALIDE");
    u.ecs = std::move(ecs);
    return u;
}

// The flag changes modeleReleve alone, so differences between the layouts show on the same data.
// The credits of 30 are set apart from the units, which have 6 each: the totals must print this
// field and not a sum.
ReleveNotes releve(bool bulletin = false) {
    ReleveNotes r;
    r.nom = QStringLiteral("Institut Kalmar");
    r.tutelles = {QStringLiteral("Ministère de l'Enseignement supérieur")};
    r.libelle = QStringLiteral("Licence Informatique");
    r.modeleReleve = bulletin ? QStringLiteral("bulletin") : QStringLiteral("releve");
    r.nomComplet = QStringLiteral("Awa Diallo");
    r.matricule = QStringLiteral("24-0015");
    r.dateNaissance = QDate(2003, 4, 5);
    r.lieuNaissance = QStringLiteral("Dosso");
    r.anneeAcademique = QStringLiteral("2025-2026");
    r.classe = QStringLiteral("L1");
    r.semestre = 1;
    r.ues = {ue("INF11", "Programmation", {ecReleveNotes("Algorithmique", 11), ecReleveNotes("Langage C", 13)}, 12.125),
             ue("INF12", "Systèmes", {ecReleveNotes("Architecture", 9)})};
    r.total = 240.5;
    r.credits = 30;
    r.creditsValides = 22.5;
    r.moyenne = 12.03;
    r.decision = QStringLiteral("VALIDE");
    return r;
}

std::vector<TextItem> items(const ReleveNotes& r) {
    const auto doc = G::mettreEnPage({r});
    EXPECT_EQ(doc.pageCount(), 1);
    return doc.pages.at(0).textItems();
}

QStringList textesReleveNotes(const std::vector<TextItem>& tous) {
    QStringList t;
    for (const TextItem& i : tous)
        t << i.text;
    return t;
}

// rang-- is evaluated just when the text matches, so 0 gives the first match and 1 the second.
const TextItem* trouverReleveNotes(const std::vector<TextItem>& tous, const QString& texte, int rang = 0) {
    for (const TextItem& t : tous)
        if (t.text == texte && rang-- == 0)
            return &t;
    return nullptr;
}

double centre(const std::vector<TextItem>& tous, const QString& texte, int rang = 0) {
    const TextItem* t = trouverReleveNotes(tous, texte, rang);
    EXPECT_TRUE(t) << texte.toStdString();
    // NaN makes a distance check built on it fail, so a missing text is reported instead of
    // dereferencing null.
    return t ? t->rect.center().y() : NAN;
}

// The texts of the line through `debut`, from it rightwards; empty cells give nothing.
QStringList ligneDeReleveNotes(const std::vector<TextItem>& tous, const QString& debut) {
    const TextItem* d = trouverReleveNotes(tous, debut);
    if (!d)
        return {QStringLiteral("absent : ") + debut};
    QStringList ligne;
    // The line is what lies within a point of the same height and starts no further left. Texts
    // come in page order, without sorting by x.
    for (const TextItem& t : tous)
        if (!t.text.isEmpty() && std::abs(t.rect.center().y() - d->rect.center().y()) < 1 &&
            t.rect.left() >= d->rect.left())
            ligne << t.text;
    return ligne;
}

// Swaps the program-wide logo bytes and puts the former ones back on leaving the scope, which also
// covers a test cut short by a failing ASSERT.
class ScopedLogo {
public:
    explicit ScopedLogo(std::optional<QByteArray> octets)
        : avant_(LogoPdf::octets) {
        LogoPdf::octets = std::move(octets);
    }
    ~ScopedLogo() { LogoPdf::octets = avant_; }

private:
    std::optional<QByteArray> avant_;
};

} // namespace

TEST(ReleveNotesFormats, OrdinalsTotalsAndSignatureTitles) {
    EXPECT_EQ(G::ordinal(1), "1er");
    EXPECT_EQ(G::ordinal(2), "2ème");
    EXPECT_EQ(G::deuxDecimales(12.125), "12,13");
    EXPECT_EQ(G::deuxDecimales(std::nullopt), "");
    EXPECT_EQ(G::total(240), "240");
    EXPECT_EQ(G::total(240.5), "240,50");
    // An article already present is kept, whether DU or D', and otherwise DU is added. DESIGNE
    // shows that a leading DE inside a word is no article. A blank name counts as none.
    const std::pair<std::optional<QString>, const char*> releve[] = {
        {"DU DOYEN", "SIGNATURE DU DOYEN"},
        {"DIRECTEUR", "SIGNATURE DU DIRECTEUR"},
        {std::nullopt, "SIGNATURE DU DIRECTEUR DES ETUDES"},
        {"  ", "SIGNATURE DU DIRECTEUR DES ETUDES"},
        {"d'etablissement", "SIGNATURE D'ETABLISSEMENT"},
        {"DESIGNE", "SIGNATURE DU DESIGNE"},
    };
    for (const auto& [signataire, titre] : releve)
        EXPECT_EQ(G::titreSignatureReleve(signataire), titre);
    // This layout has its own default and knows fewer articles: D' is not recognised, so D'ETUDES
    // still gets DU in front.
    const std::pair<std::optional<QString>, const char*> bulletin[] = {
        {std::nullopt, "SIGNATURE DE LA DIRECTION DES ETUDES"},
        {"du doyen", "SIGNATURE DU DOYEN"},
        {"DIRECTEUR", "SIGNATURE DU DIRECTEUR"},
        {"D'ETUDES", "SIGNATURE DU D'ETUDES"},
    };
    for (const auto& [signataire, titre] : bulletin)
        EXPECT_EQ(G::titreSignatureBulletin(signataire), titre);
}

TEST(ReleveNotesLayout, ReleveElementHeightsFollowTheLabelAndTheLongestStaysInItsCell) {
    ReleveNotes r = releve();
    // The three scores differ so that each identifies its row. The labels are 50 and 51
    // characters, either side of the step from one height to the next, then 200 for a long one.
    r.ues = {
        ue("INF11", "Programmation", {ecReleveNotes(libelleDe(50), 11), ecReleveNotes(libelleDe(51), 12), ecReleveNotes(libelleDe(200), 13)})};
    const auto tous = items(r);
    // The unit's total row is 15 high, so its centre plus 7.5 is the top of the first element. A
    // height is then twice the distance from a row's top to the centre of its score.
    const double haut = centre(tous, "Total ECU pour UE 1") + 7.5;
    const double h1 = 2 * (centre(tous, "11,00") - haut);
    const double h2 = 2 * (centre(tous, "12,00") - haut - h1);
    const double h3 = 2 * (centre(tous, "13,00") - haut - h1 - h2);
    EXPECT_NEAR(h1, 15, 0.01);
    EXPECT_NEAR(h2, 31, 0.01);
    EXPECT_NEAR(h3, 42.5, 0.01);
    // The code is centred over the whole unit, whose block starts with the total row, 15 above the
    // first element: 15 + 88.5 = 103.5.
    const double bloc = 2 * (centre(tous, "INF11") - (haut - 15));
    EXPECT_NEAR(bloc, 15 + 31 + 42.5 + 15, 0.01);

    const double dessus = haut + h1 + h2;
    // The element column starts after two columns of 52 and 84, at 28 + 136 = 164, and is 195
    // wide.
    const double gauche = kGauche + 52 + 84;
    int lignes = 0;
    for (const TextItem& t : tous) {
        if (!t.text.startsWith(QStringLiteral("gestion")) || t.rect.top() < dessus - 0.01)
            continue;
        ++lignes;
        EXPECT_LE(t.rect.bottom(), dessus + h3 + 0.01) << t.text.toStdString();
        EXPECT_GE(t.rect.left(), gauche);
        EXPECT_LE(t.rect.right(), gauche + 195);
    }
    EXPECT_GE(lignes, 2);
}

TEST(ReleveNotesLayout, ReleveTotalsBlockGrowsWithRecallAnnualAndCycle) {
    ReleveNotes r = releve();
    // The credits cell spans the totals rows and is centred on them, so its height is twice the
    // distance from the top of the first row, 15 high, to its text.
    const auto hauteurCredits = [](const std::vector<TextItem>& tous) {
        return 2 * (centre(tous, "CREDIT VALIDE") - (centre(tous, "TOTAL SEMESTRE 1") - 7.5));
    };
    auto tous = items(r);
    EXPECT_NEAR(hauteurCredits(tous), 30, 0.01);
    EXPECT_EQ(ligneDeReleveNotes(tous, "TOTAL SEMESTRE 1"), (QStringList{"TOTAL SEMESTRE 1", "240,50", "30"}));
    EXPECT_EQ(ligneDeReleveNotes(tous, "MOYENNE SEMESTRE 1"), (QStringList{"MOYENNE SEMESTRE 1", "12,03"}));
    EXPECT_TRUE(trouverReleveNotes(tous, "22,5/30"));
    EXPECT_FALSE(trouverReleveNotes(tous, "MOYENNE ANNUELLE"));
    EXPECT_EQ(ligneDeReleveNotes(tous, "SEMESTRE 1"), (QStringList{"SEMESTRE 1", "VALIDE"}));

    // The recall, annual and cycle rows bring the block to five rows, 5 × 15 = 75. aCycle is set
    // without an average or a decision, and its rows are still drawn with empty cells.
    r.rappelNumero = 1;
    r.rappelMoyenne = 10.5;
    r.aAnnuelle = true;
    r.moyenneAnnuelle = 11.25;
    r.decisionAnnuelle = QStringLiteral("ADMIS");
    r.aCycle = true;
    tous = items(r);
    EXPECT_NEAR(hauteurCredits(tous), 75, 0.01);
    // The credits cell is centred on this third line.
    EXPECT_EQ(ligneDeReleveNotes(tous, "RAPPEL MOYENNE SEMESTRE 1"),
              (QStringList{"RAPPEL MOYENNE SEMESTRE 1", "10,50", "CREDIT VALIDE"}));
    EXPECT_EQ(ligneDeReleveNotes(tous, "MOYENNE ANNUELLE"), (QStringList{"MOYENNE ANNUELLE", "11,25"}));
    EXPECT_EQ(ligneDeReleveNotes(tous, "MOYENNE DU CYCLE"), (QStringList{"MOYENNE DU CYCLE"}));
    EXPECT_EQ(ligneDeReleveNotes(tous, "ANNEE"), (QStringList{"ANNEE", "ADMIS"}));
    EXPECT_EQ(ligneDeReleveNotes(tous, "CYCLE"), (QStringList{"CYCLE"}));

    // No semester average: the total and the average stay empty.
    r.moyenne.reset();
    tous = items(r);
    EXPECT_EQ(ligneDeReleveNotes(tous, "TOTAL SEMESTRE 1"), (QStringList{"TOTAL SEMESTRE 1", "30"}));
    EXPECT_EQ(ligneDeReleveNotes(tous, "MOYENNE SEMESTRE 1"), (QStringList{"MOYENNE SEMESTRE 1"}));
}

TEST(ReleveNotesLayout, ReleveUnitsOrdinalsSignatureTownAndLigatures) {
    ReleveNotes r = releve();
    r.nom = QStringLiteral("Institut du Sacré-Cœur");
    r.ues[1].moyenne.reset();
    // The decision is set but must not print, as it goes with the average in this layout; the
    // bulletin keeps it.
    r.ues[1].decision = QStringLiteral("AJOURNE");
    r.ues[1].libelle = QStringLiteral("Cœur de réseau");
    auto tous = items(r);
    const QStringList t = textesReleveNotes(tous);
    EXPECT_TRUE(t.contains("1er SEMESTRE"));
    // No column title is cut short.
    EXPECT_FALSE(t.join('|').contains(QChar(0x2026))) << t.join('|').toStdString();
    EXPECT_TRUE(t.contains("INSTITUT DU SACRÉ-CŒUR")) << t.join('|').toStdString();
    EXPECT_TRUE(t.contains("Coeur de réseau"));
    EXPECT_TRUE(ligneDeReleveNotes(tous, "INF11").endsWith("VALIDE"));
    EXPECT_TRUE(trouverReleveNotes(tous, "12,13")); // 12.125
    // The second unit has no average: its average and decision cells are empty.
    EXPECT_FALSE(t.contains("AJOURNE"));
    const double haut = centre(tous, "Total ECU pour UE 2") + 7.5;
    EXPECT_EQ(ligneDeReleveNotes(tous, "Architecture"), (QStringList{"Architecture", "9,00", "3"}));
    EXPECT_NEAR(centre(tous, "9,00"), haut + 7.5, 0.01);
    EXPECT_TRUE(t.contains("SIGNATURE DU DIRECTEUR DES ETUDES"));
    EXPECT_TRUE(t.contains("SIGNATURE DU  PRESIDENT FONDATEUR"));
    EXPECT_TRUE(t.contains("Fait à ......................, le ............................................"));

    r.semestre = 2;
    r.ville = QStringLiteral("Niamey");
    r.signataire = QStringLiteral("DU DOYEN");
    tous = items(r);
    EXPECT_TRUE(trouverReleveNotes(tous, "2ème SEMESTRE"));
    EXPECT_TRUE(trouverReleveNotes(tous, "SIGNATURE DU DOYEN"));
    EXPECT_TRUE(trouverReleveNotes(tous, "Fait à Niamey, le ............................................"));
}

TEST(ReleveNotesLayout, BulletinElementHeightsTurnCompactAbove18Elements) {
    for (const bool compact : {false, true}) {
        SCOPED_TRACE(compact);
        ReleveNotes r = releve(true);
        r.ues = {ue("UE1", "Gestion", {ecReleveNotes(libelleDe(46), 11), ecReleveNotes(libelleDe(47), 12), ecReleveNotes(libelleDe(200), 13)}),
                 ue("UE2", "Divers", {})};
        // Three elements in the first unit plus 15 make 18, still the normal heights; 16 make 19
        // and turn the rows compact. The count is over both units.
        for (int i = 0; i < (compact ? 16 : 15); ++i)
            r.ues[1].ecs.push_back(ecReleveNotes(QStringLiteral("Element %1").arg(i), 10));
        const auto tous = items(r);
        // The title row is 84 high, so its centre plus 42 is where the first element starts.
        const double haut = centre(tous, "ELEMENTS CONSTITUTIFS (EC)") + 42;
        const double h1 = 2 * (centre(tous, "11,00") - haut);
        const double h2 = 2 * (centre(tous, "12,00") - haut - h1);
        const double h3 = 2 * (centre(tous, "13,00") - haut - h1 - h2);
        EXPECT_NEAR(h1, compact ? 13 : 17, 0.01);
        EXPECT_NEAR(h2, compact ? 22 : 26, 0.01);
        EXPECT_NEAR(h3, compact ? 31 : 36, 0.01);
        const double suivant = centre(tous, "Element 0");
        EXPECT_NEAR(suivant - (haut + h1 + h2 + h3), compact ? 6.5 : 8.5, 0.01);
    }
}

TEST(ReleveNotesLayout, BulletinUnitLabelsAndTheirMinimumHeight) {
    // UE followed by digits is left out of the label. Case counts for that rule, since ue1 is
    // shown, but not when the code repeats the title, as algebre does. An empty code adds no line.
    const std::pair<const char*, const char*> cas[] = {
        {"UE1", "ALGEBRE"},     {"UE12", "ALGEBRE"}, {"ue1", "ALGEBRE\n(ue1)"}, {"MATH1", "ALGEBRE\n(MATH1)"},
        {"algebre", "ALGEBRE"}, {"", "ALGEBRE"},
    };
    for (const auto& [code, libelle] : cas)
        EXPECT_EQ(G::libelleUeBulletin(ue(code, "Algebre", {})), libelle) << code;

    // A 40-character title with its code line needs 4 lines: 9.5 × 4 + 6, taken by the last element.
    ReleveNotes r = releve(true);
    r.ues = {ue("MATH1", libelleDe(40), {ecReleveNotes("Analyse", 11), ecReleveNotes("Algebre", 12)}),
             ue("UE2", "Suite", {ecReleveNotes("Fin", 14)})};
    const auto tous = items(r);
    EXPECT_TRUE(trouverReleveNotes(tous, "(MATH1)"));
    const double haut = centre(tous, "ELEMENTS CONSTITUTIFS (EC)") + 42;
    EXPECT_NEAR(centre(tous, "11,00"), haut + 8.5, 0.01);
    // The first element keeps its 17 and the last is stretched to 44 - 17 = 27, so its centre is
    // at 17 + 13.5 = 30.5; the next unit starts at 44.
    EXPECT_NEAR(centre(tous, "12,00"), haut + 17 + (44 - 17) / 2.0, 0.01);
    EXPECT_NEAR(centre(tous, "14,00"), haut + 44 + 8.5, 0.01);
}

TEST(ReleveNotesLayout, BulletinHoursColumnVerticalTitlesVerdictAndClosing) {
    ReleveNotes r = releve(true);
    auto tous = items(r);
    EXPECT_FALSE(trouverReleveNotes(tous, "VOLUME HORAIRE"));
    // No element has hours, so the column is left out and the elements get its 36 points: 233
    // instead of 197.
    EXPECT_NEAR(trouverReleveNotes(tous, "ELEMENTS CONSTITUTIFS (EC)")->rect.center().x(), kGauche + 108 + 233 / 2.0,
                0.01);
    EXPECT_TRUE(trouverReleveNotes(tous, "SIGNATURE DE LA DIRECTION DES ETUDES"));
    EXPECT_TRUE(trouverReleveNotes(tous, "SIGNATURE DU PRESIDENT-FONDATEUR"));
    EXPECT_TRUE(trouverReleveNotes(tous, "Fait à Vadidu, le ................................."));
    EXPECT_TRUE(trouverReleveNotes(tous, "VALIDE", 1)); // the unit's, then the semester's under "SEMESTRE"
    EXPECT_TRUE(trouverReleveNotes(tous, "SEMESTRE"));
    EXPECT_EQ(ligneDeReleveNotes(tous, "TOTAL CREDITS ACQUIS"), (QStringList{"TOTAL CREDITS ACQUIS", "30", "22,5"}));
    EXPECT_EQ(ligneDeReleveNotes(tous, "MOYENNE SEMESTRIELLE"), (QStringList{"MOYENNE SEMESTRIELLE", "12,03"}));
    EXPECT_TRUE(trouverReleveNotes(tous, "DATE ET LIEU DE NAISSANCE :  05/04/2003 à Dosso"));

    r.ues[1].ecs[0].heures = 30;
    r.ues[1].moyenne.reset();
    r.decision = QStringLiteral("NON VALIDE");
    r.ville = QStringLiteral("Niamey");
    r.lieuNaissance.reset();
    tous = items(r);
    EXPECT_NEAR(trouverReleveNotes(tous, "ELEMENTS CONSTITUTIFS (EC)")->rect.center().x(), kGauche + 108 + 197 / 2.0,
                0.01);
    // The average is gone and with it one of the two credit cells, but the observation stays,
    // unlike in the other layout.
    EXPECT_EQ(ligneDeReleveNotes(tous, "Architecture"), (QStringList{"Architecture", "30H", "9,00", "6", "VALIDE"}));
    EXPECT_TRUE(trouverReleveNotes(tous, "NON VALIDE"));
    EXPECT_TRUE(trouverReleveNotes(tous, "Fait à Niamey, le ................................."));
    EXPECT_TRUE(trouverReleveNotes(tous, "DATE ET LIEU DE NAISSANCE :  05/04/2003"));
    // Offsets are from the left margin and follow one another: 305 + 36 = 341, 341 + 36 = 377, up
    // to 483 + 56 = 539, where the last column ends.
    const struct {
        const char* titre;
        double gauche;
        double largeur;
    } verticaux[] = {{"VOLUME HORAIRE", 305, 36},  {"NOTE EC/20", 341, 36},     {"MOYENNE U.E", 377, 38},
                     {"CREDITS ALLOUES", 415, 34}, {"CREDITS ACQUIS", 449, 34}, {"OBSERVATIONS", 483, 56}};
    const double haut = centre(tous, "ELEMENTS CONSTITUTIFS (EC)") - 42;
    for (const auto& v : verticaux) {
        const TextItem* t = trouverReleveNotes(tous, v.titre);
        ASSERT_TRUE(t) << v.titre;
        EXPECT_GT(t->rect.height(), t->rect.width()) << v.titre; // turned
        EXPECT_GE(t->rect.left(), kGauche + v.gauche) << v.titre;
        EXPECT_LE(t->rect.right(), kGauche + v.gauche + v.largeur) << v.titre;
        EXPECT_GE(t->rect.top(), haut) << v.titre;
        EXPECT_LE(t->rect.bottom(), haut + 84) << v.titre;
    }
    // Poppler reads the turned words inside their boxes.
    const PdfReader pdf(G::generer({r}));
    for (const auto& v : verticaux) {
        // The reader gives separate words, so the first one of a title is looked up. CREDITS opens
        // two titles and appears in the totals as well, hence the test that at least one match
        // lies in the box.
        const QString premier = QString::fromUtf8(v.titre).section(' ', 0, 0);
        const auto mots = pdf.find(0, premier);
        ASSERT_FALSE(mots.empty()) << v.titre;
        const bool dedans = std::any_of(mots.begin(), mots.end(), [&](const PdfWord& m) {
            return m.box.left() >= kGauche + v.gauche - 0.5 &&
                   m.box.right() <= kGauche + v.gauche + v.largeur + 0.5 && m.box.top() >= haut - 0.5 &&
                   m.box.bottom() <= haut + 84.5;
        });
        EXPECT_TRUE(dedans) << v.titre;
    }

    r.decision = QStringLiteral("AJOURNE");
    // The verdict under SEMESTRE appears for the two decisions tried above and is left out for
    // AJOURNE.
    tous = items(r);
    EXPECT_FALSE(trouverReleveNotes(tous, "SEMESTRE"));
    EXPECT_FALSE(trouverReleveNotes(tous, "AJOURNE"));
}

TEST(ReleveNotesDocument, PagesTitleAndInkInsideTheMargins) {
    QFile fichierLogo(QStringLiteral(":/assets/images/logo_symbole.png"));
    ASSERT_TRUE(fichierLogo.open(QIODevice::ReadOnly));
    ScopedLogo logo(fichierLogo.readAll());

    ReleveNotes deuxieme = releve(true);
    deuxieme.semestre = 2;
    const QByteArray deux = G::generer({releve(), deuxieme});
    const PdfReader pdf(deux);
    ASSERT_EQ(pdf.pageCount(), 2);
    EXPECT_EQ(pdf.info("Title"), "Relevés de notes");
    EXPECT_EQ(pdf.info("Creator"), "KORVANE");
    EXPECT_EQ(PdfReader(G::generer({releve()})).info("Title"), "Relevé de notes S1 Awa Diallo");
    if (const QString dossier = qEnvironmentVariable("KORVANE_CAPTURE"); !dossier.isEmpty()) {
        QFile sortie(dossier + "/releves_lmd.pdf");
        if (sortie.open(QIODevice::WriteOnly))
            sortie.write(deux);
    }

    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        EXPECT_NEAR(pdf.pageSize(p).width(), 595.28, 0.5);
        EXPECT_NEAR(pdf.pageSize(p).height(), 841.89, 0.5);
        // At 72 dpi a pixel is a point, so layout coordinates can be compared with pixel
        // positions. Grey under 200 counts as ink, and the limits leave about a pixel around the
        // 28-point side margins.
        const QImage image = pdf.render(p, 72).convertToFormat(QImage::Format_RGB32);
        int horsMarges = 0;
        int logoEncre = 0;
        int bas = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 200) {
                    bas = std::max(bas, y);
                    if (x < 27 || x > 568 || y < 21 || y > 821)
                        ++horsMarges;
                    // The logo's box, 62 by 60 at the top left corner of the margins; more than 20
                    // dark pixels there are taken as the image being drawn.
                    if (x < 28 + 62 && y < 22 + 60)
                        ++logoEncre;
                }
        EXPECT_EQ(horsMarges, 0);
        EXPECT_GT(logoEncre, 20);
        // The signature boxes' lower frame is drawn on the page.
        EXPECT_GT(bas, 450);
    }
}
