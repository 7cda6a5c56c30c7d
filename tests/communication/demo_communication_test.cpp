// Communication against the demonstration service: the bell and the own announcements page as a
// parent, a publication with SMS as the head of establishment, the history refused to a teacher.

#include "demo-service/demo_school.h"
#include "demo/demo_app_fixture.h"
#include "core/widgets/kpi_card.h"
#include "features/communication/presentation/pages/mes_annonces_page.h"
#include "features/communication/presentation/providers/communication_providers.h"
#include "features/communication/presentation/widgets/cloche_annonces.h"
#include "features/dashboard/presentation/pages/dashboard_page.h"

#include <QLabel>
#include <QListView>
#include <QRegularExpression>
#include <QToolButton>

using namespace korvane;
using namespace korvane::test;

namespace {

// The helpers start from the page shown or the provider's present state on each call and keep
// nothing between calls, since navigation replaces the page and each action replaces the last
// result.
class DemoCommunication : public DemoRoutedFixture {
protected:
    // Null when the page shown holds no bell, so a caller that waits across a navigation has to
    // test the pointer first.
    ClocheAnnonces* cloche() const { return view->currentPage()->findChild<ClocheAnnonces*>(); }
    // The dashboard's "Alertes non lues" tile, while the dashboard is the page shown.
    QString alertes() const {
        // On another page the cast gives null and the text is empty, so a wait on this value goes
        // on until the dashboard is back. The tile is found by its position, the fourth, and a
        // change in the tiles' order breaks this.
        auto* tableau = qobject_cast<DashboardPage*>(view->currentPage());
        return tableau ? tableau->tuiles()[3]->valeur() : QString();
    }
    QString message() {
        // The state is held in a local because the pointers taken below point into it. Failures
        // get the prefix "erreur : ", so a test can't mistake one for a success with the same
        // text.
        const CommActionState etat = scope->read(commActionProvider);
        if (const auto* s = etat.as<CommSuccess>())
            return s->message;
        if (const auto* e = etat.as<CommError>())
            return "erreur : " + e->failure->message();
        return QStringLiteral("(rien)");
    }
};

} // namespace

TEST_F(DemoCommunication, AParentOpensAnUnreadAnnouncementFromTheBell) {
    ouvrir("parent@korvane.test", "/dashboard");
    ASSERT_NE(cloche(), nullptr);
    // The count comes asynchronously. Waiting for more than zero also makes sure that avant - 1,
    // used further down, is a possible count.
    ASSERT_TRUE(spinUntil([&] { return cloche()->nombre() > 0; }));
    const qint64 avant = cloche()->nombre();
    EXPECT_EQ(cloche()->badge()->text(), QString::number(avant));
    ASSERT_TRUE(spinUntil([&] { return alertes() == QString::number(avant); })) << alertes().toStdString();

    cloche()->bouton()->click();
    // The click only starts the navigation: the page may not exist yet, hence the null test before
    // its state is read.
    ASSERT_TRUE(spinUntil([&] { return page<MesAnnoncesPage>() && page<MesAnnoncesPage>()->etatCorps() == "liste"; }));
    auto* annonces = page<MesAnnoncesPage>();
    const auto* modele = annonces->modele();
    // frais stays at -1 if the title is not in the list, and the assertion after the loop stops
    // the test before that row is used.
    int nonLues = 0, frais = -1;
    for (int row = 0; row < modele->rowCount(); ++row) {
        nonLues += modele->annonce(row).estNonLue() ? 1 : 0;
        if (modele->annonce(row).titre == "Échéance des frais de scolarité")
            frais = row;
    }
    // The bell's figure and the list are separate reads; both must count the same announcements as
    // unread.
    EXPECT_EQ(nonLues, avant);
    ASSERT_GE(frais, 0);
    EXPECT_TRUE(modele->annonce(frais).estNonLue());
    // Drafts are nobody's yet.
    for (int row = 0; row < modele->rowCount(); ++row)
        EXPECT_TRUE(modele->annonce(row).estPubliee());

    annonces->ouvrir(frais);
    EXPECT_NE(annonces->findChild<_Detail*>(), nullptr);
    // The provider may be between two values while it reloads, so hasValue() is tested before
    // value() is read.
    ASSERT_TRUE(spinUntil([&] { return scope->read(annoncesNonLuesProvider).hasValue() &&
                                       scope->read(annoncesNonLuesProvider).value() == avant - 1; }));
    // The same row number is used after the reload, which relies on the list keeping its order
    // when an announcement becomes read.
    ASSERT_TRUE(spinUntil([&] {
        return annonces->etatCorps() == "liste" && !annonces->modele()->annonce(frais).estNonLue();
    }));
    // The dialog was found under the page, so it is closed before the route that shows the page is
    // popped.
    annonces->findChild<_Detail*>()->close();
    router->pop();
    ASSERT_TRUE(spinUntil([&] { return cloche() && cloche()->nombre() == avant - 1; }));
    // The dashboard's figure follows the bell.
    ASSERT_TRUE(spinUntil([&] { return alertes() == QString::number(avant - 1); })) << alertes().toStdString();
}

TEST_F(DemoCommunication, TheHeadPublishesWithSmsAndATeacherMayNotReadTheHistory) {
    ouvrir("directeur@korvane.test", "/dashboard");
    auto& notifier = scope->read(commActionProvider.notifier());
    // run() returns once the action is over, so message() then reads its final state.
    run(notifier.creerAnnonce({"Sortie pédagogique", "Sortie au musée vendredi.", "evenement", {"app", "sms"}, {},
                               demo::DemoSchool::etablissementId}));
    ASSERT_EQ(message(), "Annonce créée (brouillon).");
    const auto annonces = run(scope->read(communicationRepositoryProvider)->listerAnnonces());
    ASSERT_TRUE(annonces.isSuccess());
    // The iterator points into the local result, which must stay in scope because it->id is used
    // again for both publications.
    const auto it = std::find_if(annonces.value().begin(), annonces.value().end(),
                                 [](const Annonce& a) { return a.titre == "Sortie pédagogique"; });
    ASSERT_NE(it, annonces.value().end());
    EXPECT_EQ(it->statut, "brouillon");

    run(notifier.publierAnnonce(it->id));
    // [1-9][0-9]* rejects a zero, so at least one account must be notified and at least one SMS
    // queued.
    const QRegularExpression publie(
        "^Annonce publiée : [1-9][0-9]* compte\\(s\\) notifié\\(s\\), [1-9][0-9]* SMS en file d'attente\\.$");
    EXPECT_TRUE(publie.match(message()).hasMatch()) << message().toStdString();
    // The local copy still says "brouillon"; the refusal comes from the service's own state.
    run(notifier.publierAnnonce(it->id));
    EXPECT_EQ(message(), "erreur : Annonce déjà publiée.");

    const auto historique = run(scope->read(communicationRepositoryProvider)->historiqueSms());
    ASSERT_TRUE(historique.isSuccess());
    EXPECT_GT(historique.value().totaux.at("en_attente"), 1);

    // Reminders: at most one per student and week.
    run(notifier.relancerRetards());
    const QString premiere = message();
    run(notifier.relancerRetards());
    const QString seconde = message();
    EXPECT_NE(premiere, seconde);
    EXPECT_TRUE(seconde.contains("SMS préparé(s)") || seconde == "Aucun élève en retard de paiement.")
        << seconde.toStdString();
}

TEST_F(DemoCommunication, ATeacherIsRefusedTheHistoryAndAnUnknownTemplateIsRefused) {
    ouvrir("enseignant@korvane.test", "/dashboard");
    const auto repository = scope->read(communicationRepositoryProvider);
    const auto historique = run(repository->historiqueSms());
    ASSERT_TRUE(historique.isFailure());
    // The failure's type is checked rather than its text, as a refusal of rights must be told
    // apart from other failures.
    EXPECT_TRUE(historique.failure()->is<ForbiddenFailure>());

    // The number has eight digits, and the message is compared whole, so a refusal for some other
    // reason would fail here.
    const auto envoi = run(repository->envoyerSms({"inconnu", "90123456", demo::DemoSchool::etablissementId, {}}));
    ASSERT_TRUE(envoi.isFailure());
    EXPECT_EQ(envoi.failure()->message(), "Modèle inconnu ou inactif.");
    const auto modeles = run(repository->listerTemplates());
    ASSERT_TRUE(modeles.isSuccess());
    // Tied to the demonstration data: a template added there or taken away changes this figure.
    EXPECT_EQ(modeles.value().size(), 5u);
}
