// The older fee schedule page against the demonstration service: the establishment's schedules,
// and the schedule of the class that has none yet created through the dialog.

#include "demo_app_fixture.h"

#include "core/core_providers.h"
#include "demo-service/demo_frais.h"
#include "features/auth/presentation/providers/auth_notifier.h"
#include "features/frais/grilles/presentation/pages/grilles_tarifaires_page.h"
#include "features/frais/grilles/presentation/widgets/grille_form_dialog.h"
#include "framework/state/provider_scope.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/text_field.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

using namespace korvane;
using namespace korvane::test;

namespace {

// The dialog's schedule goes through the fees' write path: the client's store and queue are the
// fixture's.
class DemoGrillesTarifaires : public DemoStoreFixture {
protected:
    // The page was built on a reference to the scope, so it must go first. Events are drained
    // last, while the fixture's store and queue are still there.
    ~DemoGrillesTarifaires() override {
        page.reset();
        scope.reset();
        drainEvents();
    }

    // Signs in, then shows the page under a user built from the session's id and establishment.
    // The role is set here and not read from the session, so the address given must be a head of
    // establishment's.
    GrillesTarifairesPage* ouvrir(const char* email) {
        const Json session = signIn(email);
        User user;
        user.id = QString::fromStdString(session["user"]["id"].get<std::string>());
        user.role = UserRole::directeurEtablissement;
        user.etablissementId = QString::fromStdString(session["user"]["etablissementId"].get<std::string>());
        // These overrides make the page and the test share one client, store and queue, which lets
        // the test inspect afterwards what the dialog wrote.
        scope = std::make_unique<state::ProviderScope>(std::vector<state::Override>{
            apiClientProvider.overrideWithValue(shared),
            databaseProvider.overrideWithValue(db),
            connectivityServiceProvider.overrideWithValue(connectivity),
            syncQueueDaoProvider.overrideWithValue(queue),
            currentUserProvider.overrideWithValue(std::optional<User>(user)),
        });
        page = std::make_unique<GrillesTarifairesPage>(*scope);
        page->resize(1280, 720);
        page->show();
        // Loading ends in a list or in an error, so the wait accepts either and the next check
        // prints the error's text. Both are EXPECT because ASSERT cannot be used in a function
        // returning a value.
        EXPECT_TRUE(spinUntil([&] { return page->etatCorps() != "chargement"; }));
        EXPECT_EQ(page->etatCorps(), "liste") << page->texteErreur().toStdString();
        return page.get();
    }
    // Titles carry the class's id, as in "cls_lp_6a — 2024-2025". Counting the matches, not just
    // finding one, also catches a schedule listed twice.
    int grillesDe(const QString& classeId, const QString& annee) const {
        int n = 0;
        for (GrilleTile* carte : page->cartes())
            n += carte->titre() == classeId + QStringLiteral(" — ") + annee;
        return n;
    }

    // Declared before the page, which depends on it.
    std::unique_ptr<state::ProviderScope> scope;
    std::unique_ptr<GrillesTarifairesPage> page;
};

} // namespace

TEST_F(DemoGrillesTarifaires, AHeadOfEstablishmentCreatesTheMissingSchedule) {
    auto* p = ouvrir("directeur@korvane.test");
    // The year comes from the fixture's clock through the service's own function, so both sides
    // agree on which year is current.
    const QString annee = demo::anneeAcademiqueDe(clock.nowUtc());
    const QString avant = QStringLiteral("%1-%2").arg(annee.left(4).toInt() - 1).arg(annee.left(4).toInt());
    // Both years of every class, but this year's of the class still without one.
    EXPECT_EQ(p->cartes().size(), 27u);
    EXPECT_EQ(grillesDe("cls_lp_6a", annee), 1);
    EXPECT_EQ(grillesDe(demo::classeSansGrille, avant), 1);
    EXPECT_EQ(grillesDe(demo::classeSansGrille, annee), 0);

    QTest::mouseClick(p->boutonAjouter(), Qt::LeftButton);
    GrilleFormDialog* d = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (d = p->findChild<GrilleFormDialog*>()) && d->isVisible(); }));
    // The two choices are null until the dialog has built them, so they are awaited apart from the
    // dialog's own appearance.
    ASSERT_TRUE(spinUntil([&] { return d->choixClasse() && d->choixAnnee(); }));
    const int classe = d->choixClasse()->findText("Tle C (" + annee + ")");
    ASSERT_GE(classe, 0);
    d->choixClasse()->setCurrentIndex(classe);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the test emits it by hand.
    emit d->choixClasse()->activated(classe);
    const int an = d->choixAnnee()->findText(annee);
    ASSERT_GE(an, 0);
    d->choixAnnee()->setCurrentIndex(an);
    emit d->choixAnnee()->activated(an);
    // One amount is typed with a space and one without; the service must receive 15000 for the
    // first.
    d->lignes()[0].montant->edit()->setText("15 000");
    d->lignes()[1].montant->edit()->setText("180000");
    // Becomes null when the dialog is destroyed, which is how its closing is detected. The plain
    // pointer d must not be used after that.
    QPointer<GrilleFormDialog> garde(d);
    QTest::mouseClick(d->boutonCreer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !garde; }));
    ASSERT_TRUE(spinUntil([&] { return grillesDe(demo::classeSansGrille, annee) == 1; }));
    // The 27 schedules listed at first plus the new one.
    EXPECT_EQ(p->cartes().size(), 28u);

    // Read from the service's own records, so the checks that follow do not rest on what the page
    // displays.
    const Json* creee = demo::grilleActive(service().school(), demo::classeSansGrille, annee);
    ASSERT_TRUE(creee);
    EXPECT_EQ((*creee)["etablissementId"], "etab_lespalmiers");
    ASSERT_EQ((*creee)["lignes"].size(), 2u);
    EXPECT_EQ((*creee)["lignes"][0]["montant"], 15000);
    // The test typed amounts only; this label came from the dialog.
    EXPECT_EQ((*creee)["lignes"][1]["libelle"], "Frais de scolarite");
    QStringList sousTitres;
    for (GrilleTile* carte : p->cartes())
        if (carte->titre() == demo::classeSansGrille + QStringLiteral(" — ") + annee)
            sousTitres << carte->sousTitre();
    // 15 000 + 180 000 = 195 000, grouped with a narrow no-break space (U+202F). Comparing whole
    // lists also requires exactly one matching tile.
    EXPECT_EQ(sousTitres, QStringList{"Total : 195" + QString(QChar(0x202F)) + "000 FCFA — 2 ligne(s)"});
    // The schedule the cash desk reads offline is that one, and nothing waits.
    const auto stockee = run(db->query(
        QStringLiteral("SELECT id FROM grilles_tarifaires WHERE classe_id = ?"), {demo::classeSansGrille}));
    // The query filters by class and not by year, so one row means last year's schedule, though
    // listed on the page, is not in this table.
    ASSERT_EQ(stockee.size(), 1u);
    EXPECT_EQ(stockee[0].at(0).text(), demo::textOf(*creee, "id").value_or(QString()));
    EXPECT_TRUE(run(queue->findPending()).empty());
}
