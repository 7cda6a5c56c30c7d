// The program against the demonstration service behind a relay that passes, answers 503 or never
// answers: once the service has left a request unanswered, the pages whose records are in the
// store show them at once, their requests going on in the background, until it answers again; a
// family of records left unanswered is asked again once the service answers.

#include "demo_app_fixture.h"

#include "core/routing/app_routes.h"
#include "demo-service/demo_bulletins.h"
#include "demo-service/demo_school.h"
#include "features/bulletins/presentation/pages/saisie_notes_page.h"
#include "features/dashboard/presentation/pages/dashboard_page.h"
#include "features/frais/journal/presentation/pages/journal_caisse_page.h"
#include "features/frais/journal/presentation/widgets/paiement_tile.h"
#include "features/frais/presentation/providers/frais_providers.h"
#include "service-relay/service_relay.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

using namespace korvane;
using namespace korvane::test;
using relay::RelayMode;

namespace {

// Between a class's name and its year in the class picker.
const QString kSeparateur = QStringLiteral(" · ");

const QString kJamaisOuvert =
    QStringLiteral("Ces données n'ont pas encore été ouvertes en ligne avec ce compte.");

class DemoReach : public DemoAppFixture {
protected:
    DemoReach() {
        if (relais.listen() == 0)
            throw std::runtime_error("relay: cannot listen");
        config.baseUrl = ApiBaseUrl::check(relais.baseUrl());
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
