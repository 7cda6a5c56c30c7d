// The accounts against the demonstration service: its access checks over the wire, then the real
// client's accounts page offscreen, with sign-ins through the service to prove the passwords.

#include "app.h"
#include "core/auth/in_memory_secure_storage.h"
#include "core/core_providers.h"
#include "core/network/connectivity_source.h"
#include "demo-service/demo_service.h"
#include "demo_app_fixture.h"
#include "demo_fixture.h"
#include "features/auth/presentation/pages/login_page.h"
#include "features/utilisateurs/presentation/pages/utilisateurs_page.h"
#include "features/utilisateurs/presentation/widgets/mot_de_passe_dialog.h"
#include "features/utilisateurs/presentation/widgets/user_form_dialog.h"
#include "features/utilisateurs/presentation/widgets/user_tile.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/state/stream.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text_field.h"
#include "main.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace korvane;
using namespace korvane::test;

namespace {

// Tests account management at two levels. The first test sends plain HTTP requests under three
// successive identities and compares status codes and bodies: a network administrator, a head of
// school, then a teacher. The second drives the client's accounts page with mouse clicks and
// checks the effect outside the interface, by signing in through a separate HTTP client. Its steps
// follow one account from creation to password reset, deactivation and a refused duplicate, so
// each step relies on the state left by the one before.
class DemoUsers : public DemoFixture {};

} // namespace

TEST_F(DemoUsers, TheServiceChecksWhoManagesWhichAccounts) {
    signIn("admin@korvane.test");
    const auto tous = run(client().get("/users")).data;
    EXPECT_GE(tous.size(), 17u);
    std::set<std::string> roles;
    bool desactive = false;
    for (const auto& u : tous) {
        roles.insert(u["role"].get<std::string>());
        desactive = desactive || !u["actif"].get<bool>();
        // The initial password belongs to the answer that creates the account, checked further
        // down; the list must not give it out again.
        EXPECT_FALSE(u.contains("motDePasseInitial"));
    }
    EXPECT_EQ(roles.size(), 10u);
    EXPECT_TRUE(desactive);
    // The address goes out in mixed case and must come back in lower case. The body names no
    // school, and for an account created by the administrator that stays null.
    const auto cree = run(client().post("/users", {{"email", "Nouvel.Agent@korvane.test"},
                                                   {"nom", "Agent"},
                                                   {"prenom", "Nouvel"},
                                                   {"role", "inspecteur"}}))
                          .data;
    EXPECT_EQ(cree["email"], "nouvel.agent@korvane.test");
    EXPECT_TRUE(cree["etablissementId"].is_null());
    EXPECT_GE(cree["motDePasseInitial"].get<std::string>().size(), 8u);
    const auto doublon = refusal(client().post(
        "/users", {{"email", "directeur@korvane.test"}, {"nom", "X"}, {"prenom", "Y"}, {"role", "parent"}}));
    EXPECT_EQ(doublon.first, 409);
    EXPECT_EQ(doublon.second["code"], "CONFLICT");
    const auto inconnu = refusal(client().put("/users/usr_inconnu", {{"nom", "X"}}));
    EXPECT_EQ(inconnu.first, 404);
    EXPECT_EQ(inconnu.second["message"], "Utilisateur introuvable.");

    // The administrator's tokens are dropped first, so the requests below are judged by the head's
    // rights alone.
    run(tokens->clear());
    signIn("directeur@korvane.test");
    for (const auto& u : run(client().get("/users")).data)
        EXPECT_EQ(u["etablissementId"], "etab_lespalmiers") << u["email"];
    // A head's new account is their school's, whatever the body says; network roles are not theirs.
    const auto a = run(client().post("/users", {{"email", "x@korvane.test"},
                                                {"nom", "X"},
                                                {"prenom", "Y"},
                                                {"role", "enseignant"},
                                                {"etablissementId", "etab_lyceedufleuve"}}))
                       .data;
    EXPECT_EQ(a["etablissementId"], "etab_lespalmiers");
    // Asking for a role above one's own gives 403, since the request itself is forbidden.
    EXPECT_EQ(
        refusal(client().post(
                    "/users",
                    {{"email", "y@korvane.test"}, {"nom", "X"}, {"prenom", "Y"}, {"role", "super_admin"}}))
            .first,
        403);
    // Accounts outside the head's school answer 404 rather than 403, the same status as the
    // unknown id above, so the answer does not reveal that they exist.
    EXPECT_EQ(refusal(client().post("/users/usr_fleuve_ens/reset-password")).first, 404);
    EXPECT_EQ(refusal(client().put("/users/usr_admin", {{"actif", false}})).first, 404);

    run(tokens->clear());
    signIn("enseignant@korvane.test");
    // The braced list sends the four requests in order before the loop body runs. The creation has
    // no role in its body and must still give 403, so the refusal of access comes ahead of any
    // complaint about the fields.
    for (auto [statut, corps] :
         {refusal(client().get("/users")),
          refusal(client().post("/users", {{"email", "z@k.test"}, {"nom", "Z"}, {"prenom", "Z"}})),
          refusal(client().put("/users/usr_parent", {{"actif", false}})),
          refusal(client().post("/users/usr_parent/reset-password"))}) {
        EXPECT_EQ(statut, 403);
        EXPECT_EQ(corps["code"], "FORBIDDEN");
    }
}

namespace {

// Adds to the running application a second HTTP client aimed at the same service. Password checks
// go through it and not through the application's own client, so they test what the service
// accepts whatever the page displays.
class ClientUsers : public DemoAppFixture {
protected:
    ClientUsers() {
        raw = std::make_unique<http::HttpClient>(http::ClientOptions{.baseUrl = service.baseUrl()}, &network);
    }

    // The status of a sign-in through the service.
    int signInStatus(const QString& email, const QString& motDePasse) {
        // A refused sign-in arrives as an exception, so the 401 and 403 expected below come from
        // the catch branch. Without any response the result is 0, which matches no expected
        // status.
        try {
            return run(raw->post("/auth/login",
                                 {{"email", email.toStdString()}, {"motDePasse", motDePasse.toStdString()}}))
                .statusCode;
        } catch (const http::HttpError& e) {
            return e.response() ? e.response()->statusCode : 0;
        }
    }
    // Waits until the dialog exists and is visible. The search starts from the given parent: the
    // page for the account form, the form itself for the password dialog it opens.
    template <typename D> D* dialogue(QWidget* parent) {
        D* d = nullptr;
        EXPECT_TRUE(spinUntil([&] { return (d = parent->findChild<D*>()) && d->isVisible(); }, 15000));
        return d;
    }
    // Gives null when no tile has the address, which the polling on the "Désactivé" badge relies
    // on while the list is being refreshed.
    UserTile* tuile(UtilisateursPage* page, const QString& email) {
        for (auto* t : page->tuiles())
            if (t->user().email == email)
                return t;
        return nullptr;
    }
    // Creates an account through the page's dialog and gives the dialog.
    UserFormDialog* creer(UtilisateursPage* page, const QString& email) {
        QTest::mouseClick(page->boutonNouveau(), Qt::LeftButton);
        auto* d = dialogue<UserFormDialog>(page);
        d->champEmail()->edit()->setText(email);
        d->champPrenom()->edit()->setText(QStringLiteral("Awa"));
        d->champNom()->edit()->setText(QStringLiteral("Kaka"));
        d->roles()->setCurrentIndex(d->roles()->findText(QStringLiteral("Caissier")));
        QTest::mouseClick(d->boutonValider(), Qt::LeftButton);
        // Returns right after the click, without waiting for the service. The caller decides what
        // to wait for: the password dialog on success, the error snack bar on a refusal.
        return d;
    }

    std::unique_ptr<http::HttpClient> raw;
};

} // namespace

TEST_F(ClientUsers, TheHeadOfEstablishmentManagesTheSchoolsAccounts) {
    demarrer(QStringLiteral("directeur@korvane.test"));
    app()->router()->push(QStringLiteral("/utilisateurs"));
    UtilisateursPage* page = nullptr;
    // The cast gives null as long as another page is current, so the wait ends with a usable
    // pointer.
    ASSERT_TRUE(spinUntil(
        [&] { return (page = qobject_cast<UtilisateursPage*>(app()->routerView()->currentPage())); }));
    // The tiles are read just below, so the page must have reached its list state first.
    ASSERT_TRUE(spinUntil([&] { return page->etatCorps() == "liste"; }, 15000));
    QStringList emails;
    for (auto* t : page->tuiles())
        emails << t->user().email;
    EXPECT_TRUE(emails.contains("caissier@korvane.test"));
    EXPECT_TRUE(emails.contains("ancien.caissier@korvane.test"));
    EXPECT_FALSE(emails.contains("admin@korvane.test"));
    EXPECT_FALSE(emails.contains("direction@lyceedufleuve.test"));
    EXPECT_EQ(tuile(page, "ancien.caissier@korvane.test")->badges(), (QStringList{"Caissier", "Désactivé"}));
    const auto avant = page->tuiles().size();

    // A creation: the shown password signs the new account in.
    auto* d = creer(page, QStringLiteral("awa.kaka@korvane.test"));
    auto* mdp = dialogue<MotDePasseDialog>(d);
    const QString initial = mdp->motDePasse();
    EXPECT_FALSE(initial.isEmpty());
    QTest::mouseClick(mdp->boutonTermine(), Qt::LeftButton);
    // Both conditions matter: the form has gone, so the next search cannot find it again, and the
    // list has one more tile, so the new account can be clicked.
    ASSERT_TRUE(spinUntil(
        [&] { return !page->findChild<UserFormDialog*>() && page->tuiles().size() == avant + 1; }, 15000));
    EXPECT_EQ(signInStatus("awa.kaka@korvane.test", initial), 200);

    // A reset: the old password fails, the new one works.
    QTest::mouseClick(tuile(page, "awa.kaka@korvane.test"), Qt::LeftButton);
    auto* m = dialogue<UserFormDialog>(page);
    QTest::mouseClick(m->boutonReinitialiser(), Qt::LeftButton);
    auto* mdp2 = dialogue<MotDePasseDialog>(m);
    const QString nouveau = mdp2->motDePasse();
    EXPECT_FALSE(nouveau.isEmpty());
    EXPECT_NE(nouveau, initial);
    QTest::mouseClick(mdp2->boutonTermine(), Qt::LeftButton);
    // Only the password dialog closes. The form stays open, and the deactivation below goes on
    // using it.
    ASSERT_TRUE(spinUntil([&] { return !m->findChild<MotDePasseDialog*>(); }));
    EXPECT_EQ(signInStatus("awa.kaka@korvane.test", initial), 401);
    EXPECT_EQ(signInStatus("awa.kaka@korvane.test", nouveau), 200);

    // Switched off, the account can no longer sign in.
    m->compteActif()->setChecked(false);
    QTest::mouseClick(m->boutonValider(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !page->findChild<UserFormDialog*>(); }, 15000));
    ASSERT_TRUE(spinUntil(
        [&] {
            auto* t = tuile(page, "awa.kaka@korvane.test");
            return t && t->badges().contains("Désactivé");
        },
        15000));
    // The password is right this time, so the refusal is 403, as opposed to the 401 of the
    // replaced password.
    EXPECT_EQ(signInStatus("awa.kaka@korvane.test", nouveau), 403);

    // The same address again is refused, and the dialog keeps it.
    auto* encore = creer(page, QStringLiteral("awa.kaka@korvane.test"));
    // The kind is part of the condition, so a message of another kind still on screen does not end
    // the wait.
    ASSERT_TRUE(spinUntil(
        [&] {
            auto* s = ui::currentSnackBar(app());
            return s && s->isVisible() && s->kind() == ui::SnackBarKind::Error;
        },
        15000));
    const QString refus = ui::currentSnackBar(app())->text();
    // Two wordings are accepted: the fixed conflict message, or one that quotes the address.
    EXPECT_TRUE(refus == "Conflit : email déjà utilisé." || refus.contains("awa.kaka@korvane.test"))
        << refus.toStdString();
    EXPECT_TRUE(encore->isVisible());
}
