// The class form and the assignment page driven offscreen against the demonstration service:
// a class created, filled with students without class, partly emptied, and the super
// administrator's establishment picker.

#include "demo_app_fixture.h"

#include "features/classes/presentation/pages/affectation_eleves_page.h"
#include "features/classes/presentation/pages/classe_form_page.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace korvane;
using namespace korvane::test;

namespace {

// Drives the class pages by mouse clicks through the router, then reads the same data back over
// HTTP, so that a message on screen is checked against what the service holds. The first test is
// one chain: the form creates the class, its id is found by name, and that id opens the assignment
// page, where three students go in and one comes out. The second waits for the establishment
// picker to show and counts its entries.
class DemoClassesPages : public DemoRoutedFixture {
protected:
    Json roster(const QString& classeId) {
        http::RequestParams params;
        params.query = {{QStringLiteral("classeId"), classeId}};
        return run(client().get(QStringLiteral("/eleves"), params)).data;
    }
    // Takes both shapes of answer: a bare array, or an object holding its list under "data".
    static std::size_t taille(const Json& answer) {
        return answer.is_array() ? answer.size() : answer["data"].size();
    }
    // The rows are asked for again at each step, once the events of the previous click have run.
    // at() throws when fewer than n rows are listed.
    void cocher(AffectationElevesPage* p, const AffectationElevesPage::Onglet& o, int n) {
        for (int i = 0; i < n; ++i) {
            QTest::mouseClick(p->lignes(o).at(std::size_t(i)), Qt::LeftButton);
            drainEvents();
        }
    }
};

} // namespace

TEST_F(DemoClassesPages, TheDirectorCreatesAClassAndFillsItThroughThePages) {
    ouvrir("directeur@korvane.test", QStringLiteral("/classes/creer"));
    auto* form = page<ClasseFormPage>();
    ASSERT_TRUE(form);
    form->champNom()->edit()->setText(QStringLiteral("6e C"));
    form->champAnnee()->edit()->setText(anneeCourante());
    form->champEffectif()->edit()->setText(QStringLiteral("30"));
    QTest::mouseClick(form->boutonSoumettre(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return router->location() == "/classes"; }));
    EXPECT_EQ(snackBar(), "Classe « 6e C » créée");

    // The service holds it.
    const Json classes = run(client().get(QStringLiteral("/classes"))).data;
    const Json& liste = classes.is_array() ? classes : classes["data"];
    QString id;
    for (const Json& c : liste)
        if (c["nom"] == "6e C") {
            id = QString::fromStdString(c["id"].get<std::string>());
            EXPECT_EQ(c["effectifMax"], 30);
        }
    // With an empty id the route below would name no class, so the test stops here.
    ASSERT_FALSE(id.isEmpty());

    // The wait after the assignment ends on any message, so the one about the creation must be
    // gone first.
    ui::hideSnackBar(view.get());
    router->go(QStringLiteral("/classes/") + id + QStringLiteral("/affectation"));
    drainEvents();
    auto* p = page<AffectationElevesPage>();
    ASSERT_TRUE(p);
    ASSERT_TRUE(spinUntil([&] { return !p->lignes(p->ajout()).empty(); }));
    EXPECT_GE(p->lignes(p->ajout()).size(), 3u);
    cocher(p, p->ajout(), 3);
    QTest::mouseClick(p->ajout().bouton, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !snackBar().isEmpty(); }));
    EXPECT_EQ(snackBar(), "3 élèves affectés avec succès");
    EXPECT_EQ(taille(roster(id)), 3u);
    ASSERT_TRUE(spinUntil([&] { return p->lignes(p->retrait()).size() == 3; }));
    const Json detail = run(client().get(QStringLiteral("/classes/") + id)).data;
    EXPECT_EQ((detail.contains("data") ? detail["data"] : detail)["effectifActuel"], 3);

    ui::hideSnackBar(view.get());
    p->onglets()->setCurrentIndex(1);
    cocher(p, p->retrait(), 1);
    QTest::mouseClick(p->retrait().bouton, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !snackBar().isEmpty(); }));
    EXPECT_EQ(snackBar(), "1 élève retiré de la classe avec succès");
    // Three students assigned less the one withdrawn.
    EXPECT_EQ(taille(roster(id)), 2u);
}

TEST_F(DemoClassesPages, TheSuperAdministratorsPickerListsTheDemoEstablishments) {
    ouvrir("admin@korvane.test", QStringLiteral("/classes/creer"));
    auto* form = page<ClasseFormPage>();
    ASSERT_TRUE(form);
    ASSERT_TRUE(spinUntil([&] { return form->etablissementVisible(); }));
    EXPECT_EQ(form->choixEtablissement()->count(), 3);
}
