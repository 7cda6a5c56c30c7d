// Exams against the demonstration service: its access checks and conflicts, then the real page
// and planning form signed in as the censor.

#include "demo_app_fixture.h"
#include "features/examens/presentation/pages/examens_page.h"
#include "features/examens/presentation/providers/examens_providers.h"
#include "features/examens/presentation/widgets/convocations_sheet.h"
#include "features/examens/presentation/widgets/examen_card.h"
#include "features/examens/presentation/widgets/examen_form_dialog.h"
#include "framework/async/fire_and_forget.h"
#include "framework/ui/confirm_dialog.h"
#include "framework/ui/date_picker_dialog.h"

#include <QComboBox>
#include <QRegularExpression>

using namespace korvane;
using namespace korvane::test;

namespace {

// Checks the exams feature at two levels. One fixture sends HTTP requests to the demonstration
// service and reads the status codes and bodies, and the other drives the page's own widgets. Both
// start from four seeded exams, so the counts of 4 and 5 below depend on that seed. The service
// tests sign in first, because the same request is answered or refused according to the account,
// then vary one valid plan from creation(). The page test is a single chain in which each step
// needs the previous one: plan, convoke, open the list, then try to publish.
class DemoExamensService : public DemoFixture {
protected:
    // Gives a plan the service accepts as it stands, so a test passes only what it wants
    // different. The period follows the shared clock: an academic year beginning with 2025 gives
    // per_lp_2025_t2. The id is fixed, so two calls describe the same exam unless the caller
    // replaces it.
    Json creation(Json autres = Json::object()) {
        Json body = {{"id", "exam_demo_test_0001"},
                     {"libelle", "Compo Physique T2"},
                     {"type", "composition"},
                     {"classesIds", Json::array({"cls_lp_tlc"})},
                     {"matiereId", "mat_lp_pc"},
                     {"periodeId", "per_lp_" + anneeCourante().left(4).toStdString() + "_t2"},
                     {"dateExamen", "2026-03-05"},
                     {"heureDebut", "08:00"},
                     {"heureFin", "10:00"},
                     {"sallesIds", Json::array({"salle_lp_amphi"})},
                     {"anneeAcademique", anneeCourante().toStdString()},
                     {"etablissementId", "etab_lespalmiers"}};
        // Keys are replaced whole, not merged: passing sallesIds with one room drops the default
        // amphitheatre.
        for (auto it = autres.begin(); it != autres.end(); ++it)
            body[it.key()] = it.value();
        return body;
    }
};

} // namespace

TEST_F(DemoExamensService, StaffReadTheWritersWriteAndTheParentIsRefused) {
    signIn("parent@korvane.test");
    for (const char* chemin : {"/examens", "/bulletins/matieres", "/bulletins/periodes", "/edt/salles"})
        EXPECT_EQ(refusal(client().get(chemin)).first, 403) << chemin;

    signIn("enseignant@korvane.test");
    const auto examens = run(client().get("/examens")).data;
    // Fatal on purpose, since the entries at index 1 and 2 are read below.
    ASSERT_EQ(examens.size(), 4u);
    std::vector<std::string> statuts;
    for (const Json& e : examens)
        statuts.push_back(e["statut"].get<std::string>());
    // Comparing the whole vector pins the order of the list as well as the statuses, and the two
    // index checks that follow rely on that order.
    EXPECT_EQ(statuts, (std::vector<std::string>{"publie", "planifie", "planifie", "annule"}));
    EXPECT_GT(examens[1]["nbConvocations"].get<int>(), 0);
    EXPECT_EQ(examens[2]["nbConvocations"].get<int>(), 0);
    // The same session has just read the list, so these 403 answers concern writing and not the
    // sign-in.
    EXPECT_EQ(refusal(client().post("/examens", creation())).first, 403);
    EXPECT_EQ(refusal(client().post("/examens/exam_demo_ang_t2/convocations")).first, 403);

    // Look-ups shared by every establishment come with the school's own.
    bool salleCommune = false, matiereCommune = false;
    // A null establishment marks a shared entry, and one such entry in the list is enough.
    for (const Json& s : run(client().get("/edt/salles")).data)
        salleCommune = salleCommune || s["etablissementId"].is_null();
    for (const Json& m : run(client().get("/bulletins/matieres")).data)
        matiereCommune = matiereCommune || m["etablissementId"].is_null();
    EXPECT_TRUE(salleCommune);
    EXPECT_TRUE(matiereCommune);
}

TEST_F(DemoExamensService, BadPlansUnknownExamsAndConflictsAreRefused) {
    signIn("censeur@korvane.test");
    struct Cas {
        const char* nom;
        Json changement;
        const char* cle;
    };
    // Each row spoils one field of the valid plan, so the 422 can only come from that field. In
    // the last row the default start of 08:00 stays while the end becomes 07:00, and the error is
    // expected under heureFin.
    const Cas cas[] = {
        {"classe inconnue", {{"classesIds", Json::array({"cls_inconnue"})}}, "classesIds"},
        {"salle inconnue", {{"sallesIds", Json::array({"salle_inconnue"})}}, "sallesIds"},
        {"salle sans établissement", {{"sallesIds", Json::array({"salle_reseau_polyvalente"})}}, "sallesIds"},
        {"fin avant début", {{"heureFin", "07:00"}}, "heureFin"},
    };
    for (const auto& c : cas) {
        const auto [statut, corps] = refusal(client().post("/examens", creation(c.changement)));
        EXPECT_EQ(statut, 422) << c.nom;
        // The error must be filed under the offending field's key; the body is printed when it is
        // not.
        EXPECT_TRUE(corps["details"].contains(c.cle)) << c.nom << corps.dump();
    }
    EXPECT_EQ(refusal(client().get("/examens/exam_inconnu/convocations")).first, 404);
    EXPECT_EQ(refusal(client().post("/examens/exam_inconnu/publier-notes")).first, 404);

    // These three requests name exams that exist, so the answer is 409, a conflict with their
    // state, and not the 404 of the unknown id above.
    const auto [deuxFois, message] = refusal(client().post("/examens/exam_demo_maths_t1/publier-notes"));
    EXPECT_EQ(deuxFois, 409);
    EXPECT_EQ(message["message"], "Notes déjà publiées.");
    EXPECT_EQ(refusal(client().post("/examens/exam_demo_svt_t2/publier-notes")).first, 409);
    EXPECT_EQ(refusal(client().patch("/examens/exam_demo_maths_t1/statut", {{"statut", "annule"}})).first, 409);

    // A creation sent twice makes one exam.
    EXPECT_EQ(run(client().post("/examens", creation())).statusCode, 201);
    EXPECT_EQ(run(client().post("/examens", creation())).statusCode, 201);
    // Four seeded exams plus one: the repeated id added nothing, and neither did the refused plans
    // above.
    EXPECT_EQ(run(client().get("/examens")).data.size(), 5u);
}

TEST_F(DemoExamensService, AConvocationRunSeatsTheClassInOrderUpToTheRoomsCapacity) {
    signIn("censeur@korvane.test");
    Json petite = creation({{"id", "exam_demo_test_0002"}, {"sallesIds", Json::array({"salle_lp_1"})}});
    ASSERT_EQ(run(client().post("/examens", petite)).statusCode, 201);
    const auto run1 = run(client().post("/examens/exam_demo_test_0002/convocations")).data;
    const int eleves = run1["generees"].get<int>();
    // With no pupils the checks below would pass without testing anything.
    ASSERT_GT(eleves, 0);
    EXPECT_EQ(run1["total"], eleves);
    // The room holds 40: a class of 45 leaves 5 without a place, a class of 30 leaves 0.
    EXPECT_EQ(run1["sansPlace"], std::max(0, eleves - 40));
    const auto liste = run(client().get("/examens/exam_demo_test_0002/convocations")).data;
    // Pupils without a place are listed too, so the size is compared with the whole class and only
    // the first 40 rows are checked for a seat.
    ASSERT_EQ(int(liste.size()), eleves);
    for (int i = 0; i < std::min(eleves, 40); ++i) {
        EXPECT_EQ(liste[size_t(i)]["numeroPlace"], i + 1);
        EXPECT_EQ(liste[size_t(i)]["salle"], "Salle 1");
    }
    // A second run creates nothing. Its sansPlace counts that run alone, so it is 0 even if the
    // first run left pupils unseated, while total still covers the class.
    const auto run2 = run(client().post("/examens/exam_demo_test_0002/convocations")).data;
    EXPECT_EQ(run2, (Json{{"generees", 0}, {"sansPlace", 0}, {"total", eleves}}));
}

namespace {

class DemoExamensPage : public DemoRoutedFixture {
protected:
    // Waits for a shown child of type D, passing over hidden ones. On timeout it records a failure
    // and returns null.
    template <typename D> D* visible(QWidget* dans) {
        D* d = nullptr;
        EXPECT_TRUE(spinUntil(
            [&] {
                for (auto* candidat : dans->findChildren<D*>())
                    if (candidat->isVisible())
                        d = candidat;
                return d != nullptr;
            },
            15000));
        return d;
    }
    // The entries may arrive after the dialog opens, and findText gives -1 until the label is
    // there.
    static void choisir(SelecteurExamen* s, const QString& libelle) {
        ASSERT_TRUE(spinUntil([&] { return s->liste()->findText(libelle) >= 0; }, 15000)) << libelle.toStdString();
        s->liste()->setCurrentIndex(s->liste()->findText(libelle));
    }
    ExamenCard* carte(ExamensPage* page, const QString& libelle) {
        for (auto* c : page->cartes())
            if (c->examen().libelle == libelle)
                return c;
        return nullptr;
    }
};

} // namespace

TEST_F(DemoExamensPage, TheCensorPlansConvokesAndSeesTheListThenPublishingTwiceIsRefused) {
    ouvrir("censeur@korvane.test", QStringLiteral("/examens"));
    auto* page = this->page<ExamensPage>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(spinUntil([&] { return page->cartes().size() == 4; }, 15000));

    QTest::mouseClick(page->boutonPlanifier(), Qt::LeftButton);
    auto* d = visible<ExamenFormDialog>(page);
    // The form is filled in only once its establishment is set.
    ASSERT_TRUE(spinUntil([&] { return d->etablissementId() == QStringLiteral("etab_lespalmiers"); }, 15000));
    d->champLibelle()->edit()->setText("Compo Maths T2");
    choisir(d->selecteur("classe"), "6e A");
    choisir(d->selecteur("matiere"), "Mathématiques");
    choisir(d->selecteur("periode"), "2ᵉ Trimestre");
    choisir(d->selecteur("salle"), "Salle 1 (40 places)");
    QTest::mouseClick(d->boutonDate(), Qt::LeftButton);
    // Accepts the date the picker opens on; the test does not depend on which one it is.
    QTest::mouseClick(visible<ui::DatePickerDialog>(d)->okButton(), Qt::LeftButton);
    QTest::mouseClick(d->boutonCreer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return snackBar() == "Examen créé : Compo Maths T2"; }, 15000)) << snackBar().toStdString();

    ExamenCard* nouvelle = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (nouvelle = carte(page, "Compo Maths T2")) != nullptr; }, 15000));
    QTest::mouseClick(nouvelle->boutonConvoquer(), Qt::LeftButton);
    // The \1 makes the total repeat the first number. "42 élève(s) convoqué(s) (total 42) — 2 sans
    // place : ajoutez une salle." captures 42 and 2; without the tail the third capture is empty
    // and counts as 0.
    const QRegularExpression compte(
        QStringLiteral("^(\\d+) élève\\(s\\) convoqué\\(s\\) \\(total \\1\\)( — (\\d+) sans place : ajoutez une salle)?\\.$"));
    ASSERT_TRUE(spinUntil([&] { return compte.match(snackBar()).hasMatch(); }, 15000)) << snackBar().toStdString();
    const auto trouve = compte.match(snackBar());
    const int convoques = trouve.captured(1).toInt();
    EXPECT_EQ(trouve.captured(3).isEmpty() ? 0 : trouve.captured(3).toInt(), std::max(0, convoques - 40));

    // The card is looked up again on each turn, because the page may have rebuilt its cards and
    // the earlier pointer cannot be relied on.
    ASSERT_TRUE(spinUntil([&] {
        nouvelle = carte(page, "Compo Maths T2");
        return nouvelle && nouvelle->ligneConvocations();
    }, 15000));
    QTest::mouseClick(nouvelle->ligneConvocations(), Qt::LeftButton);
    auto* feuille = visible<ConvocationsSheet>(page);
    ASSERT_TRUE(spinUntil([&] { return feuille->lignes().size() == convoques; }, 15000));
    EXPECT_EQ(feuille->lignes()[0][0], "1");
    EXPECT_EQ(feuille->lignes()[0][3], "Salle 1");
    EXPECT_TRUE(feuille->lignes()[0][2].startsWith("6e A · "));
    feuille->reject();

    // The published exam has no button: the refusal comes through the notifier as from any caller.
    async::fireAndForget(scope->read(examActionProvider.notifier()).publierNotes("exam_demo_maths_t1"), "test");
    ASSERT_TRUE(spinUntil([&] { return snackBar() == "Notes déjà publiées."; }, 15000)) << snackBar().toStdString();
    EXPECT_EQ(ui::currentSnackBar(view.get())->kind(), ui::SnackBarKind::Error);
}
