// Pages left open while a synchronisation run settles what they show, through the real client
// against the demonstration service: the run's put-back reaches the page without "Actualiser",
// and what the user typed there and has not saved stays.

#include "demo_refusal_fixture.h"

#include "core/utils/date_utils.h"
#include "features/bulletins/presentation/pages/saisie_notes_page.h"
#include "features/bulletins/presentation/providers/bulletins_providers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace korvane;
using namespace korvane::test;
using namespace std::chrono_literals;

namespace {

using DemoSettledPages = DemoRefusalFixture;

} // namespace

// The head types a grade offline on the grid and saves it: kept here. A run pushes it and the
// service refuses it: the store goes back to the service's grade, and the open grid shows it;
// the value typed meanwhile on another line, not saved, stays.
TEST_F(DemoSettledPages, TheOpenGradeGridShowsWhatARunPutBackAndKeepsWhatIsTyped) {
    signInAs("directeur@korvane.test");
    SaisieNotesPage page(*scope);
    page.resize(1280, 720);
    page.show();
    ASSERT_TRUE(chooseOnceListed(page.choixClasse(),
                                 QStringLiteral("6e A · ") + DateUtils::anneeAcademiqueCourante()));
    ASSERT_TRUE(spinUntil([&] { return page.choixMatiere(); }, 15000));
    ASSERT_TRUE(chooseOnceListed(page.choixMatiere(), QStringLiteral("Mathématiques (coef. ")));
    ASSERT_TRUE(chooseOnceListed(page.choixPeriode(), QStringLiteral("2ᵉ Trimestre")));
    ASSERT_TRUE(spinUntil([&] { return !page.chargement() && page.lignes().size() >= 2; }, 15000));
    const QString eleve = page.lignes()[0].eleve.id;
    const QString duService = page.lignes()[0].champ->text();
    const QString saisie = duService == QStringLiteral("17,00") ? QStringLiteral("16") : QStringLiteral("17");

    source->up = false;
    page.lignes()[0].champ->setText(saisie);
    QTest::mouseClick(page.boutonEnregistrer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil(
        [&] {
            return std::holds_alternative<SaisieNotesIdle>(scope->read(saisieNotesNotifierProvider)) &&
                   !page.chargement() && !page.lignes().empty() && page.lignes()[0].eleve.id == eleve &&
                   page.lignes()[0].champ->text() == saisie + QStringLiteral(",00");
        },
        15000));
    // Typed on another line, not saved.
    page.lignes()[1].champ->setText(QStringLiteral("9"));

    source->up = true;
    relay.setMode(Mode::Refuse);
    const SyncReport report = synchronize();
    ASSERT_EQ(report.failedCount, 1);
    EXPECT_TRUE(spinUntil(
        [&] {
            return !page.chargement() && page.lignes().size() >= 2 && page.lignes()[0].eleve.id == eleve &&
                   page.lignes()[0].champ->text() == duService;
        },
        15000))
        << "the grid still shows " << page.lignes()[0].champ->text().toStdString();
    ASSERT_GE(page.lignes().size(), 2u);
    EXPECT_EQ(page.lignes()[1].champ->text(), QStringLiteral("9")) << "what is typed and not saved stays";
}
