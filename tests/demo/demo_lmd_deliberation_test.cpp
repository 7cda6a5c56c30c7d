// Deliberation minutes worked out by the demonstration service, printed through the dialog,
// signed in as the director.

#include "demo_fixture.h"

#include "core/auth/session_providers.h"
#include "core/core_providers.h"
#include "demo-service/demo_school.h"
#include "features/lmd/data/deliberation_data.h"
#include "features/lmd/presentation/pages/proces_verbal_dialog.h"
#include "framework/async/settle.h"
#include "framework/pdf/memory_print_sink.h"
#include "framework/state/provider_scope.h"
#include "framework/ui/busy_button.h"

#include <QComboBox>
#include <QFile>
#include <QPointer>

#include <algorithm>
#include <cmath>

using namespace korvane;
using namespace korvane::test;

namespace {

// Gives the dialog and the data functions a provider scope tied to the demonstration service, and
// keeps printed documents in memory.
class DemoDeliberation : public DemoFixture {
protected:
    DemoDeliberation() {
        // The fixture keeps ownership of the client: the deleter does nothing, so dropping the
        // scope does not free it.
        shared = std::shared_ptr<ApiClient>(api.get(), [](ApiClient*) {});
        // These two overrides stand for what the running program would supply, its client and the
        // signed-in user, so no application has to be started.
        scope = std::make_unique<state::ProviderScope>(std::vector<state::Override>{
            apiClientProvider.overrideWithValue(shared),
            sessionUserIdProvider.overrideWithValue(std::optional<QString>(QStringLiteral("directeur")))});
        signIn("directeur@korvane.test");
    }
    ~DemoDeliberation() override {
        // The scope goes first, then the events still waiting are handled while the base fixture,
        // and so the client, is alive.
        scope.reset();
        drainEvents();
    }

    // Counted in the service's own records and not through the client, so the expected number
    // follows the demonstration data. A record without a level or a year is read as an empty text
    // and not counted.
    int inscritsL1() {
        int n = 0;
        for (const auto& i : service().school().records(QStringLiteral("lmd_inscriptions")))
            n += i.data.value("niveauId", "") == "prog_linfo_l1" &&
                 QString::fromStdString(i.data.value("anneeAcademique", "")) == anneeCourante();
        return n;
    }

    std::shared_ptr<ApiClient> shared;
    std::unique_ptr<state::ProviderScope> scope;
    std::shared_ptr<pdf::MemoryPrintSink> memoire = std::make_shared<pdf::MemoryPrintSink>();
    // Declared after `memoire`, from which it is built. Members are destroyed in reverse order, so
    // the redirection ends before the fixture lets go of its sink.
    pdf::ScopedPrintSink sink{memoire};
};

} // namespace

TEST_F(DemoDeliberation, TheDialogPrintsL1MinutesForTheFirstSemesterAndForTheYear) {
    const auto suivi = scope->read(lmdSuiviProvider);
    const ProgrammeDetail licence = run(suivi->programme("prog_linfo"));
    QWidget fenetre;
    fenetre.show();
    for (const QString& deliberation : {QStringLiteral("Semestre 1"), QStringLiteral("Résultats annuels")}) {
        // The dialog deletes itself when it closes, and the `QPointer` then becomes null. Waiting
        // for null therefore proves that printing ended by closing the dialog, with no risk of
        // touching a freed object.
        QPointer<ProcesVerbalDialog> d = new ProcesVerbalDialog(*scope, licence, &fenetre);
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->show();
        d->niveaux()->setCurrentIndex(0);
        d->deliberations()->setCurrentIndex(d->deliberations()->findText(deliberation));
        EXPECT_EQ(d->annees()->currentText(), anneeCourante());
        d->imprimer();
        ASSERT_TRUE(spinUntil([&] { return d.isNull(); }, 30000)) << deliberation.toStdString();
    }
    // Both jobs must have arrived before the entries are read by index.
    ASSERT_TRUE(spinUntil([&] { return memoire->printed.size() == 2; }, 30000));
    EXPECT_EQ(memoire->printed[0].jobName, "PV_L-INFO_L1_S1_" + anneeCourante());
    EXPECT_EQ(memoire->printed[1].jobName, "PV_L-INFO_L1_annuel_" + anneeCourante());
    // Only when this variable names a folder are the documents also written to disk, to be looked
    // at; the checks do not depend on it.
    if (const QString dossier = qEnvironmentVariable("KORVANE_CAPTURE"); !dossier.isEmpty())
        for (const auto& tache : memoire->printed) {
            QFile sortie(dossier + QLatin1Char('/') + tache.jobName + ".pdf");
            if (sortie.open(QIODevice::WriteOnly))
                sortie.write(tache.pdf);
        }

    // The same minutes are loaded again without the dialog, to compare the figures with the
    // enrolments and the names with the printed text.
    const ProcesVerbal s1 = run(chargerProcesVerbal(suivi, "prog_linfo", "prog_linfo_l1", anneeCourante(),
                                                    QStringLiteral("prog_linfo_s1")));
    ASSERT_EQ(int(s1.lignes.size()), inscritsL1());
    EXPECT_EQ(s1.semestre, 1);
    EXPECT_EQ(s1.ues.size(), 3u);
    EXPECT_EQ(s1.inscrits, inscritsL1());
    // The three outcomes must share out the enrolled students, with nobody left over or counted
    // twice.
    EXPECT_EQ(s1.reussis + s1.echecs + s1.incomplets, s1.inscrits);
    const QString texte = memoire->printed[0].document.pages.at(0).text();
    for (const LignePv& l : s1.lignes) {
        EXPECT_TRUE(texte.contains(l.nomComplet)) << l.nomComplet.toStdString();
        // In the first semester each student must have a rank; the annual minutes below have an
        // incomplete file.
        ASSERT_TRUE(l.rang);
        EXPECT_GE(*l.rang, 1);
    }

    // Without a semester the function gives the minutes of the whole year, here semesters 1 and 2.
    const ProcesVerbal annuel =
        run(chargerProcesVerbal(suivi, "prog_linfo", "prog_linfo_l1", anneeCourante(), std::nullopt));
    EXPECT_FALSE(annuel.estSemestriel());
    EXPECT_EQ(annuel.semestres, (std::vector<qint64>{1, 2}));
    EXPECT_EQ(int(annuel.lignes.size()), inscritsL1());
    // The third L1 student misses a grade in S2: an incomplete file without a rank.
    EXPECT_EQ(annuel.incomplets, 1);
}

// The "Étudiants" tab and the annual minutes give one figure of credits: the service answers the
// minutes' own sum, and the client reads it as the integer the tab prints, cut toward zero (37.5
// gives "37 crédits" beside "37,5/60").
TEST_F(DemoDeliberation, TheEnrolmentsCreditsAreTheAnnualMinutesValidatedCredits) {
    const auto suivi = scope->read(lmdSuiviProvider);
    struct Niveau {
        const char* programme;
        const char* niveau;
    };
    // Counts the students whose credits are not a whole number. Without at least one, the
    // comparison of cut values would pass without testing the cut.
    int demiCredits = 0;
    for (const Niveau& n : {Niveau{"prog_linfo", "prog_linfo_l1"}, Niveau{"prog_msp", "prog_msp_m1"}}) {
        SCOPED_TRACE(n.niveau);
        const ProcesVerbal annuel = run(chargerProcesVerbal(suivi, n.programme, n.niveau, anneeCourante(), std::nullopt));
        const std::vector<InscriptionSuivi> inscriptions = run(suivi->inscriptions(n.programme));
        ASSERT_FALSE(annuel.lignes.empty());
        for (const LignePv& l : annuel.lignes) {
            SCOPED_TRACE(l.nomComplet.toStdString());
            // Level and year are matched besides the student's number, since one student can have
            // several enrolments in a programme.
            const auto lue = std::find_if(inscriptions.begin(), inscriptions.end(), [&](const InscriptionSuivi& i) {
                return i.matricule == l.matricule && i.niveauId == n.niveau && i.anneeAcademique == anneeCourante();
            });
            ASSERT_NE(lue, inscriptions.end());
            const auto gardee = service().school().findRecord(QStringLiteral("lmd_inscriptions"), lue->id);
            ASSERT_NE(gardee, nullptr);
            // The service's record keeps the exact sum. With 37.5 validated credits it must hold
            // 37.5, while the enrolment read by the client holds 37.
            EXPECT_EQ(gardee->data.at("ectsObtenus").get<double>(), l.creditsValides);
            EXPECT_EQ(lue->ectsObtenus, qint64(std::trunc(l.creditsValides)));
            // 37.5 differs from its whole part 37 and adds 1; 30 equals its own and adds 0.
            demiCredits += l.creditsValides != std::trunc(l.creditsValides) ? 1 : 0;
        }
    }
    EXPECT_GT(demiCredits, 0) << "M1's units of 22,5 and 7,5 credits give a half credit";
}

TEST_F(DemoDeliberation, AnUnknownLevelOrASemesterOfAnotherLevelIsRefused) {
    const auto suivi = scope->read(lmdSuiviProvider);
    // `settle` hands the error back as a value, so its message can be compared. The level exists,
    // but in another programme.
    auto inconnu = run(async::settle(
        chargerProcesVerbal(suivi, "prog_linfo", "prog_msp_m1", anneeCourante(), std::nullopt)));
    EXPECT_EQ(LmdSuiviService::messageApi(inconnu.error), "Niveau introuvable.");
    // A semester of the same programme this time, but outside L1, which has only semesters 1 and
    // 2.
    auto autre = run(async::settle(chargerProcesVerbal(suivi, "prog_linfo", "prog_linfo_l1", anneeCourante(),
                                                       QStringLiteral("prog_linfo_s3"))));
    EXPECT_EQ(LmdSuiviService::messageApi(autre.error), "Ce semestre n'appartient pas au niveau choisi.");
}
