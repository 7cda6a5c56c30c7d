/*
 * Checks the printed transcripts at three depths: the text helpers alone, the position of the
 * texts on laid-out pages, and the finished PDF read back. Small builders make a class, a student
 * and grades, tied together by module ids such as "mc_1". The layout tests lay out one student,
 * then find texts by exact wording and geometry, with distances in points. They cover both
 * layouts, "releve" and "bulletin", whose sizes and rows differ. The logo is global state, so a
 * test that changes it does so through a scoped object that restores it.
 */
#include "features/bulletins/presentation/pdf/releve_modules_pdf.h"

#include "core/pdf/logo_pdf.h"
#include "support/pdf_reader.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

using namespace korvane;
using namespace korvane::test;

namespace {

using G = ReleveModulesPdfGenerator;
using pdf::TextItem;

// Labels are numbered, "Module 1", "Module 2", and appear in capitals on the page, which is why
// the tests look for "MODULE 1". City, signatory and motto are left unset, so a test that needs
// one fills it in.
RelevesModules classe(int n, bool bulletin, const QString& libelle = QStringLiteral("Module")) {
    RelevesModules r;
    r.modele = bulletin ? QStringLiteral("bulletin") : QStringLiteral("releve");
    r.ecole = QStringLiteral("Lycée Professionnel Kalmar");
    r.classe = QStringLiteral("2nde A");
    r.filiere = QStringLiteral("Comptabilité");
    r.anneeAcademique = QStringLiteral("2025-2026");
    r.tutelles = {QStringLiteral("Ministère de l'Éducation")};
    for (int i = 1; i <= n; ++i) {
        ModuleMaquette m;
        m.matiereClasseId = QStringLiteral("mc_%1").arg(i);
        m.libelle = libelle + QStringLiteral(" %1").arg(i);
        r.modules.push_back(m);
    }
    return r;
}

// The id is the same for all students made here, so a test with several tells them apart by name.
EleveReleve eleve(const QString& nom = QStringLiteral("Awa Diallo")) {
    EleveReleve e;
    e.eleveId = QStringLiteral("e1");
    e.nomComplet = nom;
    return e;
}

// The values are given by position and must follow the field order of the grade type. Nothing
// checks for duplicates: a second call with the same id adds a second grade.
void noter(EleveReleve& e, const QString& id, double note, const QString& observation) {
    e.modules.push_back({id, note, observation});
}

// Lays out a single student, who must fit on one page. at() throws if there is no page at all,
// where an index would be undefined behaviour.
std::vector<TextItem> items(const RelevesModules& r, const EleveReleve& e) {
    const auto doc = G::mettreEnPage(r, {e});
    EXPECT_EQ(doc.pageCount(), 1);
    return doc.pages.at(0).textItems();
}

// `rang` skips earlier matches: it is decremented only when the text is equal, so 0 gives the
// first match and 1 the second. The result points into `tous` and is valid only while that vector
// is unchanged; it is null when nothing matches.
const TextItem* trouver(const std::vector<TextItem>& tous, const QString& texte, int rang = 0) {
    for (const TextItem& t : tous)
        if (t.text == texte && rang-- == 0)
            return &t;
    return nullptr;
}

// The texts after a given one on the same line of the table.
QStringList ligneDe(const std::vector<TextItem>& tous, const TextItem& debut) {
    // Two items share a line when their centres are less than one point apart vertically. The
    // starting item is itself included, so it comes back with its cells, in the order they were
    // laid out. Empty cells count as "" when the page has an item for them.
    QStringList ligne;
    for (const TextItem& t : tous)
        if (std::abs(t.rect.center().y() - debut.rect.center().y()) < 1 && t.rect.left() >= debut.rect.left())
            ligne << t.text;
    return ligne;
}

// Replaces the global logo for the length of a scope and puts the former one back, even when an
// ASSERT leaves the test early. With nullopt the page is laid out without a logo.
class ScopedLogo {
public:
    // The old bytes are copied in the initializer list, which runs before the body overwrites
    // them.
    explicit ScopedLogo(std::optional<QByteArray> octets) : avant_(LogoPdf::octets) { LogoPdf::octets = std::move(octets); }
    ~ScopedLogo() { LogoPdf::octets = avant_; }

private:
    std::optional<QByteArray> avant_;
};

} // namespace

TEST(ReleveModulesFormats, GradesAndTotals) {
    // Grades keep at most two decimals and drop trailing zeros, with a decimal comma. 9.125 is
    // exact in binary, so "9,13" shows that a half is rounded up and not to the even digit. A
    // missing grade gives an empty text.
    const std::vector<std::pair<std::optional<double>, const char*>> notes{
        {12.5, "12,5"}, {14, "14"}, {9.25, "9,25"}, {13.333, "13,33"}, {std::nullopt, ""}, {9.125, "9,13"}};
    for (const auto& [valeur, attendu] : notes)
        EXPECT_EQ(G::note(valeur), attendu);
    // Totals show either no decimals or exactly two: 13 stays "13" but 12.5 becomes "12,50". Zero
    // is a real value and prints "0", unlike a missing one.
    const std::vector<std::pair<std::optional<double>, const char*>> totaux{
        {12.5, "12,50"}, {13, "13"}, {12.125, "12,13"}, {0, "0"}, {std::nullopt, ""}};
    for (const auto& [valeur, attendu] : totaux)
        EXPECT_EQ(G::note2(valeur), attendu);
}

TEST(ReleveModulesFormats, CleaningAndSignatoryTitles) {
    // Ligatures are split into two letters, the long dash becomes a hyphen and the narrow no-break
    // space an ordinary one. The escape takes four hex digits, so the 500 after it is plain text.
    EXPECT_EQ(G::nettoyer(QStringLiteral("Cœur — Œuvre 12\u202F500")), "Coeur - OEuvre 12 500");
    // A title that already starts with "DE LA", "D'" or "DU" is kept, otherwise "DU" is added.
    // "DESIGNE" guards the prefix test: it begins with the letters DE but not with the word. Outer
    // blanks go and small letters become capitals.
    const std::vector<std::pair<const char*, const char*>> cas{
        {"DE LA DIRECTRICE DES ETUDES", "SIGNATURE DE LA DIRECTRICE DES ETUDES"},
        {"DIRECTEUR", "SIGNATURE DU DIRECTEUR"},
        {"DESIGNE", "SIGNATURE DU DESIGNE"},
        {"D'ETUDES", "SIGNATURE D'ETUDES"},
        {"  du censeur ", "SIGNATURE DU CENSEUR"},
    };
    for (const auto& [signataire, titre] : cas)
        EXPECT_EQ(G::titreSignataire(signataire), titre);
}

TEST(ReleveModulesLayout, RowHeightsAndFontsFollowTheNumberOfModules) {
    struct Cas {
        bool bulletin;
        int modules;
        double hauteur;
    };
    // The rows sit on or next to the steps: with "releve", 22 modules still get 17.5 points and 23
    // get 16; with "bulletin" the first step is between 24 and 25.
    const std::vector<Cas> cas{{false, 22, 17.5}, {false, 23, 16},  {false, 29, 13.5}, {false, 35, 11.5},
                               {true, 24, 14},    {true, 25, 12.5}, {true, 31, 11}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(QStringLiteral("%1 modules, bulletin %2").arg(c.modules).arg(c.bulletin).toStdString());
        const auto tous = items(classe(c.modules, c.bulletin), eleve());
        const QString premier = c.bulletin ? QStringLiteral("MODULE 1") : QStringLiteral("MODULE 1");
        const TextItem* a = trouver(tous, premier);
        const TextItem* b = trouver(tous, QStringLiteral("MODULE 2"));
        ASSERT_TRUE(a && b);
        // Rows 1 and 2 both have short labels, so the distance between their centres is exactly
        // one row height.
        EXPECT_NEAR(b->rect.center().y() - a->rect.center().y(), c.hauteur, 0.01);
    }
    // The module font steps down above 28 modules ("releve") and 30 ("bulletin").
    const auto hauteurTexte = [](int n, bool bulletin) {
        const auto tous = items(classe(n, bulletin), eleve());
        return trouver(tous, QStringLiteral("MODULE 1"))->rect.height();
    };
    // A ratio of heights is used so that the font's own metrics cancel out. From 28 to 29 modules
    // the size goes from 8.5 to 7.5, about 0.88; the bulletin goes from 9 to 8, about 0.89.
    EXPECT_NEAR(hauteurTexte(29, false) / hauteurTexte(28, false), 7.5 / 8.5, 0.02);
    EXPECT_NEAR(hauteurTexte(31, true) / hauteurTexte(30, true), 8.0 / 9.0, 0.02);
}

TEST(ReleveModulesLayout, LongLabelsGetTallerRowsAndStayInsideTheirCell) {
    struct Cas {
        bool bulletin;
        int longueur;
        double ajout;
    };
    // The limit is 68 characters for "releve" and 60 for "bulletin"; one character more adds 9 or
    // 8 points to the row.
    for (const Cas& c : std::vector<Cas>{{false, 68, 0}, {false, 69, 9}, {true, 60, 0}, {true, 61, 8}}) {
        RelevesModules r = classe(3, c.bulletin);
        // One word without blanks, so only its length can decide the row height, not where it
        // could wrap.
        r.modules[1].libelle = QString(c.longueur, QLatin1Char('a'));
        const auto tous = items(r, eleve());
        const double h = G::lignes(c.bulletin, 3).hauteur;
        // From the centre of row 1 to that of row 3 there are two half rows plus the whole of row
        // 2, that is 2h and whatever the long label adds.
        const double pas = trouver(tous, QStringLiteral("MODULE 3"))->rect.center().y() -
                           trouver(tous, QStringLiteral("MODULE 1"))->rect.center().y();
        EXPECT_NEAR(pas, 2 * h + c.ajout, 0.01) << c.longueur;
    }

    // 200 characters in words: the cell keeps the lines that fit, nothing reaches the next rows.
    for (const bool bulletin : {false, true}) {
        RelevesModules r = classe(3, bulletin);
        QString long_;
        // The word and its blank make 8 characters, so 25 repeats give exactly 200.
        while (long_.size() < 200)
            long_ += QStringLiteral("gestion ");
        r.modules[1].libelle = long_.left(200);
        const auto tous = items(r, eleve());
        const TextItem* avant = trouver(tous, QStringLiteral("MODULE 1"));
        const TextItem* apres = trouver(tous, QStringLiteral("MODULE 3"));
        const auto [h, taille] = G::lignes(bulletin, 3);
        // The long row is bounded by its neighbours: the bottom edge of row 1 and the top edge of
        // row 3, each half a row from its centre.
        const double haut = avant->rect.center().y() + h / 2;
        const double bas = apres->rect.center().y() - h / 2;
        // Even 200 characters add only the one fixed extra, so the text has to be cut and not the
        // row stretched.
        EXPECT_NEAR(bas - haut, h + (bulletin ? 8 : 9), 0.01);
        // The label cell runs from 60 to 405 points across in "releve", where it starts 28 further
        // right, and from 32 to 355 in "bulletin".
        const double gauche = 32 + (bulletin ? 0 : 28);
        const double droite = gauche + (bulletin ? 323 : 345);
        int lignes = 0;
        for (const TextItem& t : tous) {
            if (!t.text.startsWith(QStringLiteral("GESTION")))
                continue;
            ++lignes;
            EXPECT_GE(t.rect.top(), haut - 0.01) << t.text.toStdString();
            EXPECT_LE(t.rect.bottom(), bas + 0.01) << t.text.toStdString();
            EXPECT_GE(t.rect.left(), gauche);
            EXPECT_LE(t.rect.right(), droite);
        }
        // Without this the loop would pass if the label had not been drawn at all.
        EXPECT_GE(lignes, 1);
    }
}

TEST(ReleveModulesLayout, GradesObservationsInternshipAndTotals) {
    for (const bool bulletin : {false, true}) {
        SCOPED_TRACE(bulletin);
        RelevesModules r = classe(3, bulletin);
        // The second module is the one where the layouts differ: "bulletin" prints its grade but
        // leaves the observation blank, "releve" prints both.
        r.modules[1].sansBilan = true;
        r.ville = QStringLiteral("Niamey");
        EleveReleve e = eleve();
        noter(e, "mc_1", 12.5, "VALIDE");
        noter(e, "mc_2", 9, "NON VALIDE");
        e.totalNotes = 21.5;
        e.totalCoefficients = 2;
        e.stageValide = false;
        e.observationGenerale = QStringLiteral("Passe en classe supérieure — bon travail, cœur");

        auto tous = items(r, e);
        const QString un = QStringLiteral("MODULE 1"), deux = QStringLiteral("MODULE 2"),
                      trois = QStringLiteral("MODULE 3");
        EXPECT_EQ(ligneDe(tous, *trouver(tous, un)), (QStringList{un, "12,5", "VALIDE"}));
        // Module 3 was given no grade, yet its row keeps two empty cells.
        EXPECT_EQ(ligneDe(tous, *trouver(tous, trois)), (QStringList{trois, "", ""}));
        // Joined with line breaks, so that a search for part of a text cannot match across two
        // items.
        const QString page = [&] {
            QStringList t;
            for (const TextItem& i : tous)
                t << i.text;
            return t.join('\n');
        }();
        EXPECT_TRUE(page.contains("bon travail, coeur")) << page.toStdString();
        EXPECT_FALSE(page.contains(QChar(0x2014)));
        if (bulletin) {
            EXPECT_EQ(ligneDe(tous, *trouver(tous, deux)), (QStringList{deux, "9", ""})); // sans bilan
            // No average: the totals stay empty even with a total of grades.
            EXPECT_EQ(ligneDe(tous, *trouver(tous, "TOTAL DES NOTES")), (QStringList{"TOTAL DES NOTES", ""}));
            // No signatory was set, so this is the title the bulletin falls back on.
            EXPECT_TRUE(page.contains("SIGNATURE DE LA DIRECTRICE DES ETUDES"));
            EXPECT_TRUE(page.contains("FAIT A NIAMEY LE"));
            // The average is what unlocks the totals: 21.5 then prints as "21,50" and the
            // coefficients as "2".
            e.moyenne = 10.75;
            tous = items(r, e);
            EXPECT_EQ(ligneDe(tous, *trouver(tous, "TOTAL DES NOTES")), (QStringList{"TOTAL DES NOTES", "21,50"}));
            EXPECT_EQ(ligneDe(tous, *trouver(tous, "TOTAL DES COEFFICIENTS")),
                      (QStringList{"TOTAL DES COEFFICIENTS", "2"}));
            EXPECT_EQ(ligneDe(tous, *trouver(tous, "MOYENNE GENERALE SUR 20")),
                      (QStringList{"MOYENNE GENERALE SUR 20", "10,75"}));
        } else {
            EXPECT_EQ(ligneDe(tous, *trouver(tous, deux)), (QStringList{deux, "9", "NON VALIDE"}));
            EXPECT_EQ(ligneDe(tous, *trouver(tous, "STAGES")), (QStringList{"STAGES", "", "NON VALIDES"}));
            EXPECT_TRUE(page.contains("Fait à Niamey le"));
            // The internship has three states: false was checked above, true gives "VALIDES" and
            // no value leaves the cell empty.
            const std::vector<std::pair<std::optional<bool>, QStringList>> stages{
                {true, {"STAGES", "", "VALIDES"}}, {std::nullopt, {"STAGES", "", ""}}};
            for (const auto& [stage, attendu] : stages) {
                e.stageValide = stage;
                tous = items(r, e);
                EXPECT_EQ(ligneDe(tous, *trouver(tous, "STAGES")), attendu);
            }
            // Without a city the place is left as dots to be filled in by hand.
            r.ville.reset();
            tous = items(r, e);
            EXPECT_TRUE(trouver(tous, "Fait à .................... le .............................."));
        }
    }
}

TEST(ReleveModulesDocument, ThreeStudentsGiveThreeA4PagesInsideTheMargins) {
    QFile fichierLogo(QStringLiteral(":/assets/images/logo_symbole.png"));
    const bool logoLu = fichierLogo.open(QIODevice::ReadOnly);
    for (const bool bulletin : {false, true}) {
        SCOPED_TRACE(bulletin);
        ScopedLogo logo(logoLu ? std::optional<QByteArray>(fichierLogo.readAll()) : std::nullopt);
        // Rewound because readAll() leaves the file at its end, and the second layout would
        // otherwise get an empty logo.
        fichierLogo.seek(0);
        const int n = bulletin ? 20 : 30;
        RelevesModules r = classe(n, bulletin);
        r.ecole = QStringLiteral("Lycée Professionnel Kalmar");
        r.modules[3].sansBilan = true;
        // Seventy characters exceed the limit of both layouts, so the page also has to hold a
        // taller row.
        r.modules[4].libelle = QString(70, QLatin1Char('x'));
        r.devise = QStringLiteral("Travail — Discipline");
        r.systeme = QStringLiteral("Système LMD");
        r.coordonnees = {QStringLiteral("BP 123 Niamey"), QStringLiteral("Tél. 20 00 00 00")};
        std::vector<EleveReleve> eleves{eleve("Awa Diallo"), eleve("Moussa Ali"), eleve("Zeinab Issa")};
        for (EleveReleve& e : eleves) {
            // Grades cycle from 11 to 19 and then 10, so whole numbers of two digits fill the
            // column.
            for (int i = 1; i <= n; ++i)
                noter(e, QStringLiteral("mc_%1").arg(i), 10 + i % 10, "VALIDE");
            e.moyenne = 14.5;
            e.totalNotes = 435;
            e.totalCoefficients = 30;
            e.stageValide = true;
            e.observationGenerale = QStringLiteral("ADMIS(E) - PASSE EN 1ère A");
            e.matricule = QStringLiteral("LP-2025-001");
            e.dateNaissance = QDate(2009, 5, 14);
            e.lieuNaissance = QStringLiteral("Dosso");
        }
        const QByteArray octets = G::generer(r, eleves);
        // Set to a folder, this variable keeps a copy of the PDFs to look at. Unset or empty,
        // nothing is written, and a file that cannot be opened does not fail the test.
        if (const QString dossier = qEnvironmentVariable("KORVANE_CAPTURE"); !dossier.isEmpty()) {
            QFile sortie(dossier + (bulletin ? "/bulletin_modules.pdf" : "/releve_modules.pdf"));
            if (sortie.open(QIODevice::WriteOnly))
                sortie.write(octets);
        }
        const PdfReader pdf(octets);
        ASSERT_EQ(pdf.pageCount(), 3);
        EXPECT_EQ(pdf.info("Title"), bulletin ? "Bulletins de notes 2nde A 2025-2026" : "Relevés des notes 2nde A 2025-2026");
        EXPECT_EQ(pdf.info("Creator"), "KORVANE");
        for (int p = 0; p < 3; ++p) {
            EXPECT_NEAR(pdf.pageSize(p).width(), 595.28, 0.5);
            EXPECT_NEAR(pdf.pageSize(p).height(), 841.89, 0.5);
            // Page p belongs to student p: the order of the vector is kept, with the name in
            // capitals.
            EXPECT_TRUE(pdf.text(p).contains(eleves[p].nomComplet.toUpper()));
        }
        // Every inked pixel lies inside the margins, the signature area included.
        const QImage image = pdf.render(0, 72).convertToFormat(QImage::Format_RGB32);
        // The page is rendered at 72 dots per inch, so one pixel is one point and the limits below
        // can be read as points on the page.
        int horsMarges = 0;
        int bas = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 200) {
                    // Only pixels darker than 200 count as ink, which leaves out the pale edges of
                    // smoothed text.
                    bas = std::max(bas, y);
                    if (x < 31 || x > 564 || y < 23 || y > 818)
                        ++horsMarges;
                }
        EXPECT_EQ(horsMarges, 0);
        EXPECT_GT(bas, 500); // the signature rows are drawn
        const auto signature = pdf.find(0, bulletin ? "FAIT" : "FONDATEUR");
        ASSERT_FALSE(signature.empty());
        EXPECT_LT(signature.back().box.bottom(), 841.89 - 24);
    }

    // One student: the title names them; without a logo the layout is the same.
    RelevesModules r = classe(5, true);
    ASSERT_TRUE(logoLu);
    fichierLogo.seek(0);
    std::vector<TextItem> avecLogo;
    {
        ScopedLogo logo(fichierLogo.readAll());
        // The layout must happen while the scoped logo is alive; the items are kept outside the
        // block for the comparison.
        avecLogo = items(r, eleve());
    }
    {
        ScopedLogo sansLogo(std::nullopt);
        const auto doc = G::mettreEnPage(r, {eleve()});
        EXPECT_EQ(doc.info.title, "Bulletin de notes 2nde A Awa Diallo");
        const auto sans = doc.pages.at(0).textItems();
        // ASSERT, because the loop below indexes both lists with the same counter.
        ASSERT_EQ(sans.size(), avecLogo.size());
        for (size_t i = 0; i < sans.size(); ++i)
            EXPECT_EQ(sans[i].rect, avecLogo[i].rect) << sans[i].text.toStdString();
    }
    r.modele = "releve";
    EXPECT_EQ(G::mettreEnPage(r, {eleve()}).info.title, "Relevé des notes 2nde A Awa Diallo");
}
