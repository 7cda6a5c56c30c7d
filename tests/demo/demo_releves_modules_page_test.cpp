// The module transcripts page through the route table against the demonstration service,
// signed in as the censor: Tle C's students, one of them graded and saved, and 2nde A's
// graded modules.

#include "demo_app_fixture.h"

#include "core/routing/app_routes.h"
#include "features/bulletins/presentation/pages/releve_modules_page.h"
#include "features/bulletins/presentation/pages/releve_modules_parts.h"
#include "features/bulletins/presentation/pdf/releve_modules_pdf.h"

#include <QComboBox>
#include <QLabel>
#include <QToolButton>

using namespace korvane;
using namespace korvane::test;

namespace {

// Both tests start from ouvrirClasse, which opens the route as the censor, picks a class and waits
// for its tabs, so the test bodies work on a loaded page. They then act through the page's own
// tabs, cards and entry form, and read the result back from its model and labels. Answers arrive
// through the event loop, so steps that depend on the service spin until a visible state is
// reached.
class DemoRelevesModulesPage : public DemoRoutedFixture {
protected:
    ReleveModulesPage* ouvrirClasse(const QString& nom) {
        ouvrir("censeur@korvane.test", AppRoutes::bulletinsRelevesModules);
        auto* p = page<ReleveModulesPage>();
        EXPECT_NE(p, nullptr);
        if (!p)
            return nullptr;
        // findText compares the whole label by default, so the class name, the dot with two spaces
        // on both sides and the current year must match the combo's entry exactly.
        const QString entree = nom + QStringLiteral("  ·  ") + anneeCourante();
        EXPECT_TRUE(spinUntil([&] { return p->choixClasse()->findText(entree) >= 0; }, 15000)) << entree.toStdString();
        p->choisirClasse(p->choixClasse()->itemData(p->choixClasse()->findText(entree)).toString());
        // The helper returns a value, which rules out ASSERT macros here: a failed wait is
        // recorded but the page is still returned. Null means the page itself was not found.
        EXPECT_TRUE(spinUntil([&] { return p->etatCorps() == "onglets"; }, 15000));
        return p;
    }
};

} // namespace

TEST_F(DemoRelevesModulesPage, TleCStudentsAreListedAndOneIsGradedAndSaved) {
    ReleveModulesPage* p = ouvrirClasse(QStringLiteral("Tle C"));
    ASSERT_TRUE(p && p->releves());
    const auto cartes = p->ongletEleves()->cartes();
    // Cards follow the order of the students in the model; the last check of this test finds a
    // card by its student's index.
    ASSERT_EQ(cartes.size(), p->releves()->eleves.size());
    ASSERT_FALSE(cartes.empty());
    for (QWidget* carte : cartes)
        EXPECT_TRUE(carte->findChild<QLabel*>("detail")->text().contains("/10 notes"));

    const auto& eleves = p->releves()->eleves;
    // An incomplete student has at least one grade left to type.
    const auto incomplet = std::find_if(eleves.begin(), eleves.end(), [](const EleveReleve& e) { return !e.complet; });
    ASSERT_NE(incomplet, eleves.end());
    // The name is copied before saving, so the later search does not lean on an iterator into the
    // list as it was.
    const QString nom = incomplet->nomComplet;
    p->ouvrirEleve(*incomplet);
    SaisieEleveReleve* saisie = p->saisie();
    ASSERT_NE(saisie, nullptr);
    // Grades already present are kept and the gaps take 14,5, typed with a decimal comma, which
    // brings the student to ten out of ten.
    for (int i = 0; i < 10; ++i)
        if (saisie->champ(i)->text().isEmpty())
            saisie->champ(i)->setText("14,5");
    saisie->boutonEnregistrer()->click();
    ASSERT_TRUE(spinUntil([&] { return snackBar() == QStringLiteral("Relevé de ") + nom + " enregistré."; }, 15000));

    const auto& apres = p->releves()->eleves;
    const auto revenu = std::find_if(apres.begin(), apres.end(), [&](const EleveReleve& e) { return e.nomComplet == nom; });
    ASSERT_NE(revenu, apres.end());
    EXPECT_EQ(revenu->notesSaisies(), 10);
    ASSERT_TRUE(revenu->moyenne && revenu->totalNotes && revenu->totalCoefficients);
    // The tolerance leaves room for a rounded average: 285 over 19.5 is 14.615..., and 14.62 would
    // pass.
    EXPECT_NEAR(*revenu->moyenne, *revenu->totalNotes / *revenu->totalCoefficients, 0.01);
    const auto index = std::size_t(revenu - apres.begin());
    EXPECT_TRUE(p->ongletEleves()->cartes().at(index)->findChild<QLabel*>("detail")->text().endsWith(
        " · moyenne " + ReleveModulesPdfGenerator::note2(revenu->moyenne)));
}

TEST_F(DemoRelevesModulesPage, SecondeAGradedModulesCannotBeRemoved) {
    ReleveModulesPage* p = ouvrirClasse(QStringLiteral("2nde A"));
    ASSERT_TRUE(p);
    OngletModules* modules = p->ongletModules();
    ASSERT_EQ(modules->lignes().size(), 8u);
    int notes = 0;
    for (std::size_t i = 0; i < modules->lignes().size(); ++i) {
        if (!modules->verrouillee(int(i)))
            continue;
        ++notes;
        auto* retirer = modules->cartes().at(i)->findChild<QToolButton*>("retirer");
        EXPECT_FALSE(retirer->isEnabled());
        // The disabled button cannot be clicked, so the method is called directly to check that it
        // refuses a locked module by itself, leaving the eight lines in place.
        modules->retirer(int(i));
        EXPECT_EQ(modules->lignes().size(), 8u);
    }
    // Without a locked module the loop would check nothing and still pass.
    EXPECT_GT(notes, 0);
}
