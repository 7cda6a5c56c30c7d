// The establishments and academic years against the demonstration service: its access checks
// over the wire, then the real client's pages offscreen.

#include "app.h"
#include "core/auth/in_memory_secure_storage.h"
#include "core/core_providers.h"
#include "core/network/connectivity_source.h"
#include "demo-service/demo_service.h"
#include "demo_app_fixture.h"
#include "demo_fixture.h"
#include "features/annees_academiques/presentation/pages/annees_academiques_page.h"
#include "features/annees_academiques/presentation/widgets/annee_academique_form_dialog.h"
#include "features/annees_academiques/presentation/widgets/annee_card.h"
#include "features/auth/presentation/pages/login_page.h"
#include "features/etablissements/presentation/pages/etablissements_page.h"
#include "features/etablissements/presentation/widgets/etablissement_card.h"
#include "features/etablissements/presentation/widgets/etablissement_form_dialog.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/state/stream.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/confirm_dialog.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text_field.h"
#include "main.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace korvane;
using namespace korvane::test;

namespace {

// Checks the rules on establishments and academic years at two levels. The first test sends HTTP
// requests as the super administrator, a head and a teacher, and compares statuses and error
// bodies. The others drive the real application: they push a route, fill in dialogs, click, and
// wait for the cards or the message that the answer brings. Steps inside a test build on each
// other, since a record created early changes the lists and conflicts expected later.
class DemoEtablissements : public DemoFixture {};

} // namespace

TEST_F(DemoEtablissements, TheServiceChecksWhoMayDoWhat) {
    signIn("admin@korvane.test");
    const auto tous = run(client().get("/etablissements", {.query = {{"limit", "200"}}})).data;
    ASSERT_EQ(tous.size(), 3u);
    EXPECT_EQ(tous[0]["id"], "etab_lespalmiers");

    // The code is sent in lower case and must still clash with an existing one. The details are
    // keyed by field, each with a list of messages.
    const auto doublon =
        refusal(client().post("/etablissements", {{"nom", "X"}, {"code", "csp-nia-01"}, {"region", "R"}}));
    EXPECT_EQ(doublon.first, 409);
    EXPECT_EQ(doublon.second["message"], "Code établissement déjà utilisé.");
    EXPECT_TRUE(doublon.second["details"]["code"].is_array());
    EXPECT_EQ(refusal(client().put("/etablissements/etab_inconnu", {{"nom", "X"}})).first, 404);
    EXPECT_EQ(refusal(client().post(
                          "/annees-academiques",
                          {{"libelle", "2027-2028"}, {"dateDebut", "2027-09-01"}, {"dateFin", "2028-07-31"}}))
                  .first,
              400); // the super administrator names the establishment

    // The previous session is cleared before each change of account, so the requests that follow
    // are judged by the new role.
    run(tokens->clear());
    signIn("directeur@korvane.test");
    EXPECT_EQ(run(client().get("/etablissements")).data.size(), 1u);
    EXPECT_EQ(refusal(client().post("/etablissements", {{"nom", "X"}, {"code", "X"}, {"region", "R"}})).first,
              403);
    // Another school's establishment answers 404, just like the unknown id above, whereas a
    // forbidden creation answers 403.
    EXPECT_EQ(refusal(client().put("/etablissements/etab_lyceedufleuve", {{"nom", "X"}})).first, 404);
    // The head's years always belong to their own establishment.
    const int suivante = anneeCourante().left(4).toInt() + 1;
    // Built from the clock so that it follows the current year: with 2025-2026, `suivante` is 2026
    // and the label "2026-2027".
    const std::string libelle = QStringLiteral("%1-%2").arg(suivante).arg(suivante + 1).toStdString();
    // The body names another establishment on purpose; the service must replace it with the head's
    // own instead of refusing.
    const auto annee =
        run(client().post("/annees-academiques",
                          {{"libelle", libelle},
                           {"dateDebut", QStringLiteral("%1-09-01").arg(suivante).toStdString()},
                           {"dateFin", QStringLiteral("%1-07-31").arg(suivante + 1).toStdString()},
                           {"etablissementId", "etab_lyceedufleuve"}}))
            .data;
    EXPECT_EQ(annee["etablissementId"], "etab_lespalmiers");
    // Only the start is sent, moved to 31 July, the day the stored year ends. The 422 shows that
    // the service compares it with the end it already holds and refuses equal dates.
    const auto dates = refusal(client().put(
        "/annees-academiques/" + QString::fromStdString(annee["id"]),
        {{"libelle", libelle}, {"dateDebut", QStringLiteral("%1-07-31").arg(suivante + 1).toStdString()}}));
    EXPECT_EQ(dates.first, 422);
    EXPECT_TRUE(dates.second["details"].is_object());
    const int avant = anneePrecedente().left(4).toInt();
    // The previous year is already in the demo data, so its label conflicts although the dates are
    // valid.
    EXPECT_EQ(refusal(client().post("/annees-academiques",
                                    {{"libelle", anneePrecedente().toStdString()},
                                     {"dateDebut", QStringLiteral("%1-09-01").arg(avant).toStdString()},
                                     {"dateFin", QStringLiteral("%1-07-31").arg(avant + 1).toStdString()}}))
                  .first,
              409);
    EXPECT_EQ(refusal(client().del("/annees-academiques/ann_lyceedufleuve_" + anneeCourante())).first, 404);

    run(tokens->clear());
    signIn("enseignant@korvane.test");
    // The bodies are far from complete, yet 403 is expected: the role is checked before the
    // content. The three requests are all sent before the loop starts.
    for (auto [statut, corps] : {refusal(client().post("/annees-academiques", {{"libelle", "x"}})),
                                 refusal(client().put("/etablissements/etab_lespalmiers", {{"nom", "x"}})),
                                 refusal(client().del("/annees-academiques/ann_" + anneePrecedente()))}) {
        EXPECT_EQ(statut, 403);
        EXPECT_EQ(corps["code"], "FORBIDDEN");
    }
}

namespace {

class ClientDemo : public DemoAppFixture {
protected:
    // The page may not be current right after the push, so this spins until the cast succeeds; a
    // page of another type gives null. On timeout the test is marked as failed and null is
    // returned.
    template <typename P> P* aller(const QString& route) {
        app()->router()->push(route);
        P* page = nullptr;
        EXPECT_TRUE(spinUntil([&] { return (page = qobject_cast<P*>(app()->routerView()->currentPage())); }));
        return page;
    }
    // Waits for visibility as well as existence. findChild returns a single match, so this suits
    // moments when one dialog of the type is expected.
    template <typename D> D* dialogue(QWidget* parent) {
        D* d = nullptr;
        EXPECT_TRUE(spinUntil([&] { return (d = parent->findChild<D*>()) && d->isVisible(); }));
        return d;
    }
    // Empty when there is no bar or when it is hidden, which lets a test wait for a message and
    // compare it with the same call.
    static QString snackBar(QWidget* w) {
        auto* s = ui::currentSnackBar(w);
        return s && s->isVisible() ? s->text() : QString();
    }
    // Keeps the order of the cards, so comparing with a list checks the sorting too.
    static QStringList libelles(const AnneesAcademiquesPage* page) {
        QStringList out;
        for (auto* c : page->cartes())
            out << c->libelle();
        return out;
    }
    // Returns right after the click, without waiting for the service: the caller decides whether
    // to expect a new card or a refusal. Fields are found by their visible label, asterisk
    // included, so rewording the form breaks this helper. It returns void because ASSERT_TRUE
    // needs it, and a failed assertion leaves only this function.
    static void creerEtablissement(EtablissementsPage* page, const char* nom, const char* code) {
        QTest::mouseClick(page->boutonAjouter(), Qt::LeftButton);
        EtablissementFormDialog* d = nullptr;
        ASSERT_TRUE(
            spinUntil([&] { return (d = page->findChild<EtablissementFormDialog*>()) && d->isVisible(); }));
        d->champ("Nom *")->edit()->setText(QString::fromUtf8(nom));
        d->champ("Code * (ex: LYC-NIA-01)")->edit()->setText(QString::fromUtf8(code));
        d->champ("Région *")->edit()->setText(QStringLiteral("Zinder"));
        d->champ("Commune (optionnel)")->edit()->setText(QStringLiteral("Zinder I"));
        QTest::mouseClick(d->boutonCreer(), Qt::LeftButton);
    }

};

} // namespace

TEST_F(ClientDemo, TheSuperAdministratorListsAndCreatesEstablishments) {
    demarrer(QStringLiteral("admin@korvane.test"));
    auto* page = aller<EtablissementsPage>(QStringLiteral("/etablissements"));
    // The page comes up before its data, so the cards are waited for before any is read by index.
    ASSERT_TRUE(spinUntil([&] { return page->cartes().size() == 3; }, 15000));
    EXPECT_EQ(page->cartes()[0]->lignes().value(0), "Complexe scolaire Les Palmiers");
    EXPECT_EQ(page->cartes()[1]->lignes().value(0), "Lycée du Fleuve");

    creerEtablissement(page, "Lycée de Zinder", "LZ-ZIN-04");
    ASSERT_TRUE(spinUntil([&] { return page->cartes().size() == 4; }, 15000));
    // The new card comes last, and its third line joins commune and region: "Zinder I" and
    // "Zinder" give "Zinder I, Zinder".
    EXPECT_EQ(page->cartes()[3]->lignes(), (QStringList{"Lycée de Zinder", "LZ-ZIN-04", "Zinder I, Zinder"}));
    EXPECT_EQ(snackBar(page), "Établissement créé : Lycée de Zinder");
}

TEST_F(ClientDemo, TheHeadOfEstablishmentIsRefusedACreation) {
    demarrer(QStringLiteral("directeur@korvane.test"));
    auto* page = aller<EtablissementsPage>(QStringLiteral("/etablissements"));
    ASSERT_TRUE(spinUntil([&] { return page->cartes().size() == 1; }, 15000));
    // The form opens and submits for a head as well; the refusal arrives afterwards as a message,
    // and the list keeps its single card.
    creerEtablissement(page, "Lycée de Zinder", "LZ-ZIN-04");
    ASSERT_TRUE(spinUntil([&] { return !snackBar(page).isEmpty(); }, 15000));
    EXPECT_EQ(snackBar(page), "Seul le super administrateur peut créer un établissement.");
    EXPECT_EQ(page->cartes().size(), 1u);
}

TEST_F(ClientDemo, TheHeadOfEstablishmentManagesTheirYears) {
    demarrer(QStringLiteral("directeur@korvane.test"));
    auto* page = aller<AnneesAcademiquesPage>(QStringLiteral("/annees-academiques"));
    ASSERT_TRUE(spinUntil([&] { return page->etatCorps() == "liste"; }, 15000));
    // The demo school's two years: the clock's and the one before.
    const QString courante = demo::anneeAcademiqueDe(QDateTime::currentDateTimeUtc());
    const int debut = courante.left(4).toInt();
    // Oldest first: with 2025-2026 as the current year, the page must show 2024-2025, then
    // 2025-2026.
    const QStringList annees{demo::anneeAvant(courante), courante};
    EXPECT_EQ(libelles(page), annees);

    const QString suivante = QStringLiteral("%1-%2").arg(debut + 1).arg(debut + 2);
    QTest::mouseClick(page->boutonAjouter(), Qt::LeftButton);
    auto* d = dialogue<AnneeAcademiqueFormDialog>(page);
    d->champLibelle()->edit()->setText(suivante);
    d->setDates(QDate(debut + 1, 9, 1), QDate(debut + 2, 7, 31));
    QTest::mouseClick(d->boutonPrincipal(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return libelles(page).contains(suivante); }, 15000));
    // The latest year is the last card. With `debut` at 2025, it reads "Du 01/09/2026 au
    // 31/07/2027".
    EXPECT_EQ(page->cartes().back()->periode(),
              QStringLiteral("Du 01/09/%1 au 31/07/%2").arg(debut + 1).arg(debut + 2));

    // A label already used stays in the dialog with the service's words.
    QTest::mouseClick(page->boutonAjouter(), Qt::LeftButton);
    // The first dialog may still be among the page's children, so the new one is recognised by
    // being visible with an empty label.
    AnneeAcademiqueFormDialog* doublon = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        for (auto* x : page->findChildren<AnneeAcademiqueFormDialog*>())
            if (x->isVisible() && x->champLibelle()->text().isEmpty())
                doublon = x;
        return doublon != nullptr;
    }));
    doublon->champLibelle()->edit()->setText(courante);
    doublon->setDates(QDate(debut, 9, 1), QDate(debut + 1, 7, 31));
    QTest::mouseClick(doublon->boutonPrincipal(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !snackBar(doublon).isEmpty(); }, 15000));
    EXPECT_EQ(snackBar(doublon), "Erreur : L'année « " + courante + " » existe déjà dans cet établissement.");
    // A refused dialog stays open, so it is closed by hand before the test returns to the cards.
    doublon->reject();

    // Still the year created above, as the refused duplicate added no card.
    AnneeCard* carte = page->cartes().back();
    // The action is found by its text and triggered directly, without opening the menu on screen.
    for (QAction* a : carte->menu()->actions())
        if (a->text() == QLatin1String("Supprimer"))
            a->trigger();
    // Deletion takes a second step: the card disappears only after the confirmation is clicked and
    // the service has answered.
    auto* confirmation = dialogue<ui::ConfirmDialog>(page);
    QTest::mouseClick(confirmation->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !libelles(page).contains(suivante); }, 15000));
    // Back to the two starting years, which shows that nothing else was removed.
    EXPECT_EQ(libelles(page), annees);
}
