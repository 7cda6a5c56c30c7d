// The program against the demonstration service behind a relay that passes, answers 503, never
// answers or answers late: once the service has left a request unanswered, no request waits for it
// (the pages whose records are in the store show them at once, a page online only says the service
// does not answer, a save is kept for later, a restart goes on from what is stored) until a probe
// or a user's retry finds it answering again; a family of records left unanswered is asked again
// once the service answers; a slow service is waited for a few seconds where the store holds the
// page. The time-outs stay a minute long: whatever a test sees within seconds was not waited for.

#include "demo_app_fixture.h"

#include "core/routing/app_routes.h"
#include "core/widgets/eleve_card.h"
#include "demo-service/demo_bulletins.h"
#include "demo-service/demo_school.h"
#include "features/bulletins/presentation/pages/saisie_notes_page.h"
#include "features/dashboard/presentation/pages/dashboard_page.h"
#include "features/eleves/presentation/pages/eleve_detail_page.h"
#include "features/eleves/presentation/pages/eleve_form_page.h"
#include "features/eleves/presentation/pages/eleves_list_page.h"
#include "features/frais/hub/presentation/pages/frais_hub_page.h"
#include "features/frais/journal/presentation/pages/journal_caisse_page.h"
#include "features/frais/journal/presentation/widgets/paiement_tile.h"
#include "features/frais/presentation/providers/frais_providers.h"
#include "features/frais/statistiques/presentation/pages/statistiques_paiements_page.h"
#include "features/splash/presentation/pages/splash_page.h"
#include "framework/async/settle.h"
#include "framework/ui/spinner.h"
#include "framework/ui/stale_line.h"
#include "service-relay/service_relay.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace korvane;
using namespace korvane::test;
using relay::RelayMode;

namespace {

// Between a class's name and its year in the class picker.
const QString kSeparateur = QStringLiteral(" · ");

const QString kJamaisOuvert =
    QStringLiteral("Ces données n'ont pas encore été ouvertes en ligne avec ce compte.");

const QString kSilencieux = QStringLiteral("Le service ne répond pas.");

class DemoReach : public DemoAppFixture {
protected:
    DemoReach() {
        if (relais.listen() == 0)
            throw std::runtime_error("relay: cannot listen");
        config.baseUrl = ApiBaseUrl::check(relais.baseUrl());
        // No probe unless a test asks for one: what a test sees is its own pages' doing.
        config.probeInterval = std::chrono::minutes(10);
    }
    // The program ends before the relay: its requests held there are let through first.
    ~DemoReach() override {
        relais.setMode(RelayMode::Pass);
        run_.reset();
        drainEvents();
    }

    static QString anneeCourante() { return DateUtils::anneeAcademiqueCourante(); }
    template <typename P> P* affichee() const { return qobject_cast<P*>(app()->routerView()->currentPage()); }
    bool serviceSilencieux() const { return run_->scope().read(apiClientProvider)->reach()->unanswered(); }

    // The dashboard opened again: its figures are asked of the service.
    void tableauDeBord() {
        app()->router()->go(AppRoutes::dashboard);
        ASSERT_TRUE(spinUntil([&] { return affichee<DashboardPage>() != nullptr; }));
    }
    // The grade entry of 6e A, mathematics, second term, chosen as a user does: the page once its
    // lines are shown, or null when they are not within 15 s.
    SaisieNotesPage* grille() {
        app()->router()->go(AppRoutes::bulletinsSaisieNotes);
        SaisieNotesPage* page = nullptr;
        if (!spinUntil([&] { return (page = affichee<SaisieNotesPage>()) != nullptr; }) ||
            !chooseOnceListed(page->choixClasse(), QStringLiteral("6e A") + kSeparateur + anneeCourante()) ||
            !spinUntil([&] { return page->choixMatiere(); }, 15000) ||
            !chooseOnceListed(page->choixMatiere(), QStringLiteral("Mathématiques (coef. ")) ||
            !chooseOnceListed(page->choixPeriode(), QStringLiteral("2ᵉ Trimestre")) ||
            !spinUntil([&] { return !page->chargement() && !page->lignes().empty(); }, 15000))
            return nullptr;
        return page;
    }
    // The dashboard's error block when it shows.
    BlocErreur* erreurTableau() const {
        auto* page = affichee<DashboardPage>();
        auto* bloc = page ? page->findChild<BlocErreur*>(QStringLiteral("blocErreur")) : nullptr;
        return bloc && bloc->isVisible() ? bloc : nullptr;
    }
    // Time-outs of a few seconds, for the tests whose service stops answering: its first request
    // left unanswered waits that long.
    void attentesCourtes() {
        config.connectTimeout = config.sendTimeout = config.receiveTimeout = std::chrono::seconds(3);
    }
    // The service stops answering: a request of the program waits its time-out.
    void sansReponse() {
        relais.setMode(RelayMode::BlackHole);
        const auto api = run_->scope().read(apiClientProvider);
        // A request only starts the spell when no answer came after it left: one of the pages'
        // requests may still have been answered meanwhile.
        for (int essai = 0; essai < 3 && !api->reach()->outOfReach(); ++essai)
            static_cast<void>(run(async::settle(api->client().get(QStringLiteral("/annees-academiques")))));
        ASSERT_TRUE(api->reach()->outOfReach());
    }
    // The statistics, a page online only, opened.
    StatistiquesPaiementsPage* statistiques() {
        app()->router()->go(AppRoutes::fraisStatistiques);
        StatistiquesPaiementsPage* page = nullptr;
        EXPECT_TRUE(spinUntil([&] { return (page = affichee<StatistiquesPaiementsPage>()) != nullptr; }));
        return page;
    }
    // The statistics say the service does not answer; their "Réessayer" finds it answering: the
    // figures come.
    void reessayerStatistiques() {
        StatistiquesPaiementsPage* page = statistiques();
        ASSERT_TRUE(page);
        ASSERT_TRUE(spinUntil([&] { return page->etatContenu() == "erreur"; }, 10000))
            << page->etatContenu().toStdString();
        EXPECT_EQ(page->texteErreur(), kSilencieux);
        auto* reessayer = page->findChild<QPushButton*>(QStringLiteral("boutonReessayer"));
        ASSERT_TRUE(reessayer && reessayer->isVisible());
        QTest::mouseClick(reessayer, Qt::LeftButton);
        EXPECT_TRUE(spinUntil([&] { return page->etatContenu() == "donnees"; }, 10000))
            << page->etatContenu().toStdString();
        EXPECT_FALSE(serviceSilencieux());
    }
    static QStringList lignes(const SaisieNotesPage* page) {
        QStringList out;
        for (const auto& l : page->lignes())
            out << l.eleve.id + QLatin1Char(' ') + l.champ->text();
        return out;
    }

    relay::ServiceRelay relais{QUrl(service.baseUrl())};
};

} // namespace

// The head of establishment's grid: once the service has left a request unanswered, each of three
// openings shows the students and grades of the store without waiting, its requests left
// unanswered behind; once the service answers again, an opening waits for its grades, and shows
// one given there meanwhile.
TEST_F(DemoReach, TheGradeGridOpensFromTheStoreUntilTheServiceAnswersAgain) {
    demarrer(QStringLiteral("directeur@korvane.test"));
    SaisieNotesPage* page = grille();
    ASSERT_TRUE(page);
    const QStringList stockees = lignes(page);
    const QString eleve = page->lignes().front().eleve.id;
    const QString affectation = page->choixMatiere()->currentData().toString();
    const QString periode = page->choixPeriode()->currentData().toString();

    // The service answers 503: the grid opens from the store.
    relais.setMode(RelayMode::Unavailable);
    ASSERT_NO_FATAL_FAILURE(tableauDeBord());
    page = grille();
    ASSERT_TRUE(page);
    EXPECT_EQ(lignes(page), stockees);
    ASSERT_TRUE(serviceSilencieux());

    relais.setMode(RelayMode::BlackHole);
    for (int fois = 1; fois <= 3; ++fois) {
        SCOPED_TRACE(fois);
        ASSERT_NO_FATAL_FAILURE(tableauDeBord());
        page = grille();
        ASSERT_TRUE(page);
        EXPECT_EQ(lignes(page), stockees);
    }
    // Their requests went out, and got no answer.
    EXPECT_GT(relais.held(), 0);

    // A grade given on the service meanwhile, which the store does not hold.
    service.school().putRecord(demo::collectionNotes,
                               {{"id", "note_reach_1"},
                                {"eleveId", eleve.toStdString()},
                                {"matiereClasseId", affectation.toStdString()},
                                {"periodeId", periode.toStdString()},
                                {"valeur", 16.5},
                                {"dateAttribution", "2027-01-20T08:00:00.000Z"},
                                {"encodeePar", "usr_enseignant"},
                                {"observation", nullptr},
                                {"absent", false}},
                               QDateTime::currentDateTimeUtc());
    relais.setMode(RelayMode::Pass);
    ASSERT_NO_FATAL_FAILURE(tableauDeBord());
    ASSERT_TRUE(spinUntil([&] { return !serviceSilencieux(); }, 15000));
    page = grille();
    ASSERT_TRUE(page);
    EXPECT_EQ(lignes(page).front(), eleve + QStringLiteral(" 16,50"));
}

// The cashier opens the journal while the service is stopped: the fees were never opened with
// this account. The service back, the journal shows them within a read or two: a read that still
// finds them unanswered asks the service whether it answers, and the read after its answer asks
// the fees again.
TEST_F(DemoReach, TheJournalAsksTheFeesAgainOnceTheServiceAnswers) {
    demarrer(QStringLiteral("caissier@korvane.test"));
    relais.setMode(RelayMode::Unavailable);
    // The journal read again: its sentence, or the number of payments it lists.
    const auto journal = [&] {
        app()->router()->go(AppRoutes::fraisJournal);
        JournalCaissePage* page = nullptr;
        EXPECT_TRUE(spinUntil([&] { return (page = affichee<JournalCaissePage>()) != nullptr; }));
        QTest::mouseClick(page->boutonActualiser(), Qt::LeftButton);
        EXPECT_TRUE(spinUntil(
            [&] {
                const auto liste = run_->scope().read(paiementsListeProvider);
                return liste.hasValue() && !liste.isLoading();
            },
            15000));
        drainEvents();
        return page->texteCorps().isEmpty() ? QString::number(page->modele()->rowCount())
                                            : page->texteCorps();
    };
    EXPECT_EQ(journal(), kJamaisOuvert);
    EXPECT_EQ(journal(), kJamaisOuvert);

    // A question whether the service answers may still be on its way in the 503: the read after
    // its answer asks again.
    relais.setMode(RelayMode::Pass);
    QString lu = journal();
    for (int lecture = 1; lecture < 3 && lu == kJamaisOuvert; ++lecture) {
        spinUntil([&] { return !serviceSilencieux(); }, 3000);
        lu = journal();
    }
    EXPECT_NE(lu, kJamaisOuvert);
    EXPECT_FALSE(serviceSilencieux());
}

// The statistics, a page online only: once a request was left unanswered, its next opening says at
// once that the service does not answer, with nothing sent, and its retry brings the figures once
// the service answers.
TEST_F(DemoReach, TheStatisticsSayAtOnceThatTheServiceDoesNotAnswer) {
    attentesCourtes();
    demarrer(QStringLiteral("directeur@korvane.test"));
    StatistiquesPaiementsPage* page = statistiques();
    ASSERT_TRUE(page);
    ASSERT_TRUE(spinUntil([&] { return page->etatContenu() == "donnees"; }, 15000));
    ASSERT_NO_FATAL_FAILURE(tableauDeBord());

    ASSERT_NO_FATAL_FAILURE(sansReponse());
    const int recues = relais.received();
    page = statistiques();
    ASSERT_TRUE(page);
    ASSERT_TRUE(spinUntil([&] { return page->etatContenu() == "erreur"; }, 10000)) << page->etatContenu().toStdString();
    EXPECT_EQ(page->texteErreur(), kSilencieux);
    EXPECT_EQ(relais.received(), recues);

    relais.setMode(RelayMode::Pass);
    ASSERT_NO_FATAL_FAILURE(tableauDeBord());
    ASSERT_NO_FATAL_FAILURE(reessayerStatistiques());
}

// A change saved while the service leaves requests unanswered is kept on this computer and told
// as sent later at once, without waiting for the service.
TEST_F(DemoReach, ASaveWhileTheServiceDoesNotAnswerIsKeptAtOnce) {
    attentesCourtes();
    demarrer(QStringLiteral("directeur@korvane.test"));
    const QString id = QStringLiteral("eleve_lp_0014");
    // Opened online once: the store holds the student.
    app()->router()->go(AppRoutes::inscriptionsDetail(id));
    EleveDetailPage* fiche = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (fiche = affichee<EleveDetailPage>()) && fiche->etatCorps() == "fiche"; }, 15000));

    ASSERT_NO_FATAL_FAILURE(sansReponse());
    app()->router()->go(AppRoutes::inscriptionsModifier(id));
    EleveFormPage* formulaire = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] { return (formulaire = affichee<EleveFormPage>()) && formulaire->etatCorps() == "formulaire"; }, 10000))
        << (formulaire ? formulaire->etatCorps().toStdString() : "");
    formulaire->champ(QStringLiteral("lieuNaissance"))->edit()->setText(QStringLiteral("Agadez"));
    const int recues = relais.received();
    QTest::mouseClick(formulaire->boutonSoumettre(), Qt::LeftButton);
    const auto snack = [&] {
        const ui::SnackBar* s = ui::currentSnackBar(app());
        return s ? s->text() : QString();
    };
    ASSERT_TRUE(spinUntil([&] { return snack().startsWith(QStringLiteral("Modifications")); }, 10000))
        << snack().toStdString();
    EXPECT_EQ(snack(), QStringLiteral("Modifications enregistrées sur ce poste. Le serveur ne les a pas reçues : "
                                      "elles seront envoyées à la prochaine synchronisation."));
    EXPECT_EQ(relais.received(), recues);
}

// The cashier starts the program again with the session saved, the service answering nothing:
// once the session's check waited its time-out, the session goes on from what is stored, the
// dashboard says the service does not answer and the fees never opened online give their sentence,
// nothing more sent; the dashboard's "Réessayer" finds the service back.
TEST_F(DemoReach, ARestartWhileTheServiceDoesNotAnswerGoesOnFromWhatIsStored) {
    attentesCourtes();
    demarrer(QStringLiteral("caissier@korvane.test"));
    run_.reset();

    relais.setMode(RelayMode::BlackHole);
    lancer();
    ASSERT_TRUE(spinUntil([&] { return app()->router()->location() == AppRoutes::dashboard; }, 15000))
        << app()->router()->location().toStdString();
    ASSERT_TRUE(run_->scope().read(apiClientProvider)->reach()->outOfReach());
    const int recues = relais.received();
    ASSERT_TRUE(spinUntil([&] { return erreurTableau() != nullptr; }, 10000));
    EXPECT_TRUE(erreurTableau()->message().contains(kSilencieux)) << erreurTableau()->message().toStdString();

    app()->router()->go(AppRoutes::frais);
    FraisHubPage* hub = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (hub = affichee<FraisHubPage>()) && hub->refus()->isVisible(); }, 10000));
    EXPECT_EQ(hub->refus()->texte(), kJamaisOuvert);
    EXPECT_EQ(relais.received(), recues);

    relais.setMode(RelayMode::Pass);
    ASSERT_NO_FATAL_FAILURE(tableauDeBord());
    ASSERT_TRUE(spinUntil([&] { return erreurTableau() != nullptr; }, 10000));
    QTest::mouseClick(erreurTableau()->reessayer(), Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return !serviceSilencieux() && !erreurTableau(); }, 10000));
}

// Every answer comes 25 s late, well before the minute's time-out: the grid and a student's page,
// whose records the store holds, show them after the few seconds a list waits, each opening, and
// their requests go on.
TEST_F(DemoReach, ASlowServiceIsWaitedForAFewSecondsWhereTheStoreHoldsThePage) {
    demarrer(QStringLiteral("directeur@korvane.test"));
    SaisieNotesPage* page = grille();
    ASSERT_TRUE(page);
    const QStringList stockees = lignes(page);
    const QString eleve = page->lignes().front().eleve.id;
    app()->router()->go(AppRoutes::inscriptionsDetail(eleve));
    EleveDetailPage* fiche = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (fiche = affichee<EleveDetailPage>()) && fiche->etatCorps() == "fiche"; }, 15000));

    relais.setMode(RelayMode::Delay, std::chrono::seconds(25));
    for (int fois = 1; fois <= 2; ++fois) {
        SCOPED_TRACE(fois);
        ASSERT_NO_FATAL_FAILURE(tableauDeBord());
        page = grille();
        ASSERT_TRUE(page);
        EXPECT_EQ(lignes(page), stockees);
        app()->router()->go(AppRoutes::inscriptionsDetail(eleve));
        ASSERT_TRUE(spinUntil([&] { return (fiche = affichee<EleveDetailPage>()) && fiche->etatCorps() == "fiche"; }, 15000))
            << (fiche ? fiche->etatCorps().toStdString() : "");
    }
    EXPECT_FALSE(serviceSilencieux());
}

// The head of establishment starts the program again with the session saved, every answer coming
// 25 s late: the splash says after a few seconds that the service is slow; the dashboard comes after
// the lists' few seconds, from the account stored here; then the students' list, whose records the
// store holds under the grant kept from the earlier sign-in, shows them at once, saying it shows
// what this computer stored, until the service's answer replaces them.
TEST_F(DemoReach, AfterARestartASlowServiceLeavesTheStoredPagesShownAndSaidSo) {
    demarrer(QStringLiteral("directeur@korvane.test"));
    app()->router()->go(AppRoutes::inscriptions);
    ElevesListPage* liste = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] { return (liste = affichee<ElevesListPage>()) && liste->etatCorps() == "liste"; }, 15000));
    const int eleves = liste->modele()->rowCount();
    const SaisieNotesPage* avant = grille();
    ASSERT_TRUE(avant);
    const QStringList stockees = lignes(avant);
    run_.reset();

    relais.setMode(RelayMode::Delay, std::chrono::seconds(25));
    lancer();
    const auto lent = [&] {
        auto* splash = affichee<SplashPage>();
        auto* ligne = splash ? splash->findChild<QLabel*>(QStringLiteral("splashLent")) : nullptr;
        return ligne && ligne->isVisible() ? ligne->text() : QString();
    };
    ASSERT_TRUE(spinUntil([&] { return !lent().isEmpty(); }, 10000));
    EXPECT_EQ(lent(), QStringLiteral("Le service met du temps à répondre…"));
    // KORVANE_CAPTURE: a folder where the window is saved at each step (a walk under Xvfb).
    const QString capture = qEnvironmentVariable("KORVANE_CAPTURE");
    const auto saisir = [&](const char* nom) {
        if (!capture.isEmpty()) {
            drainEvents();
            app()->grab().save(capture + QLatin1Char('/') + QString::fromLatin1(nom));
        }
    };
    saisir("splash_lent.png");
    ASSERT_TRUE(spinUntil([&] { return app()->router()->location() == AppRoutes::dashboard; }, 15000));

    // Each opening waits less than the service's 25 s (within the lists' few seconds).
    const auto ligneLocale = [&](QWidget* p) {
        auto* l = p ? p->findChild<ui::StaleLine*>(QStringLiteral("ligneDonneesLocales")) : nullptr;
        return l && l->isVisible();
    };
    app()->router()->go(AppRoutes::inscriptions);
    ASSERT_TRUE(spinUntil(
        [&] { return (liste = affichee<ElevesListPage>()) && liste->etatCorps() == "liste"; }, 15000))
        << (liste ? liste->etatCorps().toStdString() : "");
    EXPECT_EQ(liste->modele()->rowCount(), eleves);
    EXPECT_TRUE(ligneLocale(liste));
    saisir("eleves_ligne_locale.png");
    // The service's answer replaces the stored list, and the line goes. The session's check and the
    // dashboard's requests hold the client's six connections to the service: the list's request
    // leaves once their answers came.
    EXPECT_TRUE(spinUntil([&] { return !ligneLocale(affichee<ElevesListPage>()); }, 70000));
    saisir("eleves_reponse_du_service.png");

    // The grade grid too, a period without grades yet included: the service answered it before
    // the restart.
    SaisieNotesPage* page = grille();
    ASSERT_TRUE(page);
    EXPECT_EQ(lignes(page), stockees);
    EXPECT_TRUE(ligneLocale(page));
    saisir("grille_ligne_locale.png");
    // Its students' and grades' answers each come 25 s after their request.
    EXPECT_TRUE(spinUntil([&] { return !ligneLocale(affichee<SaisieNotesPage>()); }, 90000));
}

