// An enrolment's grades and the jury's overrides through the real grade page against the
// demonstration service, signed in as the director.

#include "demo_fixture.h"

#include "core/auth/session_providers.h"
#include "core/core_providers.h"
#include "core/theme/app_theme.h"
#include "demo-service/demo_school.h"
#include "features/lmd/data/lmd_suivi_service.h"
#include "features/lmd/presentation/pages/inscription_notes_page.h"
#include "features/lmd/presentation/pages/programme_lmd_page.h"
#include "framework/async/settle.h"
#include "framework/pdf/memory_print_sink.h"
#include "framework/state/provider_scope.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/snack_bar.h"
#include "support/capture_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace korvane;
using namespace korvane::test;

namespace {

// Holds the students' tab and the grade page over one provider scope, so a save made in the page
// can reach the tab.
class DemoLmdNotes : public DemoFixture {
protected:
    DemoLmdNotes() {
        signIn("directeur@korvane.test");
        // The deleter does nothing because the fixture remains the client's owner.
        shared = std::shared_ptr<ApiClient>(api.get(), [](ApiClient*) {});
        scope = std::make_unique<state::ProviderScope>(std::vector<state::Override>{
            apiClientProvider.overrideWithValue(shared),
            sessionUserIdProvider.overrideWithValue(std::optional<QString>(QStringLiteral("directeur")))});
        suivi = scope->read(lmdSuiviProvider);
    }
    ~DemoLmdNotes() override {
        // The page and the tab were built on the scope, so they must go before it. The remaining
        // events are then handled while the base fixture still exists.
        page.reset();
        onglet.reset();
        scope.reset();
        drainEvents();
    }

    // An unknown id fails the test and gives back an empty enrolment, because an ASSERT cannot be
    // used in a function that returns a value.
    InscriptionSuivi inscription(const QString& programmeId, const char* id) {
        for (const InscriptionSuivi& i : run(suivi->inscriptions(programmeId)))
            if (i.id == id)
                return i;
        ADD_FAILURE() << "no enrolment " << id;
        return {};
    }
    // Replaces the page opened before, so a pointer from an earlier call is no longer valid. It
    // returns once the loading has ended, when the fields can be read.
    InscriptionNotesPage* ouvrir(const ProgrammeDetail& p, const InscriptionSuivi& i) {
        page = std::make_unique<InscriptionNotesPage>(*scope, p, i);
        page->resize(1000, 900);
        page->show();
        EXPECT_TRUE(spinUntil([&] { return !page->enChargement(); }, 30000));
        return page.get();
    }
    // Empty when no message is displayed, so the waits below simply go on until the expected text
    // comes.
    QString message() const {
        ui::SnackBar* bar = ui::currentSnackBar(page.get());
        return bar ? bar->text() : QString();
    }
    // Reads the grade that the transcript retains, whichever session it comes from. Both positions
    // count from zero, and one out of range throws.
    std::optional<double> noteReleve(const QString& inscriptionId, const char* semestreId, int ue, int ec) {
        const ReleveNotes r = run(suivi->releve(inscriptionId, semestreId));
        return r.ues.at(std::size_t(ue)).ecs.at(std::size_t(ec)).note;
    }
    static QString moyenneCarte(QWidget* carte) {
        auto* l = carte->findChild<QLabel*>("moyenne");
        return l ? l->text() : QString();
    }

    std::shared_ptr<ApiClient> shared;
    std::unique_ptr<state::ProviderScope> scope;
    std::shared_ptr<LmdSuiviService> suivi;
    std::unique_ptr<OngletEtudiants> onglet;
    std::unique_ptr<InscriptionNotesPage> page;
};

} // namespace

TEST_F(DemoLmdNotes, SavedGradesComeBackAndMoveTheCardsAverage) {
    const ProgrammeDetail licence = run(suivi->programme("prog_linfo"));
    const auto liste = run(suivi->inscriptions("prog_linfo"));
    // The tab's cards are read at the same position as the enrolments in the service's list, so
    // the index is needed and not only the enrolment.
    std::size_t rang = 0;
    while (rang < liste.size() && liste[rang].id != QLatin1String("ins_demo1"))
        ++rang;
    ASSERT_LT(rang, liste.size());
    onglet = std::make_unique<OngletEtudiants>(*scope, licence);
    onglet->show();
    ASSERT_TRUE(spinUntil([&] { return onglet->etatCorps() == "liste"; }, 30000));
    const QString avant = moyenneCarte(onglet->cartes().at(rang));
    EXPECT_FALSE(avant.isEmpty());

    InscriptionNotesPage* p = ouvrir(licence, liste[rang]);
    EXPECT_FALSE(p->champ("prog_linfo_s1_ec11")->text().isEmpty());
    // All six grades of the semester are set to one value, typed with a decimal comma, so that the
    // average moves away from the one noted before.
    for (const char* ec : {"prog_linfo_s1_ec11", "prog_linfo_s1_ec12", "prog_linfo_s1_ec21",
                           "prog_linfo_s1_ec22", "prog_linfo_s1_ec31", "prog_linfo_s1_ec32"})
        p->champ(ec)->setText("19,5");
    p->boutonEnregistrer(1)->click();
    ASSERT_TRUE(spinUntil([&] { return message() == "Notes du semestre 1 enregistrées."; }, 30000));
    // The test does not reload the tab: the save itself must make it refresh its card.
    ASSERT_TRUE(spinUntil([&] { return moyenneCarte(onglet->cartes().at(rang)) != avant; }, 30000));

    // A new page reads the grades again, so the values come from what was saved and not from the
    // fields just filled in.
    p = ouvrir(licence, liste[rang]);
    EXPECT_EQ(p->champ("prog_linfo_s1_ec11")->text(), "19,5");
    EXPECT_EQ(p->champ("prog_linfo_s1_ec32")->text(), "19,5");

    // At the make-up session a lower grade changes nothing, a better one counts.
    run(suivi->enregistrerNotes("ins_demo1", "session_2", {{"prog_linfo_s1_ec11", 8.0}}, {}));
    EXPECT_EQ(noteReleve("ins_demo1", "prog_linfo_s1", 0, 0), 19.5);
    run(suivi->enregistrerNotes("ins_demo1", "session_2", {{"prog_linfo_s1_ec11", 20.0}}, {}));
    EXPECT_EQ(noteReleve("ins_demo1", "prog_linfo_s1", 0, 0), 20.0);
    const auto notes = run(suivi->notes("ins_demo1"));
    // One entry for each session. The second make-up save took the place of the 8; had it been
    // added beside it, there would be three.
    EXPECT_EQ(std::count_if(notes.begin(), notes.end(),
                            [](const NoteSaisie& n) { return n.ecId == "prog_linfo_s1_ec11"; }),
              2);
}

TEST_F(DemoLmdNotes, RefusalsAndTheTemplateLock) {
    // Waits for a task expected to fail and gives the message that the user would read.
    const auto erreur = [&](QCoro::Task<> tache) {
        return LmdSuiviService::messageApi(run(async::settle(std::move(tache))).error);
    };
    EXPECT_EQ(erreur(suivi->enregistrerNotes("ins_demo1", "session_1", {{"prog_linfo_s3_ec11", 10.0}}, {})),
              "L'EC « prog_linfo_s3_ec11 » n'appartient pas au niveau de l'inscription.");
    EXPECT_EQ(erreur(suivi->corrigerMoyenneSemestre("ins_demo7", "prog_msp_s1", 25.0, std::nullopt, {})),
              "La moyenne du jury va de 0 à 20.");

    // S4 of an L2 enrolment has no grade yet: its template changes until one is saved.
    const Json ues = service()
                         .school()
                         .findRecord(QStringLiteral("lmd_semestres"), QStringLiteral("prog_linfo_s4"))
                         ->data["ues"];
    // The template is saved back unchanged, since only its acceptance matters; a refusal would
    // throw and fail the test. The same content is refused two lines below, so the grade saved in
    // between is the only cause.
    run(suivi->definirMaquette("prog_linfo_s4", ues));
    run(suivi->enregistrerNotes("ins_demo4", "session_1", {{"prog_linfo_s4_ec11", 12.0}}, {}));
    EXPECT_EQ(erreur(suivi->definirMaquette("prog_linfo_s4", ues)),
              "La maquette ne se modifie plus une fois des notes saisies.");
}

TEST_F(DemoLmdNotes, AJuryOverrideReachesTheNextTranscript) {
    auto memoire = std::make_shared<pdf::MemoryPrintSink>();
    pdf::ScopedPrintSink sink{memoire};
    const QString capture = qEnvironmentVariable("KORVANE_CAPTURE");
    // The theme is applied only when pictures are wanted; the checks do not need it.
    if (!capture.isEmpty())
        AppTheme::light().applyTo(*qApp);
    const ProgrammeDetail master = run(suivi->programme("prog_msp"));
    InscriptionNotesPage* p = ouvrir(master, inscription("prog_msp", "ins_demo7"));
    p->boutonJury(1)->click();
    // The dialog may open some time after the click, so both its existence and its visibility are
    // awaited before the pointer is used.
    ASSERT_TRUE(spinUntil([&] { return p->dialogueJury() && p->dialogueJury()->isVisible(); }, 30000));
    JuryDialog* d = p->dialogueJury();
    ASSERT_EQ(d->champsUe().size(), 2u);
    if (!capture.isEmpty()) {
        page->resize(1280, 720);
        // Lets the new size be laid out before the window is drawn into the picture.
        drainEvents();
        page->grab().save(capture + "/inscription_notes_page.png");
        imageAvecDialogues(*page).save(capture + "/inscription_notes_jury.png");
    }
    d->champMoyenne()->setText("10,5");
    // Only the second unit gets a jury average. The first field is left as it is, which is why the
    // message counts a single unit.
    d->champsUe()[1].second->setText("11");
    d->champObservation()->setText("ADMISE");
    d->boutonEnregistrer()->click();
    ASSERT_TRUE(spinUntil(
        [&] {
            return message() ==
                   "Semestre 1 : moyenne du jury 10,50, 1 moyenne(s) d'UE du jury, observation « ADMISE ».";
        },
        30000));
    // Read back from the service, so this shows what was stored and not what the dialog still
    // holds.
    const ReleveNotes r = run(suivi->releve("ins_demo7", "prog_msp_s1"));
    EXPECT_TRUE(r.moyenneCorrigee);
    EXPECT_EQ(r.moyenne, 10.5);
    EXPECT_EQ(r.observation, "ADMISE");
    EXPECT_TRUE(r.ues.at(1).moyenneJury);
    EXPECT_EQ(r.ues.at(1).moyenne, 11.0);

    p->boutonReleve(1)->click();
    // Waits for the printed job and also for the page's printing mark to go, so the page is not
    // destroyed in the middle of its work.
    ASSERT_TRUE(spinUntil([&] { return memoire->printed.size() == 1u && !p->marqueImpression(); }, 30000));
    EXPECT_EQ(memoire->printed[0].document.pageCount(), 1);
    EXPECT_TRUE(memoire->printed[0].jobName.endsWith("_S1"));
}
