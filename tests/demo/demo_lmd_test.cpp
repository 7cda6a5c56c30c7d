// The higher-education programmes through the real client against the demonstration service,
// signed in as the director: the programme list with its counts, a creation and its refusals,
// the structure of the doctorat completed, an enrolment made through the dialog, and the track
// the student list reads; who may write.

#include "demo_fixture.h"

#include "core/auth/session_providers.h"
#include "core/core_providers.h"
#include "demo-service/demo_school.h"
#include "features/lmd/data/lmd_suivi_service.h"
#include "features/lmd/presentation/pages/programme_lmd_page.h"
#include "features/lmd/presentation/providers/lmd_providers.h"
#include "features/lmd/presentation/providers/parcours_lmd_provider.h"
#include "framework/async/settle.h"
#include "framework/state/provider_scope.h"
#include "framework/ui/busy_button.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTest>

#include <set>

using namespace korvane;
using namespace korvane::test;

namespace {

// The application's providers run here against the demonstration client. The constructor replaces
// the client and the user id in a provider scope, the test reads repositories and notifiers from
// it, and the students tab is built on the same scope.
class DemoLmd : public DemoFixture {
protected:
    DemoLmd() {
        // The base fixture owns the client; the empty deleter keeps this shared pointer from
        // destroying it a second time.
        shared = std::shared_ptr<ApiClient>(api.get(), [](ApiClient*) {});
        scope = std::make_unique<state::ProviderScope>(std::vector<state::Override>{
            apiClientProvider.overrideWithValue(shared),
            sessionUserIdProvider.overrideWithValue(std::optional<QString>(QStringLiteral("directeur")))});
    }
    ~DemoLmd() override {
        // The tab holds on to the scope, so it goes first. Events still pending are then run while
        // the base fixture's client is alive.
        onglet.reset();
        scope.reset();
        drainEvents();
    }
    // The result points into the caller's vector, so it is valid only as long as that vector lives
    // unchanged. Null means that no programme has this code.
    const ProgrammeLmd* programme(const std::vector<ProgrammeLmd>& liste, const char* code) {
        for (const ProgrammeLmd& p : liste)
            if (p.code == code)
                return &p;
        return nullptr;
    }

    std::shared_ptr<ApiClient> shared;
    std::unique_ptr<state::ProviderScope> scope;
    std::unique_ptr<OngletEtudiants> onglet;
};

} // namespace

TEST_F(DemoLmd, TheDirectorListsCreatesCompletesAndEnrols) {
    signIn("directeur@korvane.test");
    const auto repository = scope->read(lmdRepositoryProvider);
    const auto liste = run(repository->listerProgrammes());
    ASSERT_TRUE(liste.isSuccess()) << liste.failure()->message().toStdString();
    // The exact count holds because the list is read before the creation below adds a programme.
    ASSERT_EQ(liste.value().size(), 3u);
    const ProgrammeLmd* info = programme(liste.value(), "L-INFO");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->nbNiveaux, 3);
    EXPECT_EQ(info->nbUes, 12);
    EXPECT_EQ(info->totalEcts, 120);
    // The same seven enrolments come back as the seven cards of the students tab further down.
    EXPECT_EQ(info->nbInscrits, 7);
    EXPECT_EQ(programme(liste.value(), "M-SP")->totalEcts, 60);
    EXPECT_EQ(programme(liste.value(), "D-SCI")->nbNiveaux, 0);

    // A creation, then the same code again and an unknown cycle.
    CreateProgrammePayload payload{.code = "l-geo", .libelle = "Licence Géographie", .cycle = "licence",
                                   .dureeAnnees = 3, .etablissementId = demo::DemoSchool::etablissementId};
    // A null failure means success. The code is sent as "l-geo" and comes back as L-GEO in the
    // message, so it is put in upper case on the way.
    ASSERT_EQ(run(scope->read(lmdActionProvider.notifier()).creerProgramme(payload)), nullptr);
    const LmdActionState apres = scope->read(lmdActionProvider);
    ASSERT_TRUE(apres.is<LmdSuccess>());
    EXPECT_EQ(apres.as<LmdSuccess>()->message, "Programme L-GEO créé.");
    // The payload is unchanged, so its code in lower case has to be recognised as the L-GEO
    // already stored.
    const FailurePtr deja = run(scope->read(lmdActionProvider.notifier()).creerProgramme(payload));
    ASSERT_NE(deja, nullptr);
    EXPECT_EQ(deja->message(), "Un programme avec le code L-GEO existe déjà.");
    // A fresh code makes sure the refusal comes from the cycle and not from a duplicate.
    payload.code = "x-1";
    payload.cycle = "bts";
    const auto cycle = run(repository->creerProgramme(payload));
    ASSERT_TRUE(cycle.isFailure());
    EXPECT_TRUE(cycle.failure()->is<ValidationFailure>());
    EXPECT_EQ(cycle.failure()->message(), "Cycle inconnu : licence, master ou doctorat.");

    // The doctorat gets its three levels and six semesters; a second run sends nothing.
    const auto suivi = scope->read(lmdSuiviProvider);
    // The inner call reads the programme as it stands, and creerStructure completes it from that
    // detail.
    run(suivi->creerStructure(run(suivi->programme("prog_dsci"))));
    const ProgrammeDetail doctorat = run(suivi->programme("prog_dsci"));
    ASSERT_EQ(doctorat.niveaux.size(), 3u);
    EXPECT_EQ(doctorat.niveaux[2].libelle(), "D3");
    // The second semester of the third level: two levels of two semesters come before it, so its
    // number is 4 + 2 = 6.
    EXPECT_EQ(doctorat.niveaux[2].semestres.at(1).numero, 6);
    run(suivi->creerStructure(doctorat));
    // The whole detail is compared, so a level or semester added twice would show.
    EXPECT_EQ(run(suivi->programme("prog_dsci")), doctorat);

    // A student without class, not yet enrolled, enrolled in L2 through the dialog.
    std::set<QString> inscrits;
    // No filter on the year: a student enrolled in any year is ruled out below.
    for (const auto& i : service().school().records(QStringLiteral("lmd_inscriptions")))
        inscrits.insert(QString::fromStdString(i.data["etudiantId"]));
    Json choisi;
    // A missing classeId and a null one both count as having no class. The loop does not stop at
    // the first match, so the last suitable student is kept.
    for (const auto& e : service().school().records(QStringLiteral("eleves")))
        if (e.data.value("etablissementId", "") == "etab_lespalmiers" && (!e.data.contains("classeId") || e.data["classeId"].is_null()) && !inscrits.count(e.id()))
            choisi = e.data;
    // choisi stays null when no student fits, and the test stops here before reading its fields.
    ASSERT_TRUE(choisi.is_object());
    const QString matricule = QString::fromStdString(choisi["matricule"]);

    onglet = std::make_unique<OngletEtudiants>(*scope, run(suivi->programme("prog_linfo")));
    onglet->resize(900, 700);
    onglet->show();
    ASSERT_TRUE(spinUntil([&] { return onglet->etatCorps() == "liste"; }, 30000));
    EXPECT_EQ(onglet->cartes().size(), 7u);
    // The dialog is watched through a QPointer, because its destruction is the sign that the
    // enrolment went through.
    QPointer<InscriptionDialog> d = onglet->ouvrirInscription();
    // Real key presses drive the search as a user would. The single result has to be there before
    // choisir(0) can pick it.
    QTest::keyClicks(d->champRecherche(), matricule);
    ASSERT_TRUE(spinUntil([&] { return d->resultats()->count() == 1; }, 30000));
    d->choisir(0);
    // Levels are counted from zero, so index 1 is L2.
    d->niveaux()->setCurrentIndex(1);
    QTest::mouseClick(d->boutonInscrire(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return d.isNull(); }, 30000));
    // Seven cards become eight without the test asking the tab to reload.
    ASSERT_TRUE(spinUntil([&] { return onglet->cartes().size() == 8u; }, 30000));

    // The subscription is held in a variable so that the provider stays listened to while it
    // loads.
    auto ecoute = scope->listen(parcoursLmdProvider, [](const auto&) {});
    ASSERT_TRUE(spinUntil([&] { return scope->read(parcoursLmdProvider).isData(); }, 30000));
    const auto carte = scope->read(parcoursLmdProvider).value();
    // The track is looked up by student id and joins level, programme code and year.
    EXPECT_EQ(carte.value(QString::fromStdString(choisi["id"])), "L2 · L-INFO · " + anneeCourante());
}

TEST_F(DemoLmd, OnlyTheDirectionWrites) {
    signIn("comptable@korvane.test");
    // The service is built directly on the shared client, so the scope's fixed director id plays
    // no part in this test.
    const auto suivi = std::make_shared<LmdSuiviService>(shared);
    EXPECT_EQ(run(suivi->inscriptions("prog_msp")).size(), 2u);
    // Reading the programme is allowed to the accountant; the refusal concerns the creation, and
    // settle keeps it as a value.
    auto refus = run(async::settle(suivi->creerStructure(run(suivi->programme("prog_dsci")))));
    EXPECT_EQ(LmdSuiviService::messageApi(refus.error), "Seule la direction modifie les programmes LMD.");

    // The same service object is used again: signing in anew changes the account behind its
    // client. For a parent, even reading is refused.
    signIn("parent@korvane.test");
    auto parent = run(async::settle(suivi->inscriptions("prog_msp")));
    EXPECT_EQ(LmdSuiviService::messageApi(parent.error), "Accès réservé au personnel de l'établissement.");
}
