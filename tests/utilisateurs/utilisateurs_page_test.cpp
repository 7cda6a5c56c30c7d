// The accounts page, the account dialog and the password dialog, offscreen in the whole
// application against the stand-in service.

#include "core/theme/app_theme.h"
#include "core/widgets/page_parts.h"
#include "features/utilisateurs/presentation/pages/utilisateurs_page.h"
#include "features/utilisateurs/presentation/providers/users_providers.h"
#include "features/utilisateurs/presentation/widgets/mot_de_passe_dialog.h"
#include "features/utilisateurs/presentation/widgets/user_form_dialog.h"
#include "features/utilisateurs/presentation/widgets/user_tile.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text_field.h"
#include "support/app_fixture.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace korvane;
using namespace korvane::test;

namespace {

Json compteUtilisateursPage(const char* id, const char* prenom, const char* nom, const char* role, bool actif = true) {
    return {{"id", id},     {"email", std::string(id) + "@ecole.ne"},
            {"nom", nom},   {"prenom", prenom},
            {"role", role}, {"actif", actif}};
}

// Tests address tiles by position, so the order matters. The flag changes only u1, which lets a
// reload return the same list with that one account switched off. The third account has empty
// names and is inactive, so one entry covers both the "?" initials and the extra badge.
Json comptes(bool awaActif = true) {
    return Json::array({compteUtilisateursPage("u1", "Awa", "Moussa", "enseignant", awaActif),
                        compteUtilisateursPage("u2", "Ali", "Issa", "admin_etablissement"),
                        compteUtilisateursPage("u3", "", "", "caissier", false)});
}

class PageUtilisateurs : public AppFixture {
protected:
    // Shortens the clipboard delay to 40 ms, so the clipboard test can wait for it to run out.
    PageUtilisateurs()
        : AppFixture({delaiPressePapiersProvider.overrideWithValue(std::chrono::milliseconds(40))}) {
        // These replies are set before any page opens. A test can register the same route again to
        // replace one, as the failed-establishments test does ahead of ouvrirPage.
        server.on("GET", "/dashboard/snapshot", Reply::json(Json::object()));
        server.on(
            "GET", "/etablissements",
            Reply::json(Json::array({{{"id", "e1"}, {"nom", "Lycée A"}, {"code", "A"}, {"region", "R"}},
                                     {{"id", "e2"}, {"nom", "Collège B"}, {"code", "B"}, {"region", "R"}}})));
    }

    // The list reply has to be registered before the navigation that triggers the read. The helper
    // then waits until the body has left "chargement", so callers find either the tiles or a
    // message. It uses EXPECT because GoogleTest's ASSERT macros need a function returning void.
    UtilisateursPage* ouvrirPage(Reply liste = Reply::json(comptes())) {
        server.on("GET", "/users", std::move(liste));
        ouvrir(utilisateur("dir", UserRole::directeurEtablissement));
        router()->go("/utilisateurs");
        auto* p = qobject_cast<UtilisateursPage*>(app->routerView()->currentPage());
        EXPECT_TRUE(p);
        EXPECT_TRUE(spinUntil([&] { return p->etatCorps() != "chargement"; }));
        return p;
    }
    // The lookup is repeated on each turn, since the dialog may be created only after an answer
    // arrives. The search goes through all descendants of the parent: the account dialog is sought
    // under the page, the password dialog under the account dialog.
    template <typename D> D* dialogue(QWidget* parent) {
        D* d = nullptr;
        EXPECT_TRUE(spinUntil([&] { return (d = parent->findChild<D*>()) && d->isVisible(); }));
        return d;
    }
    UserFormDialog* creation(UtilisateursPage* page) {
        QTest::mouseClick(page->boutonNouveau(), Qt::LeftButton);
        return dialogue<UserFormDialog>(page);
    }
    UserFormDialog* modification(UtilisateursPage* page, std::size_t i) {
        QTest::mouseClick(page->tuiles().at(i), Qt::LeftButton);
        return dialogue<UserFormDialog>(page);
    }
    // The spaces around "Awa" are deliberate: the creation test expects the request to carry the
    // name without them.
    static void remplir(UserFormDialog* d, const QString& email) {
        d->champEmail()->edit()->setText(email);
        d->champPrenom()->edit()->setText(QStringLiteral(" Awa "));
        d->champNom()->edit()->setText(QStringLiteral("Moussa"));
    }
    // A missing bar and a hidden one both give an empty text, so a test can wait for a message
    // simply by waiting for non-empty text.
    QString snackBar() const {
        auto* s = ui::currentSnackBar(app.get());
        return s && s->isVisible() ? s->text() : QString();
    }
};

} // namespace

TEST_F(PageUtilisateurs, TilesShowInitialsRoleAndTheSwitchedOffAccount) {
    auto* page = ouvrirPage();
    EXPECT_EQ(page->appBar()->title(), "Gestion des utilisateurs");
    EXPECT_EQ(page->boutonActualiser()->toolTip(), "Actualiser");
    EXPECT_EQ(page->boutonNouveau()->text(), "Nouveau compte");
    ASSERT_EQ(page->etatCorps(), "liste");
    const auto tuiles = page->tuiles();
    ASSERT_EQ(tuiles.size(), 3u);
    EXPECT_EQ(tuiles[0]->avatar()->initiales(), "AM");
    EXPECT_EQ(tuiles[0]->badges(), QStringList{"Enseignant"});
    EXPECT_EQ(tuiles[0]->avatar()->couleur(), AppTheme::light().colors().primary);
    EXPECT_EQ(tuiles[1]->badges(), QStringList{"Directeur d'établissement"});
    // With neither first name nor surname there is no letter to take, hence the question mark.
    EXPECT_EQ(tuiles[2]->avatar()->initiales(), "?");
    // The role badge stays first and "Désactivé" is added after it; the avatar colour changes as
    // well.
    EXPECT_EQ(tuiles[2]->badges(), (QStringList{"Caissier", "Désactivé"}));
    EXPECT_EQ(tuiles[2]->avatar()->couleur(), users_colors::inactif);
}

TEST_F(PageUtilisateurs, TheBodyFollowsTheListsStatesAndTheBackArrowFallsBackOnSettings) {
    auto* page = ouvrirPage(Reply::json(403, {{"code", "FORBIDDEN"}}));
    EXPECT_EQ(page->etatCorps(), "message");
    EXPECT_EQ(page->message()->texte(), "Accès refusé.");
    EXPECT_EQ(page->message()->icone(), "warning");

    // The new reply must be in place before the click, because refreshing reads the list again. An
    // empty list is shown as a message too, not as a list without tiles.
    server.on("GET", "/users", Reply::json(Json::array()));
    QTest::mouseClick(page->boutonActualiser(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return page->message()->texte() == "Aucun utilisateur."; }));

    // The page was reached by a direct go(), and from there the arrow is expected to lead to the
    // settings.
    QTest::mouseClick(page->boutonRetour(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return router()->location() == "/parametres"; }));
}

TEST_F(PageUtilisateurs, TheCreationFormChecksItsFieldsAndOffersTheEstablishments) {
    auto* page = ouvrirPage();
    auto* d = creation(page);
    EXPECT_EQ(d->windowTitle(), "Nouveau compte");
    EXPECT_EQ(d->boutonValider()->text(), "Créer le compte");
    EXPECT_EQ(d->roles()->count(), 10);
    EXPECT_EQ(d->roles()->itemText(0), "Super Administrateur");
    EXPECT_EQ(d->roles()->itemText(9), "Parent");
    EXPECT_EQ(d->roles()->currentText(), "Enseignant");
    // Both accessors return null in creation mode: an account that doesn't exist yet can be
    // neither switched off nor given a new password.
    EXPECT_FALSE(d->compteActif());
    EXPECT_FALSE(d->boutonReinitialiser());

    struct Cas {
        const char* email;
        const char* message;
    };
    // Blank text counts as missing rather than malformed. The other two cases each lack one part
    // of an address: a dot after the "@", then the "@" itself.
    for (const Cas& c : {Cas{"  ", "Email requis"}, Cas{"awa@ecole", "Email invalide"},
                         Cas{"awa.ecole.ne", "Email invalide"}}) {
        d->champEmail()->edit()->setText(QString::fromUtf8(c.email));
        QTest::mouseClick(d->boutonValider(), Qt::LeftButton);
        EXPECT_EQ(d->champEmail()->errorText(), QString::fromUtf8(c.message)) << c.email;
    }
    // The names were never filled in, so the same click reports them along with the e-mail:
    // validation doesn't stop at the first bad field.
    EXPECT_EQ(d->champPrenom()->errorText(), "Prénom requis");
    EXPECT_EQ(d->champNom()->errorText(), "Nom requis");
    EXPECT_EQ(server.count("POST", "/users"), 0);

    d->champTelephone()->edit()->setFocus();
    // Sent as key presses so that the field filters them as it would real typing. Letters and the
    // space are dropped, leaving 964512789, and the ninth digit no longer fits, which gives
    // 96451278.
    QTest::keyClicks(d->champTelephone()->edit(), QStringLiteral("96ab45 12789"));
    EXPECT_EQ(d->champTelephone()->text(), "96451278");

    // The picker appears only once the establishments have been answered, so it can't be used
    // straight after the dialog opens.
    ASSERT_TRUE(spinUntil([&] { return d->etablissements()->isVisible(); }));
    EXPECT_EQ(d->etablissements()->currentData().toString(), "");
    // Entry 0 stands for no establishment, which shifts the served list by one: e1 is at 1 and e2
    // at 2.
    EXPECT_EQ(d->etablissements()->itemText(2), "Collège B");
    d->etablissements()->setCurrentIndex(2);
    d->roles()->setCurrentIndex(d->roles()->findText("Caissier"));
    remplir(d, QStringLiteral(" awa@ecole.ne "));
    server.on("POST", "/users", Reply::json(201, compteUtilisateursPage("u9", "Awa", "Moussa", "caissier")));
    QTest::mouseClick(d->boutonValider(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return server.count("POST", "/users") == 1; }));
    // Comparing the dumped text also fixes the order of the keys. It shows the e-mail trimmed, the
    // role sent as its code instead of its label, and the establishment sent by id.
    EXPECT_EQ(
        server.requestsTo("POST", "/users")[0].json().dump(),
        R"({"email":"awa@ecole.ne","nom":"Moussa","prenom":"Awa","role":"caissier","telephone":"96451278","etablissementId":"e2"})");
}

TEST_F(PageUtilisateurs, ThePickerIsAbsentInAModificationAndWhenTheEstablishmentsFailed) {
    server.on("GET", "/etablissements", Reply::json(500, Json::object()));
    auto* page = ouvrirPage();
    auto* d = creation(page);
    // The progress bar disappears on failure as well, so its absence marks the end of the read
    // whatever the outcome.
    ASSERT_TRUE(spinUntil([&] { return !d->chargementEtablissements()->isVisible(); }));
    EXPECT_FALSE(d->etablissements()->isVisible());
    remplir(d, QStringLiteral("awa@ecole.ne"));
    server.on("POST", "/users", Reply::json(201, compteUtilisateursPage("u9", "Awa", "Moussa", "enseignant")));
    QTest::mouseClick(d->boutonValider(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return server.count("POST", "/users") == 1; }));
    // Without a picker the key is left out altogether, and the creation still goes through.
    EXPECT_FALSE(server.requestsTo("POST", "/users")[0].json().contains("etablissementId"));
    EXPECT_EQ(server.requestsTo("POST", "/users")[0].json()["role"], "enseignant");
    auto* mdp = dialogue<MotDePasseDialog>(d);
    QTest::mouseClick(mdp->boutonTermine(), Qt::LeftButton);
    // The old dialog must be gone before the next one opens, otherwise the lookup by type could
    // return the creation dialog instead of the modification one.
    ASSERT_TRUE(spinUntil([&] { return !page->findChild<UserFormDialog*>(); }));

    auto* m = modification(page, 0);
    EXPECT_EQ(m->windowTitle(), "Modifier le compte");
    EXPECT_FALSE(m->etablissements());
    EXPECT_FALSE(m->champEmail()->isEnabled());
    EXPECT_EQ(m->champEmail()->text(), "u1@ecole.ne");
    EXPECT_EQ(m->roles()->currentText(), "Enseignant");
    EXPECT_EQ(m->sousTitreActif()->text(), "Peut se connecter");
    // The subtitle follows the checkbox at once, before anything is saved.
    m->compteActif()->setChecked(false);
    EXPECT_EQ(m->sousTitreActif()->text(), "Connexion bloquée");
}

TEST_F(PageUtilisateurs, AfterACreationTerminéClosesBothDialogsOverTheReloadedList) {
    auto* page = ouvrirPage();
    auto* d = creation(page);
    remplir(d, QStringLiteral("awa@ecole.ne"));
    // The 300 ms delay keeps the request in flight long enough to observe the busy button and try
    // to close the dialog.
    server.on(
        "POST", "/users",
        Reply::json(201, compteUtilisateursPage("u9", "Awa", "Moussa", "enseignant")).after(std::chrono::milliseconds(300)));
    QTest::mouseClick(d->boutonValider(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return d->boutonValider()->isBusy(); }));
    EXPECT_FALSE(d->boutonFermer()->isEnabled());

    // While it is sent, neither Esc nor the close button take the dialog away.
    QTest::keyClick(d, Qt::Key_Escape);
    d->close();
    EXPECT_TRUE(d->isVisible());
    // Swapped in while the creation is still pending, so the reload that follows it finds four
    // accounts. A fourth tile therefore proves that the list was read again.
    server.on("GET", "/users", Reply::json([] {
                  Json l = comptes();
                  l.push_back(compteUtilisateursPage("u9", "Awa", "Moussa", "enseignant"));
                  return l;
              }()));
    auto* mdp = dialogue<MotDePasseDialog>(d);
    EXPECT_EQ(mdp->motDePasse(), ""); // the answer carried none
    // The shown password doesn't stay in the provider: its state is idle again while the dialog is
    // still open.
    EXPECT_TRUE(scope->read(userFormProvider).is<UserFormIdle>());
    ASSERT_TRUE(spinUntil([&] { return page->tuiles().size() == 4; }));
    EXPECT_TRUE(mdp->isVisible());

    // Neither Esc nor close() dismisses the password dialog; the test leaves it through its own
    // button, which takes the account dialog with it.
    QTest::keyClick(mdp, Qt::Key_Escape);
    mdp->close();
    EXPECT_TRUE(mdp->isVisible());
    QTest::mouseClick(mdp->boutonTermine(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !page->findChild<UserFormDialog*>(); }));
}

TEST_F(PageUtilisateurs, AfterAResetOnlyThePasswordDialogCloses) {
    auto* page = ouvrirPage();
    auto* d = modification(page, 0);
    server.on("POST", "/users/u1/reset-password", Reply::json({{"motDePasseInitial", "Nouveau7x"}}));
    QTest::mouseClick(d->boutonReinitialiser(), Qt::LeftButton);
    auto* mdp = dialogue<MotDePasseDialog>(d);
    EXPECT_EQ(mdp->motDePasse(), "Nouveau7x");
    EXPECT_EQ(mdp->windowTitle(), "Mot de passe généré");
    QTest::mouseClick(mdp->boutonTermine(), Qt::LeftButton);
    // The search is under the account dialog, which has to survive: after a reset there may be
    // other changes left to save.
    ASSERT_TRUE(spinUntil([&] { return !d->findChild<MotDePasseDialog*>(); }));
    EXPECT_TRUE(d->isVisible());
    // The page's read and the dialog's own at its opening; none after the reset.
    EXPECT_EQ(server.count("GET", "/users"), 2);
}

TEST_F(PageUtilisateurs, ASwitchedOffAccountTurnsGreyAfterTheReload) {
    auto* page = ouvrirPage();
    auto* d = modification(page, 0);
    d->compteActif()->setChecked(false);
    // A cleared telephone is sent as an empty string, not omitted, as the body below shows. The
    // e-mail, which can't be edited here, is absent from it.
    d->champTelephone()->edit()->clear();
    server.on("PUT", "/users/u1", Reply::json(compteUtilisateursPage("u1", "Awa", "Moussa", "enseignant", false)));
    server.on("GET", "/users", Reply::json(comptes(false)));
    QTest::mouseClick(d->boutonValider(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !page->findChild<UserFormDialog*>(); }));
    EXPECT_EQ(snackBar(), "Modifications enregistrées.");
    EXPECT_EQ(server.requestsTo("PUT", "/users/u1")[0].json().dump(),
              R"({"nom":"Moussa","prenom":"Awa","telephone":"","role":"enseignant","actif":false})");
    // The old list also had three tiles, so the size alone would be met before the reload. The
    // second badge on the first tile is what tells the new list apart; the size is tested first to
    // keep the index valid.
    ASSERT_TRUE(
        spinUntil([&] { return page->tuiles().size() == 3 && page->tuiles()[0]->badges().size() == 2; }));
    EXPECT_EQ(page->tuiles()[0]->badges(), (QStringList{"Enseignant", "Désactivé"}));
    EXPECT_EQ(page->tuiles()[0]->avatar()->couleur(), users_colors::inactif);
}

TEST_F(PageUtilisateurs, ARefusalKeepsTheDialogOpenWithWhatWasTyped) {
    auto* page = ouvrirPage();
    auto* d = creation(page);
    remplir(d, QStringLiteral("awa@ecole.ne"));
    server.on("POST", "/users", Reply::json(409, {{"code", "CONFLICT"}}));
    QTest::mouseClick(d->boutonValider(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !snackBar().isEmpty(); }));
    EXPECT_EQ(snackBar(), "Conflit : email déjà utilisé.");
    EXPECT_EQ(ui::currentSnackBar(app.get())->kind(), ui::SnackBarKind::Error);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->champEmail()->text(), "awa@ecole.ne");
    EXPECT_TRUE(d->boutonValider()->isEnabled());
    // A refusal brings the state back to idle, so the same dialog can be submitted again.
    EXPECT_TRUE(scope->read(userFormProvider).is<UserFormIdle>());

    // A dialog opened later ignores a password left by an action no dialog watched.
    d->reject();
    ASSERT_TRUE(spinUntil([&] { return !page->findChild<UserFormDialog*>(); }));
    server.on("POST", "/users", Reply::json(201, {{"id", "u8"}, {"motDePasseInitial", "Reste123"}}));
    // Calls the notifier directly with no dialog open, so nothing consumes the password and the
    // state stays on it.
    run(scope->read(userFormProvider.notifier())
            .creer({.email = "x@y.ne",
                    .nom = "N",
                    .prenom = "P",
                    .role = "parent",
                    .telephone = {},
                    .etablissementId = {}}));
    ASSERT_TRUE(scope->read(userFormProvider).is<UserFormPasswordShown>());
    auto* suivant = creation(page);
    // Gives a password dialog queued by the opening a chance to appear before its absence is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(suivant->findChild<MotDePasseDialog*>());
    EXPECT_TRUE(suivant->isVisible());
}

TEST_F(PageUtilisateurs, ACopiedPasswordLeavesTheClipboardOnlyWhenStillThere) {
    auto* page = ouvrirPage();
    QClipboard* pressePapiers = QGuiApplication::clipboard();
    // The pending clean-up is a timer owned by the clipboard, so a count of zero means it has run.
    // Waiting on the text wouldn't work for the second half, where the text must not change.
    const auto minuteries = [&] { return pressePapiers->findChildren<QTimer*>().size(); };

    auto* d = modification(page, 0);
    server.on("POST", "/users/u1/reset-password", Reply::json({{"motDePasseInitial", "Copie9zz"}}));
    QTest::mouseClick(d->boutonReinitialiser(), Qt::LeftButton);
    auto* mdp = dialogue<MotDePasseDialog>(d);
    QTest::mouseClick(mdp->boutonCopier(), Qt::LeftButton);
    EXPECT_EQ(pressePapiers->text(), "Copie9zz");
    EXPECT_EQ(snackBar(), "Mot de passe copié");
    ASSERT_TRUE(spinUntil([&] { return minuteries() == 0; }));
    EXPECT_EQ(pressePapiers->text(), "");

    QTest::mouseClick(mdp->boutonCopier(), Qt::LeftButton);
    // Replaces the password before the delay ends. When the timer fires, the clipboard no longer
    // holds what was copied, so it is left alone.
    pressePapiers->setText(QStringLiteral("autre chose"));
    ASSERT_TRUE(spinUntil([&] { return minuteries() == 0; }));
    EXPECT_EQ(pressePapiers->text(), "autre chose");
}
