// The monthly statement page and the adjunct-teachers page, offscreen over the application's
// route table against the stand-in service, the clock on 5 March 2026.

#include "app_router.h"
#include "core/theme/app_theme.h"
#include "core/auth/session_providers.h"
#include "core/routing/app_routes.h"
#include "features/vacataires/presentation/pages/etat_vacation_page.h"
#include "features/vacataires/presentation/pages/vacataires_page.h"
#include "features/vacataires/presentation/providers/vacataires_providers.h"
#include "features/vacataires/presentation/widgets/contrat_card.h"
#include "features/vacataires/presentation/widgets/etat_dialogs.h"
#include "features/vacataires/presentation/widgets/etat_lignes.h"
#include "features/vacataires/presentation/widgets/ligne_etat_dialog.h"
#include "core/widgets/page_parts.h"
#include "framework/pdf/memory_print_sink.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/ui/confirm_dialog.h"
#include "framework/ui/date_picker_dialog.h"
#include "framework/ui/snack_bar.h"
#include "support/dashboard_fixture.h"
#include "support/pixels.h"
#include "sync_scope.h"

#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;
using namespace korvane::vacataires;

namespace {

// Amounts on screen are expected with U+00A0 between digit groups and before the currency. An
// ordinary space looks the same in a failure message but makes the comparison fail.
const QString nbsp(QChar(0x00A0));

// Builds an expected amount from digits typed with plain spaces: "50 000" becomes 50, no-break
// space, 000, no-break space, FCFA. fromUtf8 takes the literal as the bytes of the source file.
QString fcfa(const char* chiffres) {
    return QString::fromUtf8(chiffres).replace(QLatin1Char(' '), nbsp) + nbsp + QStringLiteral("FCFA");
}

// The id is derived from the receipt number, so "Q-1" gives "p-Q-1". montantNet stays at 30000
// whatever the net of the line that carries the receipt, so a test must not compare the two.
Json paiement(const char* numero, const char* contrat) {
    return {{"id", std::string("p-") + numero}, {"numeroQuittance", numero}, {"contratId", contrat},
            {"montantNet", 30000}, {"mode", "especes"}, {"datePaiement", "2026-03-05T14:30:00"}};
}

// A line entered with `net`; `paye` gives it a receipt.
Json ligneEtatPages(const char* contrat, const char* nom, qint64 net, const char* paye = nullptr) {
    // Gross equals net, so the line has no deductions, and the four hours all sit in the first of
    // the three columns. The line counts as entered even when `net` is 0; a test that needs an
    // untouched line sets "saisie" to false itself.
    Json l = {{"contratId", contrat}, {"nomComplet", nom}, {"heures", {4, 0, 0}}, {"cumulHeures", 4},
              {"brut", net}, {"net", net}, {"saisie", true}};
    // Without a receipt the "paiement" key is left out altogether rather than sent as null.
    if (paye)
        l["paiement"] = paiement(paye, contrat);
    return l;
}

// Wraps the lines in a statement for one month. The "cloture" key exists only for a closed month,
// and the month given here is the one ouvrirEtat waits to see in the loaded value.
Json etatJsonEtatPages(Json lignes, bool cloture, const char* mois = "2026-03") {
    Json e = {{"moisPaie", mois},
              {"etablissement", {{"id", "etab-1"}, {"nom", "Institut Les Palmiers"}}},
              {"colonnes", {"LES PALMIERS", "ANNEXE", "AUTRES"}},
              {"lignes", std::move(lignes)}};
    if (cloture)
        e["cloture"] = {{"le", "2026-03-04T10:00:00"}, {"par", "Awa"}};
    return e;
}

class EtatPages : public ScopeFixture {
protected:
    EtatPages()
        : ScopeFixture({sessionUserIdProvider.overrideWith(sessionUserIdOverride)}) {
        // Makes March 2026 the current month, which is the last one the month bar can reach.
        clock.set(QDateTime(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC));
        // An empty contract list is the default for the adjunct-teachers page. A test that needs
        // contracts registers the route again, and the later reply takes over.
        server.on("GET", "/vacataires/contrats", Reply::json(Json::array()));
    }
    // The view holds a plain pointer to the router, so it goes first. Doing this in the body also
    // destroys the pages while the print sink and the base's scope still exist, as members and
    // base are destroyed only afterwards.
    ~EtatPages() override {
        view.reset();
        router.reset();
    }

    // Can be called several times in one test: the scope and its providers live on, while the view
    // and router are rebuilt. Page pointers from an earlier call are dangling after this one.
    void ouvrir(const QString& location, const User& user = utilisateur("u1")) {
        view.reset();
        router.reset();
        // The first call starts the session. Later calls sign in again only if nobody is signed in
        // or if the id, role or establishment differs, so reopening for the same user keeps the
        // session state.
        if (!demarre_) {
            demarre_ = true;
            demarrer(user);
        } else if (const auto u = scope->read(currentUserProvider);
                   !u || u->id != user.id || u->role != user.role || u->etablissementId != user.etablissementId) {
            seConnecter(user);
        }
        // A fresh router starts at `location`, so nothing of the navigation done under the
        // previous router is carried over.
        router = std::make_unique<routing::Router>(
            routing::RouterConfig{.routes = appRouteTable(*scope), .initialLocation = location});
        view = std::make_unique<routing::RouterView>(router.get());
        view->resize(1280, 720);
        view->show();
        drainEvents();
    }
    // The statement page on March 2026, showing `etat` once loaded.
    EtatVacationPage* ouvrirEtat(const Json& etat, const User& user = utilisateur("u1")) {
        // Registered before the page opens, so that a request sent while it is being built already
        // gets this answer.
        server.on("GET", "/vacataires/etat-mensuel", Reply::json(etat));
        ouvrir(AppRoutes::vacatairesEtat, user);
        // The month lives in the scope and would otherwise keep whatever an earlier opening in the
        // same test had left there.
        scope->read(moisVacationProvider.notifier()).set(QDate(2026, 3, 1));
        // Forces a new request. On a second call with the same month and user, the provider could
        // still hold the previous statement.
        scope->invalidate(etatVacationProvider);
        // Three things must hold: no load is running, the result is a success and not a reported
        // failure, and it is for the month of `etat`. A refresh may keep the old value while
        // loading, so hasValue alone would accept a stale statement.
        const auto lu = [&] {
            const auto v = scope->read(etatVacationProvider);
            return !v.isLoading() && v.hasValue() && v.value().isSuccess() && v.value().value().moisPaie == etat["moisPaie"].get<std::string>().c_str();
        };
        // EXPECT and not ASSERT, because googletest's fatal assertions need a function returning
        // void. A failure is recorded and p is returned as it is, null if another page is shown.
        auto* p = page<EtatVacationPage>();
        EXPECT_TRUE(p && spinUntil(lu));
        drainEvents();
        return p;
    }
    // Null when the current page is of another type, which lets tests use it as a wait condition
    // during navigation.
    template <typename P> P* page() const { return qobject_cast<P*>(view->currentPage()); }
    // An empty string means that no bar is shown, so waiting for a non-empty text waits for the
    // bar to appear.
    QString snackBar() const {
        auto* s = ui::currentSnackBar(view.get());
        return s ? s->text() : QString();
    }
    // Reads the month from the last request received, not from the page, so a test can tell what
    // was asked apart from what is displayed. Empty until a request has arrived.
    QString dernierMois() const {
        const auto r = server.requestsTo("GET", "/vacataires/etat-mensuel");
        return r.empty() ? QString() : r.back().queryItems.queryItemValue(QStringLiteral("moisPaie"));
    }

    std::unique_ptr<routing::Router> router;
    std::unique_ptr<routing::RouterView> view;
    bool demarre_ = false;
    // Must be declared before sinkActif, which is initialised from it; members are built in
    // declaration order and destroyed in reverse.
    std::shared_ptr<pdf::MemoryPrintSink> sink = std::make_shared<pdf::MemoryPrintSink>();
    pdf::ScopedPrintSink sinkActif{sink};
};

// ---- Statement page ----

TEST_F(EtatPages, AStatementWithoutLinesShowsOnlyItsMessage) {
    // With no line at all the body switches to the "info" state, and the closing button is not
    // created, as opposed to being disabled.
    auto* p = ouvrirEtat(etatJsonEtatPages(Json::array(), false));
    ASSERT_EQ(p->etatCorps(), QStringLiteral("info"));
    EXPECT_EQ(p->info()->text(),
              QStringLiteral("Aucun contrat de vacation actif sur ce mois.\nCréez d'abord les contrats (page Vacataires)."));
    EXPECT_EQ(p->bouton(QStringLiteral("Clôturer")), nullptr);
    // Loaded, so the app bar's print is there; printing says nothing is to print.
    EXPECT_TRUE(p->boutonImprimer()->isEnabled());
    p->boutonImprimer()->click();
    EXPECT_EQ(snackBar(), QStringLiteral("Aucune heure saisie pour ce mois."));
    // Lets pending events run first, so that a job started by the click would have reached the
    // sink before it is checked for emptiness.
    drainEvents();
    EXPECT_TRUE(sink->printed.empty());
}

// Walks back from March 2026 to December 2025 and forward again to January 2026, checking both the
// label and the month sent to the service.
TEST_F(EtatPages, MonthBarStopsAtTheCurrentMonthAndRollsOverYears) {
    auto* p = ouvrirEtat(etatJsonEtatPages(Json::array(), false));
    EXPECT_EQ(p->boutonMois()->text(), QStringLiteral("Mars 2026"));
    EXPECT_FALSE(p->moisSuivant()->isEnabled());
    // It looks so: greyed, without the ink of the arrow that still works.
    const QColor encre = AppTheme::light().colors().onSurface;
    // Counts pixels within 40 of the theme's ink colour in a grab of each arrow. The enabled arrow
    // must have some and the disabled one none, so a button that is disabled but still drawn dark
    // fails.
    EXPECT_GT(pixelsNear(p->moisPrecedent()->grab().toImage(), encre, 40), 0);
    EXPECT_EQ(pixelsNear(p->moisSuivant()->grab().toImage(), encre, 40), 0);
    EXPECT_EQ(dernierMois(), QStringLiteral("2026-03"));
    p->moisPrecedent()->click();
    ASSERT_TRUE(spinUntil([&] { return p->boutonMois()->text() == QStringLiteral("Février 2026"); }));
    EXPECT_TRUE(p->moisSuivant()->isEnabled());
    EXPECT_GT(pixelsNear(p->moisSuivant()->grab().toImage(), encre, 40), 0);
    p->moisPrecedent()->click();
    // Two clicks with no wait between them go from February through January to December. The wait
    // is on the last request, so it does not matter whether January was requested on the way.
    p->moisPrecedent()->click();
    ASSERT_TRUE(spinUntil([&] { return dernierMois() == QStringLiteral("2025-12"); }));
    EXPECT_EQ(p->boutonMois()->text(), QStringLiteral("Décembre 2025"));
    p->moisSuivant()->click();
    ASSERT_TRUE(spinUntil([&] { return dernierMois() == QStringLiteral("2026-01"); }));
}

TEST_F(EtatPages, ThePickerOpensWithinItsBoundsAndSetsTheMonthOfThePickedDay) {
    auto* p = ouvrirEtat(etatJsonEtatPages(Json::array(), false));
    // Reached with the arrow, before the picker's first day (1 January 2024).
    scope->read(moisVacationProvider.notifier()).set(QDate(2023, 11, 1));
    // Lets the page take in the new month before the picker is opened from it.
    drainEvents();
    p->boutonMois()->click();
    auto* choix = p->findChild<ui::DatePickerDialog*>();
    ASSERT_NE(choix, nullptr);
    EXPECT_EQ(choix->helpText(), QStringLiteral("Mois de l'état (n'importe quel jour)"));
    // November 2023 lies before the picker's first day, so the proposed date is moved up to that
    // day. The month itself has not changed yet, as the cancellation below shows.
    EXPECT_EQ(choix->date(), QDate(2024, 1, 1));
    choix->cancelButton()->click();
    // Gives the cancelled dialog the chance to be deleted. findChild returns the first match, so a
    // leftover dialog could be taken for the new one.
    drainEvents();
    EXPECT_EQ(scope->read(moisVacationProvider), QDate(2023, 11, 1));
    p->boutonMois()->click();
    choix = p->findChild<ui::DatePickerDialog*>();
    ASSERT_NE(choix, nullptr);
    // Accepting without picking takes the proposed day, 1 January 2024, and the page moves from
    // November 2023 to January 2024.
    choix->okButton()->click();
    ASSERT_TRUE(spinUntil([&] { return p->boutonMois()->text() == QStringLiteral("Janvier 2024"); }));
}

// Opens the page first as a user with an establishment, then as a super administrator without one.
// Only the second sees the list, and the chosen id travels as a query item.
TEST_F(EtatPages, OnlyAUserWithoutEstablishmentChoosesOneAndTheChoiceIsSent) {
    server.on("GET", "/etablissements", Reply::json(Json::array({{{"id", "e1"}, {"nom", "Lycée Nord"}},
                                                                  {{"id", "e2"}, {"nom", "Lycée Sud"}}})));
    {
        auto* p = ouvrirEtat(etatJsonEtatPages(Json::array(), false));
        // isHidden tells whether the widget itself was hidden, whereas isVisible would also depend
        // on its parents being shown.
        EXPECT_TRUE(p->choixEtablissement()->isHidden());
    }
    // Drops the first user's requests, so the check on etablissementId below sees only those of
    // the super administrator.
    server.clearRequests();
    auto* p = ouvrirEtat(etatJsonEtatPages(Json::array(), false), utilisateur("admin", UserRole::superAdmin, std::nullopt));
    ASSERT_FALSE(p->choixEtablissement()->isHidden());
    ASSERT_TRUE(spinUntil([&] { return p->etablissements()->count() == 2; }));
    EXPECT_EQ(p->etablissements()->itemText(1), QStringLiteral("Lycée Sud"));
    // Until a choice is made the request must leave the parameter out, rather than send the first
    // entry of the list.
    for (const auto& r : server.requestsTo("GET", "/vacataires/etat-mensuel"))
        EXPECT_FALSE(r.queryItems.hasQueryItem(QStringLiteral("etablissementId")));
    server.clearRequests();
    p->etablissements()->setCurrentIndex(1);
    // QComboBox emits activated only when a user picks an entry, not on setCurrentIndex, so the
    // test sends the signal itself. Index 1 is the second establishment, hence "e2" below.
    emit p->etablissements()->activated(1);
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/vacataires/etat-mensuel") >= 1; }));
    EXPECT_EQ(server.requestsTo("GET", "/vacataires/etat-mensuel").back().queryItems.queryItemValue(
                  QStringLiteral("etablissementId")),
              QStringLiteral("e2"));
}

// One line that has not been entered is enough to show the content, but not to close or print:
// both buttons are present and disabled, and the paid count does not exist in an open month.
TEST_F(EtatPages, NothingEnteredShowsClosingDisabled) {
    Json l = ligneEtatPages("c1", "Awa Diallo", 0);
    l["saisie"] = false;
    l["brut"] = 0;
    auto* p = ouvrirEtat(etatJsonEtatPages(Json::array({l}), false));
    ASSERT_EQ(p->etatCorps(), QStringLiteral("contenu"));
    ASSERT_NE(p->bouton(QStringLiteral("Clôturer le mois")), nullptr);
    EXPECT_FALSE(p->bouton(QStringLiteral("Clôturer le mois"))->isEnabled());
    EXPECT_FALSE(p->bouton(QStringLiteral("Imprimer l'état"))->isEnabled());
    EXPECT_EQ(p->texte("payees"), nullptr);
    EXPECT_EQ(p->texte("statut")->text(),
              QStringLiteral("Non clôturé : les heures restent modifiables (état imprimé « provisoire »)."));
    EXPECT_TRUE(p->boutonColonnes()->isEnabled());
}

// Two closed statements. In the first, one of two lines has a receipt, so one is left: "Payer (1)"
// and the first colour. In the second all three are paid, so the button is gone and the icon takes
// the second colour.
TEST_F(EtatPages, PaidCountIconAndPaymentButtonFollowTheLinesLeftToPay) {
    struct Cas {
        Json lignes;
        // Null means that the payment button must not exist.
        const char* payer;
        QRgb couleur;
        const char* payees;
    };
    const std::vector<Cas> cas{
        {Json::array({ligneEtatPages("c1", "Awa Diallo", 20000), ligneEtatPages("c2", "Ibrahim Souley", 30000, "Q-1")}), "Payer (1)",
         0xD97706, "Payées : 1 / 2 · net payé "},
        {Json::array({ligneEtatPages("c1", "A", 10000, "Q-1"), ligneEtatPages("c2", "B", 10000, "Q-2"), ligneEtatPages("c3", "C", 10000, "Q-3")}),
         nullptr, 0x15803D, "Payées : 3 / 3 · net payé "},
    };
    for (const Cas& c : cas) {
        auto* p = ouvrirEtat(etatJsonEtatPages(c.lignes, true));
        ASSERT_EQ(p->etatCorps(), QStringLiteral("contenu"));
        EXPECT_TRUE(p->texte("payees")->text().startsWith(QString::fromUtf8(c.payees))) << p->texte("payees")->text().toStdString();
        // QRgb carries alpha in its top byte, so an opaque 0xFFD97706 has to be masked to compare
        // equal to 0xD97706.
        EXPECT_EQ(p->texte("iconePayees")->property("couleur").value<QColor>().rgb() & 0xFFFFFF, c.couleur);
        // The button is found by "Payer" although its text also holds the count, so presence and
        // text are checked separately.
        EXPECT_EQ(p->bouton(QStringLiteral("Payer")) != nullptr, c.payer != nullptr);
        if (c.payer) {
            EXPECT_EQ(p->bouton(QStringLiteral("Payer"))->text(), QString::fromUtf8(c.payer));
        }
        EXPECT_EQ(p->bouton(QStringLiteral("Clôturer")), nullptr);
        EXPECT_NE(p->bouton(QStringLiteral("Quittances")), nullptr);
        EXPECT_FALSE(p->boutonColonnes()->isEnabled());
        EXPECT_TRUE(p->texte("statut")->text().startsWith(QStringLiteral("Clôturé le 04/03/2026 à 10:00 par Awa")));
    }
}

// The statement is the same closed one each time and only the role varies. The id is built from
// the role's index, so each pass signs in as another user.
TEST_F(EtatPages, OnlyHeadsAndSuperAdministratorsSeeReopening) {
    for (const auto& [role, voit] : std::vector<std::pair<UserRole, bool>>{
             {UserRole::superAdmin, true}, {UserRole::directeurEtablissement, true}, {UserRole::comptable, false}}) {
        auto* p = ouvrirEtat(etatJsonEtatPages(Json::array({ligneEtatPages("c1", "A", 10000)}), true),
                             utilisateur(QStringLiteral("u-%1").arg(role.index()), role));
        EXPECT_EQ(p->bouton(QStringLiteral("Rouvrir")) != nullptr, voit) << role.code().toStdString();
    }
}

// Covers the choices made for a tapped line. A receipt opens the receipt, even in an open month.
// Without one, a closed month offers payment if the net is above zero and otherwise only a
// message, while an open month opens the entry of hours.
TEST_F(EtatPages, ATapOpensWhatTheLineAndMonthAllow) {
    Json zero = ligneEtatPages("c3", "Zéro Net", 0);
    auto* p = ouvrirEtat(etatJsonEtatPages(Json::array({ligneEtatPages("c1", "A payer", 20000), ligneEtatPages("c2", "Payé", 30000, "Q-1"), zero}), true));
    // Row 2 is the line with a net of 0: nothing to pay, and the month is closed, so no dialog may
    // open.
    p->toucherLigne(2);
    EXPECT_EQ(snackBar(), QStringLiteral("État clôturé : les heures ne sont plus modifiables."));
    EXPECT_EQ(p->findChildren<QDialog*>().size(), 0);
    p->toucherLigne(0);
    auto* payer = p->findChild<PayerEtatDialog*>();
    ASSERT_NE(payer, nullptr);
    EXPECT_EQ(payer->windowTitle(), QStringLiteral("Payer A payer"));
    payer->reject();
    drainEvents();

    // A reopened month has no "cloture" but keeps the last reopening, which is what turns the
    // status text into "à reclôturer".
    Json rouvert = etatJsonEtatPages(Json::array({ligneEtatPages("c1", "A saisir", 20000), ligneEtatPages("c2", "Payé", 30000, "Q-1")}), false);
    rouvert["derniereReouverture"] = {{"le", "2026-03-05T14:30:00"}, {"par", "Awa"}, {"motif", ""}};
    // p is assigned again because ouvrirEtat destroyed the page it pointed to.
    p = ouvrirEtat(rouvert);
    EXPECT_EQ(p->texte("statut")->text(), QStringLiteral("Rouvert le 05/03/2026 à 14:30 par Awa — à reclôturer"));
    p->toucherLigne(1);
    EXPECT_NE(p->findChild<QuittanceLigneDialog*>(), nullptr);
    EXPECT_EQ(p->findChild<LigneEtatDialog*>(), nullptr);
    // The receipt is dismissed before the next tap, so the dialog found afterwards comes from that
    // tap.
    p->findChild<QuittanceLigneDialog*>()->reject();
    drainEvents();
    p->toucherLigne(0);
    EXPECT_NE(p->findChild<LigneEtatDialog*>(), nullptr);
}

TEST_F(EtatPages, ClosingAsksThenShowsARefusalInRed) {
    auto* p = ouvrirEtat(etatJsonEtatPages(Json::array({ligneEtatPages("c1", "A", 20000), ligneEtatPages("c2", "B", 30000)}), false));
    // The refusal answers a single request; the count of 1 further down shows that the page does
    // not send the closing again by itself.
    server.once("POST", "/vacataires/etat-mensuel/cloture", Reply::json(409, {{"message", "Des lignes sont incomplètes."}}));
    p->bouton(QStringLiteral("Clôturer le mois"))->click();
    auto* d = p->findChild<ui::ConfirmDialog*>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->titleLabel()->text(), QStringLiteral("Clôturer mars 2026 ?"));
    // The total is the sum of the two nets, 20000 + 30000. The month is in lower case inside the
    // sentence, unlike on the month button.
    EXPECT_EQ(d->textLabel()->text(),
              QStringLiteral("2 vacataire(s), net total ") + fcfa("50 000") +
                  QStringLiteral(".\n\nAprès la clôture, plus aucune heure ni retenue ne pourra être modifiée pour ce mois. "
                                 "Seule la direction pourra rouvrir l'état, avec un motif."));
    EXPECT_EQ(d->actionButton()->text(), QStringLiteral("Clôturer"));
    d->actionButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !snackBar().isEmpty(); }));
    EXPECT_EQ(snackBar(), QStringLiteral("Des lignes sont incomplètes."));
    EXPECT_EQ(ui::currentSnackBar(view.get())->kind(), ui::SnackBarKind::Error);
    EXPECT_EQ(server.count("POST", "/vacataires/etat-mensuel/cloture"), 1);
    // A refused closing leaves the statement on screen.
    EXPECT_EQ(p->etatCorps(), QStringLiteral("contenu"));
}

// The sink keeps its jobs in order, so job 0 is the statement and job 1 the receipts. Three paid
// lines give three pages within that one job.
TEST_F(EtatPages, PrintsTheStatementLandscapeAndTheReceiptsInOneJob) {
    auto* p = ouvrirEtat(etatJsonEtatPages(
        Json::array({ligneEtatPages("c1", "A", 10000, "Q-1"), ligneEtatPages("c2", "B", 10000, "Q-2"), ligneEtatPages("c3", "C", 10000, "Q-3")}), true));
    p->bouton(QStringLiteral("Imprimer l'état"))->click();
    ASSERT_TRUE(spinUntil([&] { return sink->printed.size() == 1; }));
    EXPECT_EQ(sink->printed[0].jobName, QStringLiteral("Etat_vacations_2026-03"));
    EXPECT_EQ(sink->printed[0].document.pages.at(0).format, pdf::PageFormat::a4().landscape());
    p->bouton(QStringLiteral("Quittances"))->click();
    ASSERT_TRUE(spinUntil([&] { return sink->printed.size() == 2; }));
    EXPECT_EQ(sink->printed[1].jobName, QStringLiteral("Quittances_vacations_2026-03"));
    EXPECT_EQ(sink->printed[1].document.pageCount(), 3);
}

// An AnswerGate holds back the reply so the page can be examined while a request is under way. The
// refresh must keep one row until the release brings two, while a change of month must go to
// "chargement" at once.
TEST_F(EtatPages, RefreshKeepsTheShownStatementUntilTheAnswer) {
    auto* p = ouvrirEtat(etatJsonEtatPages(Json::array({ligneEtatPages("c1", "Awa Diallo", 20000)}), false));
    ASSERT_EQ(p->modele()->rowCount(), 1);
    auto gate = std::make_shared<AnswerGate>();
    server.on("GET", "/vacataires/etat-mensuel",
              Reply::json(etatJsonEtatPages(Json::array({ligneEtatPages("c1", "Awa Diallo", 20000), ligneEtatPages("c2", "B", 1000)}), false))
                  .heldBy(gate));
    server.clearRequests();
    // The key event goes to the page, so it needs the focus for F5 to work as it would for a user.
    p->setFocus();
    QTest::keyClick(p, Qt::Key_F5);
    ASSERT_TRUE(spinUntil([&] { return gate->waiting() == 1; }));
    // The request is now held at the service. Running the pending events gives the page every
    // chance to switch to the loading state before the check that it did not.
    drainEvents();
    EXPECT_EQ(p->etatCorps(), QStringLiteral("contenu"));
    EXPECT_EQ(p->modele()->rowCount(), 1);
    gate->release();
    ASSERT_TRUE(spinUntil([&] { return p->modele()->rowCount() == 2; }));

    // Another month is another statement: the old one is not shown meanwhile.
    auto gate2 = std::make_shared<AnswerGate>();
    server.on("GET", "/vacataires/etat-mensuel", Reply::json(etatJsonEtatPages(Json::array(), false, "2026-02")).heldBy(gate2));
    p->moisPrecedent()->click();
    ASSERT_TRUE(spinUntil([&] { return gate2->waiting() == 1; }));
    drainEvents();
    EXPECT_EQ(p->etatCorps(), QStringLiteral("chargement"));
    gate2->release();
    // The February answer has no lines, so its arrival shows as "info" and not as "contenu".
    ASSERT_TRUE(spinUntil([&] { return p->etatCorps() == QLatin1String("info"); }));
}

// Builds the card's texts straight from the model, with no page or service. Sites with zero hours
// are left out of the subtitle, and hours use a decimal comma.
TEST(EtatLigneTextes, SubtitleShowsSitesWithHoursAndDeductions) {
    EtatVacation etat;
    etat.colonnes = {QStringLiteral("LES PALMIERS"), QStringLiteral("ANNEXE"), QStringLiteral("AUTRES")};
    LigneEtatVacation l;
    l.nomComplet = QStringLiteral("Awa Diallo");
    l.heures = {0, 7.5, 0};
    l.isb = 1500;
    l.saisie = true;
    l.net = 20000;
    // No discipline is set at this point, hence the placeholder, and the deductions come from isb
    // alone.
    EXPECT_EQ(LigneCard::depuis(etat, l).sousTitre,
              QStringLiteral("Discipline à préciser\nANNEXE : 7,5 h\nRetenues : ") + fcfa("1 500"));
    EXPECT_EQ(LigneCard::depuis(etat, l).texteNote, QStringLiteral("net"));
    l.isb = 0;
    l.heures = {0, 0, 0};
    l.discipline = QStringLiteral("Anatomie");
    EXPECT_EQ(LigneCard::depuis(etat, l).sousTitre, QStringLiteral("Anatomie\nAucune heure saisie"));
    // An event with no details is enough: the presence of `cloture` closes the month, not its
    // content.
    etat.cloture = EvenementEtat{};
    EXPECT_EQ(LigneCard::depuis(etat, l).texteNote, QStringLiteral("net · à payer"));
    l.saisie = false;
    // The net is still 20000 in the model, but a line that has not been entered shows no amount.
    EXPECT_TRUE(LigneCard::depuis(etat, l).net.isEmpty());
}

// With no author given, the "par" part is dropped and the motive follows the time directly, in
// guillemets.
TEST(EtatLigneTextes, ReopeningWithMotiveQuotesIt) {
    EtatVacation etat;
    etat.derniereReouverture = EvenementEtat{QDateTime(QDate(2026, 3, 5), QTime(14, 30)), std::nullopt, QStringLiteral("Erreur")};
    EXPECT_EQ(ResumeEtat::depuis(etat).texteStatut, QStringLiteral("Rouvert le 05/03/2026 à 14:30 : « Erreur » — à reclôturer"));
}

// ---- Adjunct-teachers page ----

Json contrat(const char* ref, const char* statut) {
    // Holds just the basic fields, so a test adds exactly those whose line on the card it wants to
    // see.
    return {{"id", ref}, {"reference", ref}, {"statut", statut}, {"tauxHoraireFcfa", 5000}};
}

// Each contract covers other cases: the first has a year, a ceiling and hours to report, the
// second almost nothing, the third a payment and an end date. Optional lines must be absent, not
// empty, when their data is missing.
TEST_F(EtatPages, ContractCardsShowTheirLines) {
    Json a = contrat("CTR-1", "archive");
    a["anneeAcademique"] = "2025-2026";
    a["dateDebut"] = "2025-10-01";
    a["heuresAPayer"] = 7.5;
    a["enseignantNom"] = "Awa Diallo";
    a["heuresMaxContrat"] = 120;
    Json b = contrat("CTR-2", "suspendu");
    Json c = contrat("CTR-3", "actif");
    // Not in ISO form, so it cannot be reformatted and is shown as received, whereas the end date
    // becomes 30/06/2026.
    c["dateDebut"] = "2025/10/01";
    c["dateFin"] = "2026-06-30";
    c["montantVerseFcfa"] = 37500;
    c["heuresPayees"] = 7.5;
    server.on("GET", "/vacataires/contrats", Reply::json(Json::array({a, b, c})));
    ouvrir(AppRoutes::vacataires);
    auto* p = page<VacatairesPage>();
    ASSERT_TRUE(p && spinUntil([&] { return p->cartes().size() == 3; }));
    const auto cartes = p->cartes();
    // This status has no label of its own and appears as sent, in grey, while "suspendu" is shown
    // as "Suspendu".
    EXPECT_EQ(cartes[0]->badge()->texte(), QStringLiteral("archive"));
    EXPECT_EQ(cartes[0]->badge()->couleur().rgb() & 0xFFFFFF, 0x9CA3AFu);
    EXPECT_EQ(cartes[1]->badge()->texte(), QStringLiteral("Suspendu"));
    EXPECT_EQ(cartes[0]->texte("enseignant")->text(), QStringLiteral("Awa Diallo"));
    EXPECT_EQ(cartes[1]->texte("enseignant"), nullptr);
    EXPECT_EQ(cartes[0]->texte("taux")->text(), fcfa("5 000") + QStringLiteral(" / heure · plafond 120 h"));
    EXPECT_EQ(cartes[0]->texte("dates")->text(), QStringLiteral("2025-2026 · depuis le 01/10/2025"));
    // With neither year nor start date the separator stays and a question mark stands in for the
    // date.
    EXPECT_EQ(cartes[1]->texte("dates")->text(), QStringLiteral(" · depuis le ?"));
    EXPECT_EQ(cartes[2]->texte("dates")->text(), QStringLiteral(" · depuis le 2025/10/01 jusqu'au 30/06/2026"));
    EXPECT_EQ(cartes[0]->texte("aReporter")->text(), QStringLiteral("Séances saisies : 7,5 h — à reporter sur l'état du mois"));
    EXPECT_EQ(cartes[1]->texte("aReporter"), nullptr);
    EXPECT_EQ(cartes[1]->texte("verse"), nullptr);
    EXPECT_EQ(cartes[2]->texte("verse")->text(), QStringLiteral("Déjà versé : ") + fcfa("37 500") + QStringLiteral(" (7,5 h)"));
}

TEST_F(EtatPages, ContractListStates) {
    server.on("GET", "/vacataires/contrats", Reply::json(403, {{"message", "Accès réservé"}}));
    ouvrir(AppRoutes::vacataires);
    auto* p = page<VacatairesPage>();
    ASSERT_TRUE(spinUntil([&] { return p->etatCorps() == QLatin1String("message"); }));
    EXPECT_EQ(p->message()->texte(), QStringLiteral("Accès réservé"));
    EXPECT_EQ(p->message()->icone(), QStringLiteral("warning"));
    // Replaces the 403, so the refresh gets an empty list. That uses the same message widget as
    // the error, with another text.
    server.on("GET", "/vacataires/contrats", Reply::json(Json::array()));
    p->boutonActualiser()->click();
    ASSERT_TRUE(spinUntil([&] { return p->message()->texte() == QStringLiteral("Aucun contrat de vacation."); }));
}

// Follows one router through both pages. From an adjunct-teachers page opened directly, back leads
// to the dashboard; from the statement page opened by its button, it leads back to the adjunct
// teachers.
TEST_F(EtatPages, BackArrowsAndTheSuccessShownAboveTheStatementPage) {
    ouvrir(AppRoutes::vacataires);
    page<VacatairesPage>()->boutonRetour()->click();
    ASSERT_TRUE(spinUntil([&] { return router->location() == AppRoutes::dashboard; }));

    router->go(AppRoutes::vacataires);
    drainEvents();
    server.on("GET", "/vacataires/etat-mensuel", Reply::json(etatJsonEtatPages(Json::array({ligneEtatPages("c1", "A", 20000)}), false)));
    server.on("POST", "/vacataires/etat-mensuel/cloture", Reply::json({{"ok", true}}));
    page<VacatairesPage>()->boutonEtat()->click();
    ASSERT_TRUE(spinUntil([&] { return page<EtatVacationPage>() != nullptr; }));
    auto* etat = page<EtatVacationPage>();
    ASSERT_TRUE(spinUntil([&] { return etat->etatCorps() == QLatin1String("contenu"); }));
    etat->bouton(QStringLiteral("Clôturer le mois"))->click();
    etat->findChild<ui::ConfirmDialog*>()->actionButton()->click();
    ASSERT_TRUE(spinUntil([&] { return snackBar() == QStringLiteral("État du mois clôturé."); }));
    EXPECT_EQ(ui::currentSnackBar(view.get())->kind(), ui::SnackBarKind::Success);
    EXPECT_TRUE(ui::currentSnackBar(view.get())->isVisible());
    // The action's state has returned to idle once the success is shown, so the same success is
    // not left there to be announced again.
    EXPECT_TRUE(scope->read(vacActionProvider).is<VacIdle>());
    EXPECT_EQ(view->currentPage(), etat);

    etat->boutonRetour()->click();
    ASSERT_TRUE(spinUntil([&] { return page<VacatairesPage>() != nullptr; }));
    EXPECT_EQ(router->location(), AppRoutes::vacataires);
}

} // namespace
