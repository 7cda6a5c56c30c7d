// The class list and the global list, read back with poppler.

#include "eleves_docs_fixtures.h"

#include "features/classes/presentation/pdf/liste_classe_pdf_generator.h"

using namespace korvane;
using namespace korvane::test;

namespace {

using ListeClasse = DocumentsEleves;

// Checks the two lists made by ListeClassePdfGenerator: generer() for one class and
// genererListeGlobale() for several, grouped by class. Most checks search the text of the PDF read
// back, so they depend on the order in which neighbouring cells are read. The last test examines
// the laid-out pages instead, because it needs to know which page a text stands on. The two lists
// differ in wording: labels such as Garçons are expected with accents in the first and without
// them in the second.
const Classe kSixieme = classeDoc(QStringLiteral("c6"), QStringLiteral("6e A"), NiveauScolaire::sixieme);

// Three students cover the three telephone cases: a principal parent who is not first (92222222),
// no principal, so the first parent (93333333), and no parent, shown as a dash.
TEST_F(ListeClasse, OneClassShowsItsFiguresSortsByCodePointAndPicksTheParentTelephone) {
    Eleve zara = eleveDoc(QStringLiteral("Diallo"), QStringLiteral("Zara"), Sexe::feminin);
    zara.parents = {parentDe(QStringLiteral("a"), QStringLiteral("91111111")),
                    parentDe(QStringLiteral("b"), QStringLiteral("92222222"), true)};
    Eleve elodie = eleveDoc(QStringLiteral("Diallo"), QStringLiteral("Élodie"), Sexe::feminin);
    elodie.parents = {parentDe(QStringLiteral("c"), QStringLiteral("93333333")),
                      parentDe(QStringLiteral("d"), QStringLiteral("94444444"))};
    Eleve abdou = eleveDoc(QStringLiteral("Abdou"), QStringLiteral("Karim"));
    Classe classe = kSixieme;
    classe.effectifMax = 2; // below the head count, printed as stored

    // The students are passed in an order that differs from the expected one, so the sort has to
    // do the work.
    const PdfReader pdf = relire(ListeClassePdfGenerator().generer(classe, {elodie, zara, abdou}, etablissement));
    ASSERT_EQ(pdf.pageCount(), 1);
    // Width and height are those of A4 turned on its side.
    EXPECT_NEAR(pdf.pageSize(0).width(), 841.89, 0.5);
    EXPECT_NEAR(pdf.pageSize(0).height(), 595.28, 0.5);
    EXPECT_EQ(pdf.info(QStringLiteral("Title")), QStringLiteral("Liste classe — 6e A"));
    EXPECT_EQ(pdf.info(QStringLiteral("Subject")), QStringLiteral("Liste des élèves"));
    EXPECT_EQ(pdf.info(QStringLiteral("Author")), QStringLiteral("KORVANE"));

    const QString texte = texteAplati(pdf, 0);
    for (const QString& attendu : {
             QStringLiteral("LISTE DES ÉLÈVES"),
             // Labels read as one line, their figures as the next.
             QStringLiteral("Effectif total Garçons Filles Effectif max Date d'édition 3 1 2 2 05/01/2026"),
             QStringLiteral("1 24-"), // numbered from 1
             QStringLiteral("ABDOU Karim M 05/01/2012 Niamey — Inscrit"),
             QStringLiteral("DIALLO Zara F 05/01/2012 Niamey 92222222"),
             QStringLiteral("DIALLO Élodie F 05/01/2012 Niamey 93333333"),
             QStringLiteral("Visa du Chef d'établissement Date : 05/01/2026"),
         })
        EXPECT_TRUE(texte.contains(attendu)) << attendu.toStdString() << "\n in: " << texte.toStdString();
    // É is U+00C9 and Z is U+005A, so Zara comes before Élodie; a French alphabetical sort would
    // reverse them. The loop above has already checked that both names are present, so a -1 cannot
    // pass unnoticed.
    EXPECT_LT(texte.indexOf(QStringLiteral("Zara")), texte.indexOf(QStringLiteral("Élodie")));
    EXPECT_LT(texte.indexOf(QStringLiteral("ABDOU")), texte.indexOf(QStringLiteral("Zara")));
}

TEST_F(ListeClasse, SixtyStudentsRunOverTwoPagesUnderOneHeadRow) {
    std::vector<Eleve> eleves;
    // Padded numbers make the name order match the numeric one: NOM00 opens the list and NOM59
    // closes it.
    for (int i = 0; i < 60; ++i)
        eleves.push_back(eleveDoc(QStringLiteral("Nom%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Awa")));
    const PdfReader pdf = relire(ListeClassePdfGenerator().generer(kSixieme, eleves, etablissement));
    // The rows fill pages 1 and 2; the visa box follows wherever it fits.
    ASSERT_GE(pdf.pageCount(), 2);
    EXPECT_TRUE(texteAplati(pdf, 0).contains(QStringLiteral("NOM00 Awa")));
    EXPECT_TRUE(texteAplati(pdf, 1).contains(QStringLiteral("NOM59 Awa")));
    // A single Matricule in the whole document means the column heads are not repeated on later
    // pages.
    EXPECT_EQ(occurrences(pdf, QStringLiteral("Matricule")), 1);
    EXPECT_TRUE(texteAplati(pdf, 1).contains(QStringLiteral("Page 2 / %1").arg(pdf.pageCount())));
}

// The five students cover three known classes, no class at all, and an identifier that matches no
// class passed in. One more class, 5e B, has no student.
TEST_F(ListeClasse, TheGlobalListGroupsByKnownClassesInLevelOrderAndLeavesTheUnassignedLast) {
    const Classe ci = classeDoc(QStringLiteral("ci"), QStringLiteral("CI A"), NiveauScolaire::ci);
    const Classe tle = classeDoc(QStringLiteral("tle"), QStringLiteral("Tle C"), NiveauScolaire::terminale,
                                 FiliereClasse::scientifique);
    const Classe vide = classeDoc(QStringLiteral("vide"), QStringLiteral("5e B"), NiveauScolaire::cinquieme);
    const std::vector<Eleve> eleves{
        eleveDoc(QStringLiteral("Sani"), QStringLiteral("Omar"), Sexe::masculin, QStringLiteral("tle")),
        eleveDoc(QStringLiteral("Bako"), QStringLiteral("Awa"), Sexe::feminin, QStringLiteral("c6")),
        eleveDoc(QStringLiteral("Garba"), QStringLiteral("Hawa"), Sexe::feminin, QStringLiteral("ci")),
        eleveDoc(QStringLiteral("Hama"), QStringLiteral("Adam"), Sexe::masculin), // no class
        eleveDoc(QStringLiteral("Perdu"), QStringLiteral("Ali"), Sexe::masculin, QStringLiteral("ailleurs")),
    };
    // Classes are passed out of level order, from Tle down to CI, so the order of sections cannot
    // come from the argument.
    const PdfReader pdf =
        relire(ListeClassePdfGenerator().genererListeGlobale({tle, vide, kSixieme, ci}, eleves, etablissement));
    EXPECT_EQ(pdf.info(QStringLiteral("Title")), QStringLiteral("Liste globale des eleves"));
    EXPECT_EQ(pdf.info(QStringLiteral("Subject")), QStringLiteral("Liste globale par classe"));
    const QString texte = toutLeTexte(pdf);
    EXPECT_TRUE(texte.contains(QStringLiteral("LISTE GLOBALE DES ELEVES")));
    // The figures read 3 classes, 5 students, 3 boys and 2 girls. The empty 5e B is not counted
    // among the classes, while PERDU is counted among the students and the boys although no
    // section lists him.
    EXPECT_TRUE(texte.contains(
        QStringLiteral("Classes Effectif total Garcons Filles Edite le 3 5 3 2 05/01/2026")))
        << texte.toStdString();
    EXPECT_FALSE(texte.contains(QStringLiteral("PERDU")));
    EXPECT_FALSE(texte.contains(QStringLiteral("5e B")));
    const auto posCi = texte.indexOf(QStringLiteral("CI A · 2025-2026 1 eleve(s)"));
    const auto pos6 = texte.indexOf(QStringLiteral("6e A · 2025-2026 1 eleve(s)"));
    const auto posTle = texte.indexOf(QStringLiteral("Tle C · Scientifique (C/D) · 2025-2026 1 eleve(s)"));
    const auto posSans = texte.indexOf(QStringLiteral("Non affectes a une classe 1 eleve(s)"));
    // A missing bar gives -1. With the first position known to be at least 0, the rising chain
    // below also proves that the other three were found.
    ASSERT_GE(posCi, 0) << texte.toStdString();
    EXPECT_LT(posCi, pos6);
    EXPECT_LT(pos6, posTle);
    EXPECT_LT(posTle, posSans);
    // No parent: a hyphen in the global list.
    EXPECT_TRUE(texte.contains(QStringLiteral("HAMA Adam M 05/01/2012 Niamey - Inscrit"))) << texte.toStdString();
}

// With no class passed, the c6 of Bako is unknown: she counts in the total of 2 but has no row,
// and only Hama, who has no class, is listed.
TEST_F(ListeClasse, WithoutClassesTheGlobalListHoldsOnlyTheUnassignedSection) {
    const std::vector<Eleve> eleves{
        eleveDoc(QStringLiteral("Bako"), QStringLiteral("Awa"), Sexe::feminin, QStringLiteral("c6")),
        eleveDoc(QStringLiteral("Hama"), QStringLiteral("Adam")),
    };
    const QString texte = toutLeTexte(relire(ListeClassePdfGenerator().genererListeGlobale({}, eleves, etablissement)));
    EXPECT_TRUE(texte.contains(QStringLiteral("Classes Effectif total Garcons Filles Edite le 0 2 1 1")));
    // Each section bar carries eleve(s) once, so one occurrence means one section.
    EXPECT_EQ(texte.count(QStringLiteral("eleve(s)")), 1) << texte.toStdString();
    EXPECT_TRUE(texte.contains(QStringLiteral("Non affectes a une classe 1 eleve(s)")));
    EXPECT_FALSE(texte.contains(QStringLiteral("BAKO")));
}

} // namespace

namespace {

// Where each section's bar and first student stand in the global list.
TEST_F(ListeClasse, ASectionBarAlwaysStandsOnThePageOfItsFirstRow) {
    // Six classes of eleven students make 66 rows, enough to spread the sections over several
    // pages and bring bars near a page's foot.
    std::vector<Classe> classes;
    std::vector<Eleve> eleves;
    for (int c = 0; c < 6; ++c) {
        classes.push_back(classeDoc(QStringLiteral("c%1").arg(c), QStringLiteral("Classe%1").arg(c), NiveauScolaire::sixieme));
        for (int i = 0; i < 11; ++i)
            eleves.push_back(eleveDoc(QStringLiteral("C%1E%2").arg(c).arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Awa"),
                                      Sexe::feminin, classes.back().id));
    }
    const pdf::LaidOutDocument doc = ListeClassePdfGenerator().genererListeGlobale(classes, eleves, etablissement);
    // On a single page a bar could not be parted from its first row, and the test would prove
    // nothing.
    ASSERT_GE(doc.pageCount(), 2);
    int sections = 0;
    for (const pdf::LaidOutPage& page : doc.pages) {
        QStringList lignes;
        for (const auto& item : page.textItems())
            lignes << item.text;
        for (int c = 0; c < 6; ++c) {
            // The search is for a text item equal to the whole bar title; the head count is not
            // part of it.
            const auto barre = lignes.indexOf(QStringLiteral("Classe%1 · 2025-2026").arg(c));
            if (barre < 0)
                continue;
            ++sections;
            // E00 sorts first in its class, so finding it among the same page's items shows that
            // the bar is followed by a row there.
            EXPECT_TRUE(lignes.contains(QStringLiteral("C%1E00 Awa").arg(c))) << c;
        }
    }
    // Without this count, a change in the bar's wording would make every search miss and the test
    // pass without checking a section.
    EXPECT_EQ(sections, 6);
}

} // namespace
