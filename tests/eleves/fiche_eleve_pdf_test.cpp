// The student record sheet, read back with poppler.

#include "eleves_docs_fixtures.h"

#include "features/eleves/presentation/pdf/fiche_eleve_pdf_generator.h"

using namespace korvane;
using namespace korvane::test;

namespace {

using FicheEleve = DocumentsEleves;

// Builds student records, prints them through FicheElevePdfGenerator and searches the text read
// back from the PDF. The tests start from this one student, whose matricule and single principal
// parent are fixed so that the printed lines can be compared word for word. They then vary one
// thing at a time: the number of parents, the class passed beside the student, or the
// observations. Since it returns a fresh copy, a test may change the record freely.
Eleve eleveFiche() {
    Eleve e = eleveDoc(QStringLiteral("Issoufou"), QStringLiteral("Aïcha Mariam"), Sexe::feminin);
    e.matricule = QStringLiteral("MAT-2023-0042");
    e.parents = {parentDe(QStringLiteral("p1"), QStringLiteral("96000001"), true, LienParente::mere)};
    return e;
}

TEST_F(FicheEleve, ASheetOfTwoPagesRepeatsItsHeaderAndFooterAndKeepsItsSectionsInOrder) {
    // The printing day decides both the academic year and the age expected below, so it is set
    // before the sheet is generated.
    imprimeLe(QDate(2026, 3, 2));
    Eleve eleve = eleveFiche();
    // Adds eleven parents to the one from eleveFiche(), twelve in all, enough to carry the sheet
    // onto a second page. The padded number gives 96000002 for i = 2 and 96000012 for i = 12.
    for (int i = 2; i <= 12; ++i) {
        ParentEleve p = parentDe(QStringLiteral("p%1").arg(i), QStringLiteral("9600%1").arg(i, 4, 10, QLatin1Char('0')));
        p.adresse = QStringLiteral("Quartier Plateau, Niamey");
        p.profession = QStringLiteral("Commerçant");
        eleve.parents.push_back(p);
    }
    const PdfReader pdf = relire(FicheElevePdfGenerator().generer(std::nullopt, eleve, etablissement));

    ASSERT_EQ(pdf.pageCount(), 2);
    EXPECT_NEAR(pdf.pageSize(0).width(), 595.28, 0.5);
    EXPECT_NEAR(pdf.pageSize(0).height(), 841.89, 0.5);
    EXPECT_EQ(pdf.info(QStringLiteral("Title")), QStringLiteral("Fiche élève — MAT-2023-0042"));
    EXPECT_EQ(pdf.info(QStringLiteral("Author")), QStringLiteral("KORVANE"));
    EXPECT_EQ(pdf.info(QStringLiteral("Subject")), QStringLiteral("Fiche d'identité élève"));
    // The header and the page number are looked for on both pages, since a header drawn only once
    // would still satisfy a search of the whole text.
    for (int page = 0; page < 2; ++page) {
        const QString texte = texteAplati(pdf, page);
        EXPECT_TRUE(texte.contains(QStringLiteral("FICHE ÉLÈVE"))) << page;
        // The year of the day of printing, not the enrolment's (2023).
        EXPECT_TRUE(texte.contains(QStringLiteral("Année académique 2025-2026"))) << page;
        EXPECT_TRUE(texte.contains(QStringLiteral("Page %1 / 2").arg(page + 1))) << texte.toStdString();
    }
    const QString premiere = texteAplati(pdf, 0);
    const auto etat = premiere.indexOf(QStringLiteral("ÉTAT CIVIL"));
    const auto scolarite = premiere.indexOf(QStringLiteral("SCOLARITÉ"));
    const auto parents = premiere.indexOf(QStringLiteral("PARENTS / TUTEURS"));
    // indexOf gives -1 for a missing title. Requiring the first position to be at least 0 makes
    // the two comparisons after it fail too if a later title is absent.
    ASSERT_GE(etat, 0) << premiere.toStdString();
    EXPECT_LT(etat, scolarite);
    EXPECT_LT(scolarite, parents);
    EXPECT_TRUE(premiere.contains(QStringLiteral("Date de naissance : 5 janvier 2012"))) << premiere.toStdString();
    EXPECT_TRUE(premiere.contains(QStringLiteral("Nom : ISSOUFOU")));
    // Born on 5 January 2012 and printed on 2 March 2026, the student has already had the 2026
    // birthday: 14, not 13.
    EXPECT_TRUE(premiere.contains(QStringLiteral("Âge : 14 ans")));
    EXPECT_TRUE(premiere.contains(QStringLiteral("Matricule : MAT-2023-0042 Statut : Inscrit Date d'inscription : 15/09/2023")))
        << premiere.toStdString();
    // The principal flag and the mother link given in eleveFiche() show up here as PRINCIPAL, and
    // as Mme and Mère.
    EXPECT_TRUE(premiere.contains(QStringLiteral("Mme Moussa DIALLO Mère PRINCIPAL Tél. : 96000001")))
        << premiere.toStdString();
    // The signatures and the generation date come after the parents, so they are expected on the
    // last page.
    const QString seconde = texteAplati(pdf, 1);
    EXPECT_TRUE(seconde.contains(QStringLiteral("Le parent / tuteur")));
    EXPECT_TRUE(seconde.contains(QStringLiteral("Document généré le 02/03/2026 par KORVANE")));
}

TEST_F(FicheEleve, TheSchoolingSectionNamesOnlyWhatTheClassHas) {
    // Each case gives the class, a text that must appear, and whether the level and stream labels
    // may appear at all. The flags matter because a label printed with an empty value would not
    // disturb the expected text.
    const struct {
        std::optional<Classe> classe;
        const char* attendu;
        bool niveau;
        bool filiere;
    } cas[] = {
        {std::nullopt, "Classe : — Non assigné —", false, false},
        {classeDoc(QStringLiteral("c6"), QStringLiteral("6e A"), NiveauScolaire::sixieme),
         "Classe : 6e A · 2025-2026 Niveau : Sixième", true, false},
        {classeDoc(QStringLiteral("ct"), QStringLiteral("Tle C"), NiveauScolaire::terminale, FiliereClasse::scientifique),
         "Niveau : Terminale Filière : Scientifique", true, true},
    };
    for (const auto& c : cas) {
        const QString texte = texteAplati(relire(FicheElevePdfGenerator().generer(c.classe, eleveFiche(), etablissement)), 0);
        // The expected texts are plain char literals holding accents and dashes, hence the
        // conversion from UTF-8 before the search.
        EXPECT_TRUE(texte.contains(QString::fromUtf8(c.attendu))) << c.attendu << "\n in: " << texte.toStdString();
        EXPECT_EQ(texte.contains(QStringLiteral("Niveau :")), c.niveau) << c.attendu;
        EXPECT_EQ(texte.contains(QStringLiteral("Filière :")), c.filiere) << c.attendu;
    }
}

TEST_F(FicheEleve, NoParentAndBlankObservationsLeaveTheirPlaceholderAndTheSignatures) {
    Eleve eleve = eleveFiche();
    eleve.parents.clear();
    // Observations made only of spaces count as none: the section title must vanish, not stand
    // above an empty block.
    eleve.observations = QStringLiteral("   ");
    QString texte = texteAplati(relire(FicheElevePdfGenerator().generer(std::nullopt, eleve, etablissement)), 0);
    EXPECT_TRUE(texte.contains(QStringLiteral("Aucun parent renseigné.")));
    EXPECT_FALSE(texte.contains(QStringLiteral("OBSERVATIONS")));
    EXPECT_TRUE(texte.contains(QStringLiteral("Le parent / tuteur"))) << texte.toStdString();
    EXPECT_TRUE(texte.contains(QStringLiteral("Le Chef d'établissement")));

    // The same student with real observations shows that the title's absence above came from the
    // blank text.
    eleve.observations = QStringLiteral("Élève assidu.");
    texte = texteAplati(relire(FicheElevePdfGenerator().generer(std::nullopt, eleve, etablissement)), 0);
    EXPECT_TRUE(texte.contains(QStringLiteral("OBSERVATIONS Élève assidu."))) << texte.toStdString();
}

} // namespace
