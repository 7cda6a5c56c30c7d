/*
 * Drives the establishments page inside the whole application: clicks go to real widgets, requests
 * go to the local server, and the checks read cards, messages, dialogs, snack bars and the
 * router's stack. A test scripts the list, opens the page, then works through a dialog and waits
 * for the outcome by spinning the event loop. Creation and modification behave differently, and
 * the tests fix both: the creation dialog closes at once and the page reports the result, while
 * the edit dialog stays open until the service accepts.
 */
#include "core/widgets/page_parts.h"
#include "etablissements_fixture.h"
#include "features/etablissements/presentation/pages/etablissements_page.h"
#include "features/etablissements/presentation/widgets/etablissement_card.h"
#include "features/etablissements/presentation/widgets/etablissement_edit_dialog.h"
#include "features/etablissements/presentation/widgets/etablissement_form_dialog.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text_field.h"
#include "support/app_fixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace korvane;
using namespace korvane::test;

namespace {

class PageEtablissements : public AppFixture {
protected:
    // The back arrow leads to the dashboard, so its snapshot request needs an answer; an empty
    // object is enough.
    PageEtablissements() { server.on("GET", "/dashboard/snapshot", Reply::json(Json::object())); }

    // The list's rule is set before navigating, as the page reads the list on opening. It returns
    // once the body has left "chargement", so callers can look at the cards or the message
    // straight away.
    EtablissementsPage* ouvrirPage(Reply liste,
                                   std::optional<User> user = utilisateur("admin", UserRole::superAdmin,
                                                                          std::nullopt)) {
        server.on("GET", "/etablissements", std::move(liste));
        ouvrir(std::move(user));
        router()->go("/etablissements");
        auto* p = qobject_cast<EtablissementsPage*>(app->routerView()->currentPage());
        EXPECT_TRUE(p);
        EXPECT_TRUE(spinUntil([&] { return p->etatCorps() != "chargement"; }));
        return p;
    }
    // The dialog is looked for among the page's children. Requiring it to be visible keeps a
    // closed dialog that still exists from ending the wait in place of the new one.
    template <typename D> D* dialogue(QWidget* page) {
        D* d = nullptr;
        EXPECT_TRUE(spinUntil([&] { return (d = page->findChild<D*>()) && d->isVisible(); }));
        return d;
    }
    // Gives an empty text when no snack bar is shown, so it can be polled inside spinUntil().
    QString snackBar() const {
        auto* s = ui::currentSnackBar(app.get());
        return s ? s->text() : QString();
    }
};

// The first has all three parts of a location and no site, the second only the default region and
// a site. That gives one card of three lines and one of four.
Json deux() {
    return Json::array(
        {etablissementJson("e1", "Lycée A", {{"commune", "Niamey III"}, {"departement", "Niamey"}}),
         etablissementJson("e2", "Collège B", {{"siteWeb", "www.b.ne"}})});
}

} // namespace

TEST_F(PageEtablissements, CardsShowThreeLinesOrAFourthWithTheSiteAlone) {
    auto* page = ouvrirPage(Reply::json(deux()));
    ASSERT_EQ(page->etatCorps(), "liste");
    ASSERT_EQ(page->cartes().size(), 2u);
    // The last line is commune, departement and region; "Niamey" appears twice because departement
    // and region have the same name.
    EXPECT_EQ(page->cartes()[0]->lignes(),
              (QStringList{"Lycée A", "LYC-NIA-01", "Niamey III, Niamey, Niamey"}));
    EXPECT_EQ(page->cartes()[1]->lignes(), (QStringList{"Collège B", "LYC-NIA-01", "Niamey", "www.b.ne"}));
    // Neither card has a subtitle, so the line combining subtitle and site is checked on an
    // establishment built by hand.
    Etablissement deuxLignes;
    deuxLignes.sousTitre = "Privé";
    deuxLignes.siteWeb = "www.x.ne";
    EXPECT_EQ(EtablissementCard::ligneComplementaire(deuxLignes), "Privé · www.x.ne");
    EXPECT_EQ(page->appBar()->title(), "Établissements");
}

TEST_F(PageEtablissements, TheBodyFollowsTheListsStates) {
    // The service's own message is shown rather than the default text for a 403.
    auto* page = ouvrirPage(Reply::json(403, {{"message", "Accès refusé à cet établissement."}}));
    EXPECT_EQ(page->etatCorps(), "message");
    EXPECT_EQ(page->message()->texte(), "Accès refusé à cet établissement.");
    EXPECT_EQ(page->message()->icone(), "warning");

    // The new rule takes over from the 403, and the refresh button makes the page read again. The
    // empty list uses the same message widget as the error, with another icon.
    server.on("GET", "/etablissements", Reply::json(Json::array()));
    QTest::mouseClick(page->boutonActualiser(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return page->message()->texte() == "Aucun établissement."; }));
    EXPECT_EQ(page->message()->icone(), "business");
}

TEST_F(PageEtablissements, BlankRequiredFieldsShowTheirMessagesAndSendNothing) {
    auto* page = ouvrirPage(Reply::json(deux()));
    QTest::mouseClick(page->boutonAjouter(), Qt::LeftButton);
    auto* d = dialogue<EtablissementFormDialog>(page);
    ASSERT_TRUE(d);
    // Spaces rather than nothing: the fields are not empty, so the check has to trim before it
    // refuses them.
    for (const char* libelle : {"Nom *", "Code * (ex: LYC-NIA-01)", "Région *"})
        d->champ(QString::fromUtf8(libelle))->edit()->setText("   ");
    QTest::mouseClick(d->boutonCreer(), Qt::LeftButton);
    EXPECT_EQ(d->champ("Nom *")->errorText(), "Nom requis");
    EXPECT_EQ(d->champ("Code * (ex: LYC-NIA-01)")->errorText(), "Code requis");
    EXPECT_EQ(d->champ("Région *")->errorText(), "Région requise");
    EXPECT_EQ(d->champ("Commune (optionnel)")->errorText(), "");
    EXPECT_TRUE(d->isVisible());
    // Lets pending events run first; a request sent by mistake could otherwise still be on its way
    // when the count is read.
    drainEvents();
    EXPECT_EQ(server.count("POST", "/etablissements"), 0);
}

TEST_F(PageEtablissements, ACreationClosesAtOnceAndItsOutcomeReachesThePage) {
    auto* page = ouvrirPage(Reply::json(deux()));
    // The delay keeps the creation running long enough for the second dialog to be opened and
    // examined meanwhile.
    server.on("POST", "/etablissements", Reply::json(201, etablissementJson("e3", "Lycée C")).after(150ms));
    QTest::mouseClick(page->boutonAjouter(), Qt::LeftButton);
    auto* d = dialogue<EtablissementFormDialog>(page);
    d->champ("Nom *")->edit()->setText("  Lycée C ");
    d->champ("Code * (ex: LYC-NIA-01)")->edit()->setText("LYC-C");
    d->champ("Région *")->edit()->setText("Tahoua");
    // Closing may delete the dialog, and QPointer then becomes null. The raw pointer must not be
    // used after the click, so the check accepts either a deleted or a hidden dialog.
    QPointer<EtablissementFormDialog> ferme(d);
    QTest::mouseClick(d->boutonCreer(), Qt::LeftButton);
    EXPECT_TRUE(!ferme || !ferme->isVisible());

    // While it runs, a new dialog cannot create.
    QTest::mouseClick(page->boutonAjouter(), Qt::LeftButton);
    auto* second = dialogue<EtablissementFormDialog>(page);
    EXPECT_FALSE(second->boutonCreer()->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return snackBar() == "Établissement créé : Lycée C"; }));
    EXPECT_EQ(ui::currentSnackBar(app.get())->kind(), ui::SnackBarKind::Success);
    // The dialog already open follows the action's state: its button comes back without reopening
    // it, as the state is idle again once the outcome has been told.
    EXPECT_TRUE(second->boutonCreer()->isEnabled());
    EXPECT_TRUE(scope->read(etabActionProvider).is<EtabIdle>());
    EXPECT_EQ(server.requestsTo("POST", "/etablissements").front().json()["nom"], "Lycée C");
    // Closed so that the next search finds the third dialog and not this one.
    second->reject();

    // No message in this reply, so the snack bar shows the default text for a 403.
    server.on("POST", "/etablissements", Reply::json(403, {{"code", "FORBIDDEN"}}));
    QTest::mouseClick(page->boutonAjouter(), Qt::LeftButton);
    auto* troisieme = dialogue<EtablissementFormDialog>(page);
    troisieme->champ("Nom *")->edit()->setText("D");
    troisieme->champ("Code * (ex: LYC-NIA-01)")->edit()->setText("D");
    troisieme->champ("Région *")->edit()->setText("D");
    QTest::mouseClick(troisieme->boutonCreer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return snackBar() == "Accès réservé au super administrateur."; }));
    EXPECT_EQ(ui::currentSnackBar(app.get())->kind(), ui::SnackBarKind::Error);
}

TEST_F(PageEtablissements, ARefusedModificationKeepsTheDialogOpenWithEverythingTyped) {
    auto* page = ouvrirPage(Reply::json(deux()));
    // The first detail, "Nom déjà pris", must win over "Conflit". The delay leaves time to see the
    // dialog in its saving state.
    server.on(
        "PUT", "/etablissements/e1",
        Reply::json(409, {{"message", "Conflit"}, {"details", {{"nom", Json::array({"Nom déjà pris"})}}}})
            .after(100ms));
    QTest::mouseClick(page->cartes()[0]->boutonModifier(), Qt::LeftButton);
    auto* d = dialogue<EtablissementEditDialog>(page);
    EXPECT_EQ(d->windowTitle(), "Modifier LYC-NIA-01");
    EXPECT_EQ(d->valeur("nom"), "Lycée A");
    // Typing starts only when the dialog's own reading is over, so that the two do not mix.
    ASSERT_TRUE(spinUntil([&] { return !d->lectureEnCours(); }));
    d->setValeur("sousTitre", "  Groupe scolaire  ");
    d->setValeur("devise", "");
    d->setValeur("tutelles", "Ministère A\nMinistère B");
    QTest::mouseClick(d->boutonEnregistrer(), Qt::LeftButton);
    // Checked right after the click, without waiting: the dialog locks itself before the answer
    // arrives, which prevents a second save or a cancellation halfway.
    EXPECT_TRUE(d->enregistrementEnCours());
    EXPECT_FALSE(d->boutonAnnuler()->isEnabled());
    EXPECT_TRUE(d->boutonEnregistrer()->isBusy());
    ASSERT_TRUE(spinUntil([&] { return !d->enregistrementEnCours(); }));
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->texteErreur(), "Nom déjà pris");
    // The fields keep what was typed, outer spaces included. Trimming applies only to the body
    // sent, as the checks on corps show.
    EXPECT_EQ(d->valeur("sousTitre"), "  Groupe scolaire  ");
    EXPECT_EQ(d->valeur("tutelles"), "Ministère A\nMinistère B");
    EXPECT_EQ(d->valeur("devise"), "");
    EXPECT_TRUE(d->boutonAnnuler()->isEnabled());
    const Json corps = server.requestsTo("PUT", "/etablissements/e1").front().json();
    EXPECT_EQ(corps["devise"], nullptr);
    EXPECT_EQ(corps["sousTitre"], "Groupe scolaire");

    // Emptied name: stopped before sending.
    d->setValeur("nom", " ");
    QTest::mouseClick(d->boutonEnregistrer(), Qt::LeftButton);
    EXPECT_EQ(d->erreurNom(), "Nom requis");
    // Still the one request from the refused save: a blank name never reaches the service.
    EXPECT_EQ(server.count("PUT", "/etablissements/e1"), 1);

    // Accepted: the dialog closes and the page tells it.
    server.on("PUT", "/etablissements/e1", Reply::json(etablissementJson("e1", "Lycée A2")));
    d->setValeur("nom", "Lycée A2");
    // As after a creation, the dialog may be deleted on closing, so it is watched through a
    // QPointer.
    QPointer<EtablissementEditDialog> garde(d);
    QTest::mouseClick(d->boutonEnregistrer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return snackBar() == "Établissement enregistré : Lycée A2"; }));
    EXPECT_TRUE(!garde || !garde->isVisible());
}

TEST_F(PageEtablissements, TheBackArrowLeadsToTheDashboardWhenNothingCanBePopped) {
    auto* page = ouvrirPage(Reply::json(deux()));
    // go() left the page alone on the stack, so the arrow has nothing to pop and must navigate to
    // the dashboard.
    EXPECT_EQ(pile(), QStringList{"/etablissements"});
    QTest::mouseClick(page->boutonRetour(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return router()->location() == "/dashboard"; }));

    // This time the page lies on top of the dashboard. The arrow must pop it: the stack ends with
    // a single "/dashboard", not two.
    router()->push("/etablissements");
    ASSERT_TRUE(
        spinUntil([&] { return qobject_cast<EtablissementsPage*>(app->routerView()->currentPage()); }));
    QTest::mouseClick(qobject_cast<EtablissementsPage*>(app->routerView()->currentPage())->boutonRetour(),
                      Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return router()->location() == "/dashboard"; }));
    EXPECT_EQ(pile(), QStringList{"/dashboard"});
}
