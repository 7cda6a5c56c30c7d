// The subject dialog over the demonstration service, signed in as the censor: a code the
// establishment already uses is refused with its own message, the dialog keeps what was typed,
// and the corrected subject is saved again and reaches the service.

#include "demo_app_fixture.h"

#include "demo-service/demo_bulletins.h"
#include "demo-service/demo_school.h"
#include "features/bulletins/presentation/pages/matieres_page.h"
#include "features/bulletins/presentation/widgets/matiere_dialog.h"

#include <algorithm>

using namespace korvane;
using namespace korvane::test;

namespace {

// Reads the service's own records beside the dialog, so the test checks what was really stored and
// not just what the page displays.
class DemoMatieresDialog : public DemoRoutedFixture {
protected:
    // Code and label must match on the same record; a record lacking either field reads as an
    // empty string and does not match.
    bool serviceHasSubject(const char* code, const char* libelle) {
        const auto& matieres = service().school().records(demo::collectionMatieres);
        return std::any_of(matieres.begin(), matieres.end(), [&](const demo::DemoRecord& m) {
            return m.data.value("code", "") == code && m.data.value("libelle", "") == libelle;
        });
    }
};

} // namespace

TEST_F(DemoMatieresDialog, AFailedSubjectSaveThenACorrectedOneReachesTheService) {
    ouvrir("censeur@korvane.test", QStringLiteral("/bulletins/matieres"));
    auto* page = this->page<MatieresPage>();
    ASSERT_TRUE(page);
    // The page loads its list asynchronously, so the add button is clicked only once the body
    // shows the list.
    ASSERT_TRUE(spinUntil([&] { return page->etatCorps() == "liste"; }, 15000));
    QTest::mouseClick(page->boutonAjouter(), Qt::LeftButton);
    MatiereDialog* d = page->dialogue();
    ASSERT_TRUE(d);
    QTest::keyClicks(d->champCode()->edit(), QStringLiteral("math"));
    QTest::keyClicks(d->champLibelle()->edit(), QStringLiteral("Maths bis"));
    QTest::mouseClick(d->boutonEnregistrer(), Qt::LeftButton);
    // The save has ended once the flag drops, and the snack bar is looked up only then.
    ASSERT_TRUE(spinUntil([&] { return !d->enregistrement(); }, 15000));
    auto* refus = ui::currentSnackBar(d);
    ASSERT_TRUE(refus);
    EXPECT_EQ(refus->text(), "Une matière avec ce code existe déjà dans l'établissement.");
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->champLibelle()->text(), "Maths bis");
    EXPECT_TRUE(d->boutonEnregistrer()->isEnabled());
    EXPECT_TRUE(d->boutonAnnuler()->isEnabled());
    // The code alone is already in use, so only the pair with the new label can show that nothing
    // was stored.
    EXPECT_FALSE(serviceHasSubject("MATH", "Maths bis"));

    // Only the code is retyped. The label in the final record is therefore the one the dialog
    // kept.
    d->champCode()->edit()->clear();
    QTest::keyClicks(d->champCode()->edit(), QStringLiteral("MATHS2"));
    QTest::mouseClick(d->boutonEnregistrer(), Qt::LeftButton);
    // Success closes the dialog, so d must not be used after this wait.
    ASSERT_TRUE(spinUntil([&] { return !page->dialogue(); }, 15000));
    EXPECT_TRUE(serviceHasSubject("MATHS2", "Maths bis"));
}
