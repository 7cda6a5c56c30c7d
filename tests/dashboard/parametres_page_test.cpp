/*
 * Checks the settings page in two ways. Content tests build the page directly on the fixture's
 * scope and call renderNow before looking at its rows, while navigation tests open the whole
 * application through ouvrirParametres and click rows as a user would. Rows are looked up by their
 * displayed title, so those French titles act as keys throughout.
 */
#include "features/parametres/presentation/pages/parametres_page.h"
#include "features/parametres/presentation/widgets/ligne_parametre.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/snack_bar.h"
#include "support/app_fixture.h"

#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

class Parametres : public AppFixture {
protected:
    Parametres() {
        // The fixed date decides the academic year shown by the page: 14 December 2026 gives
        // "2026-2027".
        clock.set(QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC));
        server.on("GET", "/dashboard/snapshot", Reply::json(Json::object()));
    }
    // Going to the route replaces the stack, leaving the settings page alone on it. The cast gives
    // null if another page is showing, and the expectation does not stop the test, so callers
    // assert the pointer before using it.
    ParametresPage* ouvrirParametres(std::optional<User> user) {
        ouvrir(std::move(user));
        router()->go("/parametres");
        auto* p = qobject_cast<ParametresPage*>(app->routerView()->currentPage());
        EXPECT_TRUE(p);
        drainEvents();
        return p;
    }
    // Keeps the page's own row order, so comparing the result checks order as well as presence.
    static QStringList titres(const ParametresPage& p) {
        QStringList out;
        for (auto* l : p.lignes())
            out << l->titre();
        return out;
    }
};

const QStringList administration = {"Gestion des utilisateurs", "Gestion des établissements",
                                    "Années académiques", "Grilles tarifaires"};

} // namespace

TEST_F(Parametres, OnlyTheSuperAdministratorAndTheHeadOfEstablishmentSeeTheAdministration) {
    // Each role is paired with whether it sees the administration section.
    const std::pair<UserRole, bool> cas[] = {
        {UserRole::superAdmin, true}, {UserRole::directeurEtablissement, true},
        {UserRole::censeur, false},   {UserRole::enseignant, false},
        {UserRole::comptable, false}, {UserRole::caissier, false},
        {UserRole::parent, false},
    };
    demarrer(std::nullopt);
    for (const auto& [role, voit] : cas) {
        SCOPED_TRACE(role.name().toStdString());
        seConnecter(utilisateur("u-" + role.name(), role));
        // A new page is built for each role after sign-in and destroyed at the end of the pass, so
        // no rows carry over from the previous role.
        ParametresPage p(*scope);
        p.renderNow();
        EXPECT_EQ(p.aSectionAdministration(), voit);
        // The section flag alone could agree while a row leaked through, so each title is looked
        // up too; a row that is absent comes back as null.
        for (const QString& titre : administration)
            EXPECT_EQ(p.ligne(titre) != nullptr, voit) << titre.toStdString();
    }
}

TEST_F(Parametres, ShowsTheProfileAndTheFixedSettings) {
    User u = utilisateur("u1", UserRole::comptable, std::nullopt);
    u.telephone.reset();
    demarrer(u);
    ParametresPage p(*scope);
    p.renderNow();
    EXPECT_EQ(p.appBar()->title(), "Paramètres");
    EXPECT_EQ(p.findChild<QLabel*>("nomComplet")->text(), "Aïcha MOUSSA");
    EXPECT_EQ(p.findChild<QLabel*>("initiale")->text(), "A");
    EXPECT_EQ(p.findChild<QLabel*>("roleProfil")->text(), "Comptable");
    // The full list also proves absence: an accountant gets these eleven rows and no
    // administration title among them.
    EXPECT_EQ(titres(p), QStringList({"Email", "Rôle", "Téléphone", "Établissement actif", "Année académique",
                                      "Langue", "Thème", "Synchronisation", "À propos",
                                      "Changer le mot de passe", "Se déconnecter"}));
    EXPECT_EQ(p.ligne("Email")->sousTitre(), "u1@ecole.ne");
    EXPECT_EQ(p.ligne("Rôle")->sousTitre(), "Comptable");
    EXPECT_EQ(p.ligne("Téléphone")->sousTitre(), "Non renseigné");
    EXPECT_EQ(p.ligne("Établissement actif")->sousTitre(), "Aucun établissement assigné");
    EXPECT_EQ(p.ligne("Année académique")->sousTitre(), "2026-2027"); // the clock's year
    EXPECT_EQ(p.ligne("Langue")->sousTitre(), "Français");
    EXPECT_EQ(p.ligne("Thème")->sousTitre(), "Clair");
    EXPECT_EQ(p.ligne("Synchronisation")->sousTitre(), "Automatique à la reconnexion");
    EXPECT_EQ(p.ligne("À propos")->sousTitre(), "KORVANE — Version 0.1.0");
    // Chevrons on the rows that react, except "À propos" and "Se déconnecter".
    for (auto* l : p.lignes()) {
        // For example "Langue" is active and has a chevron, "Email" is inactive and has none, and
        // "À propos" is active yet has none.
        const bool chevron = l->estActive() && l->titre() != "À propos" && l->titre() != "Se déconnecter";
        EXPECT_EQ(l->aChevron(), chevron) << l->titre().toStdString();
    }
    EXPECT_FALSE(p.ligne("Email")->estActive());
    EXPECT_FALSE(p.ligne("Synchronisation")->estActive());

    // The same page stays open while the user changes. It has to update by itself once events are
    // processed, as renderNow is not called again.
    seConnecter(utilisateur("u2", UserRole::directeurEtablissement, QStringLiteral("etab 9")));
    drainEvents();
    EXPECT_EQ(p.ligne("Établissement actif")->sousTitre(), "etab 9");
    EXPECT_EQ(p.ligne("Téléphone")->sousTitre(), "Non renseigné");
}

TEST_F(Parametres, WithNobodySignedInEveryValueIsADash) {
    demarrer(std::nullopt);
    ParametresPage p(*scope);
    p.renderNow();
    EXPECT_EQ(p.findChild<QLabel*>("nomComplet")->text(), "—");
    // The avatar is the exception to the dash: with no name to take a letter from, it shows a
    // question mark.
    EXPECT_EQ(p.findChild<QLabel*>("initiale")->text(), "?");
    EXPECT_EQ(p.findChild<QLabel*>("roleProfil")->text(), "—");
    EXPECT_EQ(p.ligne("Email")->sousTitre(), "—");
    EXPECT_FALSE(p.aSectionAdministration());
}

TEST_F(Parametres, FeaturesToComeAnswerWithANotice) {
    auto* p = ouvrirParametres(utilisateur("u1"));
    ASSERT_TRUE(p);
    // Row title, then the feature name quoted in the notice. They can differ: "Langue" announces
    // "Changer la langue".
    const std::pair<QString, QString> cas[] = {
        {"Établissement actif", "Changer d'établissement"},
        {"Année académique", "Changer d'année académique"},
        {"Langue", "Changer la langue"},
        {"Thème", "Changer le thème"},
        {"Changer le mot de passe", "Changer le mot de passe"},
    };
    for (const auto& [ligne, fonction] : cas) {
        QTest::mouseClick(p->ligne(ligne), Qt::LeftButton);
        // Fetched again after each click, because the notice on display must be the one for the
        // row just pressed.
        auto* snack = ui::currentSnackBar(p);
        ASSERT_TRUE(snack) << ligne.toStdString();
        EXPECT_EQ(snack->text(), "« " + fonction + " » sera disponible prochainement.");
        // The notice must not navigate: the settings page is still the only entry on the stack.
        EXPECT_EQ(pile(), QStringList({"/parametres"}));
    }
    // After five clicks in a row the last notice is showing, so a new one replaces the previous
    // one instead of waiting behind it.
    EXPECT_EQ(ui::currentSnackBar(p)->text(), "« Changer le mot de passe » sera disponible prochainement.");

    QTest::mouseClick(p->ligne("À propos"), Qt::LeftButton);
    // The click has returned while the box is still open, so the test can find it as a child of
    // the page; a box that blocked until dismissed would hang here.
    auto* apropos = p->findChild<QMessageBox*>("aPropos");
    ASSERT_TRUE(apropos);
    EXPECT_TRUE(apropos->text().contains("KORVANE"));
    EXPECT_TRUE(apropos->text().contains("0.1.0"));
    apropos->close();
}

TEST_F(Parametres, AdministrationRowsStackTheirPageAndTheBackArrowReturnsToTheDashboard) {
    auto* p = ouvrirParametres(utilisateur("u1", UserRole::superAdmin, std::nullopt));
    ASSERT_TRUE(p);
    const std::pair<QString, QString> cas[] = {
        {"Gestion des utilisateurs", "/utilisateurs"},
        {"Gestion des établissements", "/etablissements"},
        {"Années académiques", "/annees-academiques"},
        {"Grilles tarifaires", "/grilles-tarifaires"},
    };
    for (const auto& [ligne, route] : cas) {
        QTest::mouseClick(p->ligne(ligne), Qt::LeftButton);
        EXPECT_EQ(pile(), QStringList({"/parametres", route}));
        // Back to the settings page alone, so the next row again gives a stack of exactly two. The
        // page stays beneath the pushed one, which keeps p usable across the loop.
        router()->pop();
    }
    // Nothing lies under the settings page at this point, so the arrow cannot simply pop; it has
    // to go to the dashboard.
    QTest::mouseClick(p->boutonRetour(), Qt::LeftButton);
    EXPECT_EQ(pile(), QStringList({"/dashboard"}));
}

TEST_F(Parametres, SigningOutLandsOnTheLoginPage) {
    auto* p = ouvrirParametres(utilisateur("u1"));
    ASSERT_TRUE(p);
    auto* deconnexion = p->ligne("Se déconnecter");
    ASSERT_TRUE(deconnexion);
    QTest::mouseClick(deconnexion, Qt::LeftButton);
    // The redirect does not have to be complete when the click returns, hence the wait before
    // counting logouts and naming the page.
    ASSERT_TRUE(spinUntil([&] { return router()->location() == "/login"; }));
    EXPECT_EQ(auth->logouts, 1);
    EXPECT_EQ(pageCourante(), "korvane::LoginPage");
}
