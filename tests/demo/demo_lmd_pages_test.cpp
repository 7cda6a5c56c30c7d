// The LMD programme pages through the route table against the demonstration service, signed in
// as the director: the list, a doctorat's structure created, a master's template saved, and an
// enrolment's grade page opened from the students tab.

#include "demo_app_fixture.h"

#include "features/lmd/presentation/pages/inscription_notes_page.h"
#include "features/lmd/presentation/pages/lmd_page.h"
#include "features/lmd/presentation/pages/maquette_semestre_page.h"
#include "features/lmd/presentation/pages/programme_lmd_page.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace korvane;
using namespace korvane::test;

namespace {

// Cards on the list are clicked to open a programme, and the test then works on the pages found
// through the route table. ouvrirProgramme starts from the list page, so the test pops the router
// back to it before opening the next programme.
class DemoLmdPages : public DemoRoutedFixture {
protected:
    // Several rounds are drained because handling one batch of events can post another. This body
    // runs before the base fixture is destroyed, so pending page events still find its objects
    // alive.
    ~DemoLmdPages() override {
        for (int i = 0; i < 5; ++i)
            drainEvents();
    }

    // Needs the list page to be open with its cards loaded. Returns null when the list or the
    // programme page is missing; otherwise it waits for the body to reach "onglets", so that
    // callers can reach the tabs.
    ProgrammeLmdPage* ouvrirProgramme(const QString& code) {
        auto* liste = page<LmdPage>();
        // EXPECT with an early return stands in for ASSERT, which GoogleTest allows only in
        // functions returning void.
        EXPECT_NE(liste, nullptr);
        if (!liste)
            return nullptr;
        for (QWidget* carte : liste->cartes())
            if (carte->findChild<QLabel*>("code")->text() == code)
                QTest::mouseClick(carte, Qt::LeftButton);
        auto* p = page<ProgrammeLmdPage>();
        EXPECT_NE(p, nullptr) << code.toStdString();
        if (p) {
            EXPECT_TRUE(spinUntil([&] { return p->etatCorps() == "onglets"; }));
        }
        return p;
    }
    static QStringList codes(LmdPage* p) {
        QStringList out;
        for (QWidget* c : p->cartes())
            out << c->findChild<QLabel*>("code")->text();
        return out;
    }
};

} // namespace

TEST_F(DemoLmdPages, TheDirectorSetsUpProgrammesFromTheList) {
    ouvrir("directeur@korvane.test", "/lmd");
    auto* liste = page<LmdPage>();
    ASSERT_NE(liste, nullptr);
    // The cards arrive after the page does, hence the wait. "At least three" leaves room for more
    // programmes than the ones checked below.
    ASSERT_TRUE(spinUntil([&] { return liste->cartes().size() >= 3u; }));
    const QStringList vus = codes(liste);
    for (const char* code : {"L-INFO", "M-SP", "D-SCI"})
        EXPECT_TRUE(vus.contains(code)) << code;

    // D-SCI: its three levels and six semesters.
    ProgrammeLmdPage* doctorat = ouvrirProgramme("D-SCI");
    ASSERT_NE(doctorat, nullptr);
    ASSERT_NE(doctorat->ongletMaquette()->carteStructure(), nullptr);
    doctorat->ongletMaquette()->boutonCreerStructure()->click();
    // The tab is asked for again at each poll and checked for null, so no pointer to it is kept
    // while the page reloads. Six cards are three levels of two semesters.
    ASSERT_TRUE(spinUntil([&] {
        return doctorat->ongletMaquette() && doctorat->ongletMaquette()->cartesSemestres().size() == 6u;
    }, 15000));
    // The structure card is there while semesters are missing and gone once they all exist.
    EXPECT_EQ(doctorat->ongletMaquette()->carteStructure(), nullptr);
    EXPECT_TRUE(doctorat->boutonProcesVerbal()->isEnabled());
    // Back to the list, where the next ouvrirProgramme looks for its card.
    router->pop();

    // M-SP: its second level, then a template of two units for S3, in the "bulletin" model.
    ProgrammeLmdPage* master = ouvrirProgramme("M-SP");
    ASSERT_NE(master, nullptr);
    ASSERT_NE(master->ongletMaquette()->carteStructure(), nullptr);
    EXPECT_EQ(master->ongletMaquette()->carteStructure()->findChild<QLabel*>("texteStructure")->text(),
              "Il manque des semestres (2 / 4).");
    master->ongletMaquette()->boutonCreerStructure()->click();
    // Gives null until all four semester cards exist, then the third one, S3. Later steps call it
    // again rather than keep the card, since creating the structure and saving the template both
    // change what the tab shows.
    const auto carteS3 = [&]() -> QWidget* {
        OngletMaquette* o = master->ongletMaquette();
        return o && o->cartesSemestres().size() == 4u ? o->cartesSemestres()[2] : nullptr;
    };
    ASSERT_TRUE(spinUntil([&] { return carteS3() != nullptr; }, 15000));
    EXPECT_EQ(carteS3()->findChild<QLabel*>("creditsSemestre")->text(), "0 / 30 crédits");
    auto* saisir = carteS3()->findChild<QPushButton*>("boutonMaquette");
    EXPECT_EQ(saisir->text(), "Saisir la maquette");
    saisir->click();
    // Field names carry zero-based positions: ue_code_0 belongs to the first unit, and
    // ec_libelle_1_0 to the first element of the second unit.
    auto* editeur = view->window()->findChild<MaquetteSemestrePage*>();
    ASSERT_NE(editeur, nullptr);
    editeur->findChild<QLineEdit*>("ue_code_0")->setText("UE1");
    editeur->findChild<QLineEdit*>("ue_libelle_0")->setText("Épidémiologie");
    // Credits are typed with a decimal comma. 22,5 here and 7,5 for the second unit make the 30
    // shown by the total.
    editeur->findChild<QLineEdit*>("ue_credits_0")->setText("22,5");
    editeur->findChild<QLineEdit*>("ec_libelle_0_0")->setText("Méthodes");
    editeur->findChild<QLineEdit*>("ec_heures_0_0")->setText("40");
    // The second unit has to be added before its fields are looked up, as findChild gives null for
    // a name that does not exist yet.
    editeur->ajouterUe();
    editeur->findChild<QLineEdit*>("ue_code_1")->setText("UE2");
    editeur->findChild<QLineEdit*>("ue_libelle_1")->setText("Biostatistique");
    editeur->findChild<QLineEdit*>("ue_credits_1")->setText("7,5");
    editeur->findChild<QLineEdit*>("ec_libelle_1_0")->setText("Statistique");
    EXPECT_EQ(editeur->total()->text(), "Crédits du semestre : 30 / 30");
    // The QPointer turns null when the editor is destroyed, which is how a successful save shows.
    // The wait also ends on an error message, and the assertion after it tells the two outcomes
    // apart.
    QPointer<MaquetteSemestrePage> enCours = editeur;
    editeur->boutonEnregistrer()->click();
    ASSERT_TRUE(spinUntil([&] { return enCours.isNull() || !enCours->erreur().isEmpty(); }, 15000));
    ASSERT_TRUE(enCours.isNull()) << enCours->erreur().toStdString();
    // The card is read again after the save: its credits go from 0 to 30 once the tab shows the
    // new template.
    ASSERT_TRUE(spinUntil([&] {
        QWidget* c = carteS3();
        auto* credits = c ? c->findChild<QLabel*>("creditsSemestre") : nullptr;
        return credits && credits->text() == "30 / 30 crédits";
    }, 15000));
    QStringList ues;
    for (auto* l : carteS3()->findChildren<QLabel*>("ue"))
        ues << l->text();
    EXPECT_EQ(ues, QStringList({"UE1 — Épidémiologie  (22,5 cr.)", "UE2 — Biostatistique  (7,5 cr.)"}));
    router->pop();

    // L-INFO's students tab opens an enrolment's grade page.
    ProgrammeLmdPage* licence = ouvrirProgramme("L-INFO");
    ASSERT_NE(licence, nullptr);
    licence->onglets()->setCurrentIndex(1);
    OngletEtudiants* etudiants = licence->ongletEtudiants();
    ASSERT_TRUE(spinUntil([&] { return !etudiants->cartes().empty(); }, 15000));
    QTest::mouseClick(etudiants->cartes()[0], Qt::LeftButton);
    // Only the prefix is compared, because the rest of the path depends on which enrolment comes
    // first.
    EXPECT_TRUE(router->location().startsWith("/lmd/inscriptions/")) << router->location().toStdString();
    // Three entries: the list, the programme and the grade page.
    EXPECT_EQ(router->stack().size(), 3u);
    auto* notes = page<InscriptionNotesRoute>();
    ASSERT_NE(notes, nullptr);
    // The route is there at once, but its inner page stays null until the enrolment has loaded.
    EXPECT_TRUE(spinUntil([&] { return notes->page() != nullptr; }, 15000));
}
