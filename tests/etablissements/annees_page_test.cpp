#include "etablissements_fixture.h"
#include "features/annees_academiques/presentation/pages/annees_academiques_page.h"
#include "features/annees_academiques/presentation/widgets/annee_academique_form_dialog.h"
#include "features/annees_academiques/presentation/widgets/annee_card.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/confirm_dialog.h"
#include "framework/ui/date_picker_dialog.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text_field.h"
#include "support/app_fixture.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace korvane;
using namespace korvane::test;

namespace {

class PageAnnees : public AppFixture {
protected:
    // The page's default dates depend on the clock, so it is fixed here, before a test opens the
    // application.
    PageAnnees() {
        clock.set(QDateTime(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC));
        server.on("GET", "/dashboard/snapshot", Reply::json(Json::object()));
    }

    // The list answer is registered before the application opens, because the page requests it on
    // arrival. Waiting until the body leaves "chargement" means a test starts from a settled page,
    // whether that is a list, an error or an empty state.
    AnneesAcademiquesPage* ouvrirPage(Reply liste, std::optional<User> user = utilisateur("u1")) {
        server.on("GET", "/annees-academiques", std::move(liste));
        ouvrir(std::move(user));
        router()->go("/annees-academiques");
        auto* p = qobject_cast<AnneesAcademiquesPage*>(app->routerView()->currentPage());
        EXPECT_TRUE(p);
        EXPECT_TRUE(spinUntil([&] { return p->etatCorps() != "chargement"; }));
        return p;
    }
    // Searches again at each turn of the event loop, since a dialog may appear after the click
    // that asked for it. findChild gives the first match, so a closed dialog of the same type that
    // is not yet deleted can stand in front of a new one; the visibility condition makes the
    // search go on until it is gone.
    template <typename D> D* dialogue(QWidget* parent) {
        D* d = nullptr;
        EXPECT_TRUE(spinUntil([&] { return (d = parent->findChild<D*>()) && d->isVisible(); }));
        return d;
    }
    AnneeAcademiqueFormDialog* nouvelle(AnneesAcademiquesPage* page) {
        QTest::mouseClick(page->boutonAjouter(), Qt::LeftButton);
        return dialogue<AnneeAcademiqueFormDialog>(page);
    }
    // A hidden snack bar reads as an empty string, just like an absent one, so tests can wait for
    // the text to become non-empty.
    static QString snackBar(QWidget* w) {
        auto* s = ui::currentSnackBar(w);
        return s && s->isVisible() ? s->text() : QString();
    }
    // Clicks the menu entry `texte` of a card.
    static void menu(AnneeCard* carte, const QString& texte) {
        // Triggers the action itself without popping the menu up, so no popup is left holding the
        // input. A text that matches no entry does nothing.
        for (QAction* a : carte->menu()->actions())
            if (a->text() == texte)
                a->trigger();
    }
};

Json deuxAnnees() {
    return Json::array(
        {anneeJson("a1", "2025-2026"), anneeJson("a2", "2026-2027", "2026-09-01", "2027-07-31")});
}

} // namespace

TEST_F(PageAnnees, CardsShowTheirPeriodAndFailuresAFixedText) {
    auto* page = ouvrirPage(Reply::json(deuxAnnees()));
    EXPECT_EQ(page->appBar()->title(), "Annees academiques");
    ASSERT_EQ(page->cartes().size(), 2u);
    EXPECT_EQ(page->cartes()[0]->libelle(), "2025-2026");
    EXPECT_EQ(page->cartes()[0]->periode(), "Du 01/09/2025 au 31/07/2026");
    EXPECT_EQ(page->boutonAjouter()->text(), "Annee");

    // Registering the route again replaces the answer given to `ouvrirPage`, so the refresh below
    // receives the failure and, later, the empty list.
    server.on("GET", "/annees-academiques", Reply::json(500, {{"message", "Panne"}}));
    QTest::mouseClick(page->boutonActualiser(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return page->etatCorps() == "erreur"; }));
    EXPECT_EQ(page->texteErreur(), "Impossible de charger les annees academiques");

    server.on("GET", "/annees-academiques", Reply::json(Json::array()));
    QTest::mouseClick(page->boutonActualiser(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return page->etatCorps() == "vide"; }));
    EXPECT_EQ(page->findChild<QLabel*>("texteVide")->text(),
              "Aucune annee academique definie.\nCliquez sur + pour en creer une.");
}

// Walks through the form's checks in the order they apply: the label first, then the presence of
// both dates, then their order. Each step repairs just the previous complaint, so the next one
// shows.
TEST_F(PageAnnees, DatesAreCheckedBeforeAnythingIsSent) {
    auto* page = ouvrirPage(Reply::json(deuxAnnees()));
    auto* d = nouvelle(page);
    EXPECT_EQ(d->windowTitle(), "Nouvelle annee academique");
    EXPECT_EQ(d->boutonPrincipal()->text(), "Creer");
    EXPECT_FALSE(d->choixEtablissement()); // not a super administrator
    QTest::mouseClick(d->boutonPrincipal(), Qt::LeftButton);
    EXPECT_EQ(d->champLibelle()->errorText(), "Requis");

    d->champLibelle()->edit()->setText("2027-2028");
    QTest::mouseClick(d->boutonPrincipal(), Qt::LeftButton);
    EXPECT_EQ(snackBar(d), "Veuillez choisir les dates");

    // Equal dates are refused too: the end must fall strictly after the start.
    d->setDates(QDate(2027, 9, 1), QDate(2027, 9, 1));
    EXPECT_EQ(d->boutonDebut()->text(), "01/09/2027");
    QTest::mouseClick(d->boutonPrincipal(), Qt::LeftButton);
    EXPECT_EQ(snackBar(d), "La date de fin doit etre apres la date de debut");
    // Runs the pending events first, so that a request sent by mistake would have been counted by
    // now.
    drainEvents();
    EXPECT_EQ(server.count("POST", "/annees-academiques"), 0);

    // A valid year goes out without an establishment and closes the dialog; the list reloads.
    server.on("POST", "/annees-academiques",
              Reply::json(201, anneeJson("a3", "2027-2028", "2027-09-01", "2028-07-31")));
    d->setDates(QDate(2027, 9, 1), QDate(2028, 7, 31));
    // The dialog may be deleted as soon as it closes, so the wait below goes through a guarded
    // pointer instead of `d`.
    QPointer<AnneeAcademiqueFormDialog> garde(d);
    // Taken before the click, so the reload shows as exactly one more read whatever the page had
    // already requested.
    const int lectures = server.count("GET", "/annees-academiques");
    QTest::mouseClick(d->boutonPrincipal(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !garde || !garde->isVisible(); }));
    EXPECT_EQ(server.requestsTo("POST", "/annees-academiques").front().json().dump(),
              R"({"libelle":"2027-2028","dateDebut":"2027-09-01","dateFin":"2028-07-31"})");
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/annees-academiques") == lectures + 1; }));
}

TEST_F(PageAnnees, EmptyPickersOpenOnTheNextSchoolYearOfTheClock) {
    auto* page = ouvrirPage(Reply::json(deuxAnnees()));
    auto* d = nouvelle(page);
    EXPECT_EQ(d->boutonDebut()->text(), "Choisir");
    QTest::mouseClick(d->boutonDebut(), Qt::LeftButton);
    auto* debut = dialogue<ui::DatePickerDialog>(d);
    // The clock says 10 March 2026, so the proposed start is 1 October 2026 and the proposed end,
    // further down, 31 July 2027. Neither proposal is stored in the form until OK is pressed.
    EXPECT_EQ(debut->date(), QDate(2026, 10, 1));
    EXPECT_EQ(debut->calendar()->minimumDate(), QDate(2020, 1, 1));
    EXPECT_EQ(debut->calendar()->maximumDate(), QDate(2050, 1, 1));
    QTest::mouseClick(debut->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(d->dateDebut()); // cancelled: unchanged
    // Lets the cancelled picker be deleted before the end picker is searched for by the same type.
    drainEvents();

    QTest::mouseClick(d->boutonFin(), Qt::LeftButton);
    auto* fin = dialogue<ui::DatePickerDialog>(d);
    EXPECT_EQ(fin->date(), QDate(2027, 7, 31));
    // OK without touching the calendar accepts the proposed date, which then shows on the button.
    QTest::mouseClick(fin->okButton(), Qt::LeftButton);
    EXPECT_EQ(d->dateFin(), QDate(2027, 7, 31));
    EXPECT_EQ(d->boutonFin()->text(), "31/07/2027");
    drainEvents();

    // A field with a date opens on it.
    QTest::mouseClick(d->boutonFin(), Qt::LeftButton);
    EXPECT_EQ(dialogue<ui::DatePickerDialog>(d)->date(), QDate(2027, 7, 31));
}

// Signed in without an establishment of their own, a super administrator gets a picker in the
// form. It must be filled for an update as well as for a creation, yet the update's body leaves
// the choice out.
TEST_F(PageAnnees, ASuperAdministratorPicksAnEstablishmentThatOnlyACreationSends) {
    server.on("GET", "/etablissements",
              Reply::json(Json::array(
                  {etablissementJson("etab_a", "Lycée A"), etablissementJson("etab_b", "Collège B")})));
    server.onPrefix("PUT", "/annees-academiques/", Reply::json(anneeJson("a1", "2025-2026")));
    auto* page =
        ouvrirPage(Reply::json(deuxAnnees()), utilisateur("admin", UserRole::superAdmin, std::nullopt));
    menu(page->cartes()[0], "Modifier");
    auto* d = dialogue<AnneeAcademiqueFormDialog>(page);
    EXPECT_EQ(d->windowTitle(), "Modifier l'annee");
    EXPECT_EQ(d->champLibelle()->text(), "2025-2026");
    EXPECT_EQ(d->boutonDebut()->text(), "01/09/2025");
    ASSERT_TRUE(d->choixEtablissement());
    // The establishments arrive from their own request, after the dialog is already visible.
    ASSERT_TRUE(spinUntil([&] { return d->choixEtablissement()->count() == 2; }));
    // Nothing is preselected, even when an existing year is edited, so saving at once is stopped
    // with a message beside the picker.
    EXPECT_EQ(d->choixEtablissement()->currentIndex(), -1);

    QTest::mouseClick(d->boutonPrincipal(), Qt::LeftButton);
    EXPECT_EQ(d->texteEtablissement(), "Choisir un établissement");
    drainEvents();
    EXPECT_EQ(server.count("PUT", "/annees-academiques/a1"), 0);

    // The list keeps the server's order, so index 1 is "etab_b". That id must be absent from the
    // PUT body and present in the POST body below.
    d->choixEtablissement()->setCurrentIndex(1);
    QPointer<AnneeAcademiqueFormDialog> garde(d);
    QTest::mouseClick(d->boutonPrincipal(), Qt::LeftButton);
    // Waits for deletion, not just for hiding, so that `nouvelle` cannot find this form again when
    // it looks for the creation form.
    ASSERT_TRUE(spinUntil([&] { return !garde; })); // closed after the save
    ASSERT_EQ(server.count("PUT", "/annees-academiques/a1"), 1);
    EXPECT_EQ(server.requestsTo("PUT", "/annees-academiques/a1").front().json().dump(),
              R"({"libelle":"2025-2026","dateDebut":"2025-09-01","dateFin":"2026-07-31"})");

    // A creation sends the chosen establishment.
    server.on("POST", "/annees-academiques", Reply::json(201, anneeJson("a9", "2027-2028")));
    auto* c = nouvelle(page);
    ASSERT_TRUE(spinUntil([&] { return c->choixEtablissement()->count() == 2; }));
    c->champLibelle()->edit()->setText("2027-2028");
    c->choixEtablissement()->setCurrentIndex(1);
    c->setDates(QDate(2027, 9, 1), QDate(2028, 7, 31));
    QTest::mouseClick(c->boutonPrincipal(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return server.count("POST", "/annees-academiques") == 1; }));
    EXPECT_EQ(server.requestsTo("POST", "/annees-academiques").front().json()["etablissementId"], "etab_b");
}

TEST_F(PageAnnees, ThePickerSaysWhyItHasNothingToOffer) {
    // A failed load must end the loading state and explain the empty picker; otherwise the form
    // would look as if it were still waiting.
    server.on("GET", "/etablissements", Reply::json(500, Json::object()));
    auto* page =
        ouvrirPage(Reply::json(deuxAnnees()), utilisateur("admin", UserRole::superAdmin, std::nullopt));
    auto* d = nouvelle(page);
    ASSERT_TRUE(spinUntil([&] { return d->texteEtablissement() == "Liste indisponible"; }));
    EXPECT_FALSE(d->chargementEtablissements());
}

TEST_F(PageAnnees, ARefusedSaveShowsTheServicesMessageAndKeepsTheValues) {
    auto* page = ouvrirPage(Reply::json(deuxAnnees()));
    // The answer carries both a general message and a detail for the label; the snack bar shows
    // the message after "Erreur : " and leaves the detail out.
    server.on("POST", "/annees-academiques",
              Reply::json(409, {{"message", "Libellé déjà utilisé"},
                                {"details", {{"libelle", Json::array({"x"})}}}}));
    auto* d = nouvelle(page);
    d->champLibelle()->edit()->setText("2025-2026");
    d->setDates(QDate(2025, 9, 1), QDate(2026, 7, 31));
    QTest::mouseClick(d->boutonPrincipal(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !snackBar(d).isEmpty(); }));
    EXPECT_EQ(snackBar(d), "Erreur : Libellé déjà utilisé");
    EXPECT_EQ(ui::currentSnackBar(d)->kind(), ui::SnackBarKind::Error);
    // After a refusal the form stays open, is no longer saving and keeps its values, so the same
    // click can be repeated at once.
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->enregistrementEnCours());
    EXPECT_EQ(d->champLibelle()->text(), "2025-2026");
    EXPECT_EQ(d->dateDebut(), QDate(2025, 9, 1));

    // With the server closed the second save fails at the connection, and the text comes from the
    // application instead of the service.
    server.close();
    QTest::mouseClick(d->boutonPrincipal(), Qt::LeftButton);
    // The earlier snack bar may still be on display, so the wait is for a different text, not for
    // a non-empty one.
    ASSERT_TRUE(spinUntil([&] { return snackBar(d) != "Erreur : Libellé déjà utilisé"; }));
    EXPECT_EQ(snackBar(d), "Erreur : Impossible de joindre le serveur.");
}

TEST_F(PageAnnees, DeletionAsksFirstAndTellsWhenDone) {
    auto* page = ouvrirPage(Reply::json(deuxAnnees()));
    // Accepting deletions from the start means that one sent despite the cancel would be counted,
    // not lost in an unanswered route.
    server.onPrefix("DELETE", "/annees-academiques/", Reply::empty(204));
    menu(page->cartes()[1], "Supprimer");
    auto* confirmation = dialogue<ui::ConfirmDialog>(page);
    ASSERT_TRUE(confirmation);
    EXPECT_EQ(confirmation->titleLabel()->text(), "Supprimer");
    EXPECT_EQ(confirmation->textLabel()->text(), "Supprimer l'annee 2026-2027 ?");
    EXPECT_EQ(confirmation->cancelButton()->text(), "Annuler");
    EXPECT_EQ(confirmation->actionButton()->text(), "Supprimer");
    QPointer<ui::ConfirmDialog> premiere(confirmation);
    QTest::mouseClick(confirmation->cancelButton(), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(server.count("DELETE", "/annees-academiques/a2"), 0);

    menu(page->cartes()[1], "Supprimer");
    // The first confirmation has to be gone before the second is looked up, since both have the
    // same type and the same parent.
    ASSERT_TRUE(spinUntil([&] { return !premiere; }));
    confirmation = dialogue<ui::ConfirmDialog>(page);
    const int lectures = server.count("GET", "/annees-academiques");
    QTest::mouseClick(confirmation->actionButton(), Qt::LeftButton);
    // The deletion is confirmed to the user on the page itself, because the dialog that started it
    // is closing.
    ASSERT_TRUE(spinUntil([&] { return snackBar(page) == "Annee supprimee"; }));
    EXPECT_EQ(server.count("DELETE", "/annees-academiques/a2"), 1);
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/annees-academiques") == lectures + 1; }));
}

TEST_F(PageAnnees, TheBackArrowLeadsToTheSettingsWhenNothingCanBePopped) {
    auto* page = ouvrirPage(Reply::json(deuxAnnees()));
    // The page was reached with `go`, which leaves no earlier page to pop, so the arrow falls back
    // to a fixed address.
    QTest::mouseClick(page->boutonRetour(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return router()->location() == "/parametres"; }));
}
