// A school office's shared computer against the demonstration service, accounts signing in one
// after the other on one store: a page whose records the account may not read says why, where a
// granted account sees the records or a genuine empty state.

#include "demo_app_fixture.h"

#include "core/routing/app_routes.h"
#include "core/utils/currency_formatter.h"
#include "core/widgets/bloc_erreur.h"
#include "core/widgets/page_parts.h"
#include "features/bulletins/presentation/pages/bulletins_hub_page.h"
#include "features/bulletins/presentation/pages/releve_modules_page.h"
#include "features/bulletins/presentation/providers/bulletins_providers.h"
#include "features/classes/presentation/pages/classes_list_page.h"
#include "features/dashboard/presentation/pages/dashboard_page.h"
#include "features/dashboard/presentation/widgets/avatar_button.h"
#include "features/eleves/presentation/pages/eleves_list_page.h"
#include "features/frais/grilles/presentation/pages/grilles_liste_page.h"
#include "features/frais/hub/presentation/pages/frais_hub_page.h"
#include "features/frais/hub/presentation/widgets/frais_hub_widgets.h"
#include "features/frais/presentation/providers/frais_providers.h"
#include "features/frais/statistiques/presentation/pages/statistiques_paiements_page.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace korvane;
using namespace korvane::test;

namespace {

const QString kParent = QStringLiteral("Accès réservé au personnel de l'établissement.");
const QString kJamais = QStringLiteral("Ces données n'ont pas encore été ouvertes en ligne avec ce compte.");
const QString kComptabilite = QStringLiteral("Accès réservé à la comptabilité de l'établissement.");

class DemoRefusedPages : public DemoAppFixture {
protected:
    template <typename P> P* shown() const { return qobject_cast<P*>(app()->routerView()->currentPage()); }
    void changeAccount(const QString& email) {
        app()->router()->go(AppRoutes::dashboard);
        ASSERT_TRUE(spinUntil([&] { return shown<DashboardPage>() != nullptr; }));
        shown<DashboardPage>()->avatar()->actionDeconnexion()->trigger();
        ASSERT_NO_FATAL_FAILURE(seConnecter(email));
    }
    // The grades hub once its periods are read.
    BulletinsHubPage* gradesHub() {
        app()->router()->go(AppRoutes::bulletins);
        BulletinsHubPage* hub = nullptr;
        EXPECT_TRUE(spinUntil([&] { return (hub = shown<BulletinsHubPage>()) != nullptr; }));
        if (hub) {
            EXPECT_TRUE(spinUntil([&] { return hub->etatPeriodes() != "chargement"; }, 15000));
        }
        return hub;
    }
    // The fees hub's tile named `titre`, clicked; the page it opens.
    template <typename P> P* viaLeHub(const QString& titre) {
        app()->router()->go(AppRoutes::frais);
        FraisHubPage* hub = nullptr;
        EXPECT_TRUE(spinUntil([&] { return (hub = shown<FraisHubPage>()) != nullptr; }));
        if (!hub)
            return nullptr;
        for (frais_hub::ActionTile* tuile : hub->tuiles())
            if (tuile->titre() == titre)
                QTest::mouseClick(tuile, Qt::LeftButton);
        P* page = nullptr;
        EXPECT_TRUE(spinUntil([&] { return (page = shown<P>()) != nullptr; }));
        return page;
    }
    // The page the router opened at `location`.
    template <typename P> P* at(const QString& location) {
        app()->router()->go(location);
        P* page = nullptr;
        EXPECT_TRUE(spinUntil([&] { return (page = shown<P>()) != nullptr; }));
        return page;
    }
    // The module transcripts once their class list is answered.
    ReleveModulesPage* moduleTranscripts() {
        app()->router()->go(AppRoutes::bulletinsRelevesModules);
        ReleveModulesPage* page = nullptr;
        EXPECT_TRUE(spinUntil([&] { return (page = shown<ReleveModulesPage>()) != nullptr; }));
        if (page) {
            EXPECT_TRUE(spinUntil(
                [&] { return page->choixClasse()->count() > 0 || page->etatCorps() == "refus"; }, 15000));
        }
        return page;
    }
};

} // namespace

TEST_F(DemoRefusedPages, TheParentAndAnAccountNeverOpenedOnlineSeeWhyWhereTheCenseurSeesThePeriods) {
    demarrer(QStringLiteral("censeur@korvane.test"));
    BulletinsHubPage* hub = gradesHub();
    ASSERT_TRUE(hub);
    ASSERT_EQ(hub->etatPeriodes(), "periodes") << hub->texteErreur().toStdString();
    EXPECT_FALSE(hub->puces().isEmpty());
    ReleveModulesPage* releves = moduleTranscripts();
    ASSERT_TRUE(releves);
    EXPECT_TRUE(releves->choixClasseVisible());
    EXPECT_EQ(releves->etatCorps(), "vide");

    ASSERT_NO_FATAL_FAILURE(changeAccount(QStringLiteral("parent@korvane.test")));
    hub = gradesHub();
    ASSERT_TRUE(hub);
    EXPECT_EQ(hub->etatPeriodes(), "refus");
    EXPECT_EQ(hub->refus()->texte(), kParent);
    EXPECT_FALSE(hub->boutonCreer()->isVisible());

    app()->router()->go(AppRoutes::frais);
    FraisHubPage* frais = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (frais = shown<FraisHubPage>()) != nullptr; }));
    ASSERT_TRUE(spinUntil([&] { return frais->refus()->isVisible(); }, 15000));
    EXPECT_EQ(frais->refus()->texte(), kParent);
    // No figure of the day stands beside it: nothing could be counted.
    EXPECT_FALSE(frais->stats()->isVisible());

    // The sentence in place of the class picker and of the invitation to choose a class.
    releves = moduleTranscripts();
    ASSERT_TRUE(releves);
    EXPECT_EQ(releves->etatCorps(), "refus");
    EXPECT_EQ(releves->refus()->texte(), kParent);
    EXPECT_FALSE(releves->choixClasseVisible());
    EXPECT_FALSE(releves->findChild<QLabel*>("texteErreurClasses")->isVisible());
    EXPECT_FALSE(releves->onglets()->isVisible());

    // The teacher, who never opened the grades online on this computer, with the network gone.
    ASSERT_NO_FATAL_FAILURE(changeAccount(QStringLiteral("enseignant@korvane.test")));
    reseau->up = false;
    drainEvents();
    run_->scope().invalidate(periodesListeProvider);
    hub = gradesHub();
    ASSERT_TRUE(hub);
    EXPECT_EQ(hub->etatPeriodes(), "refus");
    EXPECT_EQ(hub->refus()->texte(), kJamais);
    EXPECT_FALSE(hub->boutonCreer()->isVisible());
    reseau->up = true;
}

// The parent's students (from the dashboard and from the fees hub's "Dossier élève"), classes, fee
// schedules and payment statistics: the lock and the service's sentence, nothing to retry and
// nothing to create.
TEST_F(DemoRefusedPages, TheParentsListsAndStatisticsShowTheLockAndTheServicesSentence) {
    demarrer(QStringLiteral("parent@korvane.test"));

    for (const bool viaHub : {false, true}) {
        SCOPED_TRACE(viaHub ? "Dossier élève" : "Élèves");
        auto* eleves = viaHub ? viaLeHub<ElevesListPage>(QStringLiteral("Dossier élève"))
                              : at<ElevesListPage>(AppRoutes::inscriptions);
        ASSERT_TRUE(eleves);
        EXPECT_TRUE(spinUntil(
            [&] { return blockShowsRefusal(eleves->blocErreur(), QStringLiteral("lock"), kParent); }, 15000))
            << eleves->etatCorps().toStdString() << " " << eleves->blocErreur()->message().toStdString();
        EXPECT_FALSE(eleves->boutonInscrire()->isVisible());
    }

    auto* classes = at<ClassesListPage>(AppRoutes::classes);
    ASSERT_TRUE(classes);
    EXPECT_TRUE(spinUntil(
        [&] { return blockShowsRefusal(classes->blocErreur(), QStringLiteral("lock"), kParent); }, 15000));
    EXPECT_FALSE(classes->boutonNouvelleClasse()->isVisible());

    auto* grilles = viaLeHub<GrillesListePage>(QStringLiteral("Grilles tarifaires"));
    ASSERT_TRUE(grilles);
    EXPECT_TRUE(spinUntil([&] { return grilles->etatCorps() == "refus"; }, 15000))
        << grilles->etatCorps().toStdString() << " " << grilles->texteErreur().toStdString();
    EXPECT_TRUE(refusalShown(grilles->refus(), QStringLiteral("lock"), kParent));
    EXPECT_FALSE(grilles->boutonNouvelle()->isVisible());

    auto* statistiques = viaLeHub<StatistiquesPaiementsPage>(QStringLiteral("Statistiques"));
    ASSERT_TRUE(statistiques);
    EXPECT_TRUE(spinUntil([&] { return statistiques->etatContenu() == "refus"; }, 15000))
        << statistiques->etatContenu().toStdString() << " " << statistiques->texteErreur().toStdString();
    EXPECT_TRUE(refusalShown(statistiques->refus(), QStringLiteral("lock"), kComptabilite));
}
