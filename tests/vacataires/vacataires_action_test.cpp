/*
 * Runs the actions on the monthly statement against a test server and checks the states they pass
 * through, the message they end with and the data they cause to be read again. The fixture first
 * opens the reads that an action may refresh, waits for them and clears the request log. From then
 * on, each GET counted is a reload. An action returns its failure, null on success, while its
 * message arrives through the listened state. The last tests cover the chosen month and
 * establishment, which decide the query of the statement.
 */
#include "features/vacataires/presentation/providers/vacataires_providers.h"
#include "support/dashboard_fixture.h"
#include "sync_scope.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;
using namespace korvane::vacataires;

namespace {

// The month is a parameter so that answers can be told apart when several are in flight.
Json etatJson(const char* mois) {
    return {{"moisPaie", mois},
            {"colonnes", {"LES PALMIERS", "ANNEXE PLATEAU", "AUTRES"}},
            {"lignes", Json::array({{{"contratId", "c1"}, {"brut", 10000}, {"net", 9800}}})}};
}

// The replies are registered before demarrer(), and the subscriptions opened after it. A test that
// adds a read to the set must add it in three places: the listeners, attendre() and
// rechargements().
class VacAction : public ScopeFixture {
protected:
    VacAction()
        : ScopeFixture({sessionUserIdProvider.overrideWith(sessionUserIdOverride)}) {
        // A date in January makes the previous month fall in the year before, 2025-12, so the
        // change of year is covered by every default.
        clock.set(QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC));
        server.on("GET", "/vacataires/etat-mensuel", Reply::json(etatJson("2025-12")));
        server.on("GET", "/vacataires/contrats", Reply::json(Json::array({{{"id", "c1"}}})));
        server.on("GET", "/vacataires/seances", Reply::json(Json::array()));
        server.on("GET", "/vacataires/contrats/c1/quittances", Reply::json(Json::array()));
        server.on("GET", "/vacataires/contrats/c2/quittances", Reply::json(Json::array()));
        demarrer(utilisateur("u1"));
        // Records changes only: the idle state at the start is not in etats, so a first action
        // begins its list with "submitting".
        ecoute = scope->listen(vacActionProvider, [this](const VacActionState& etat) {
            if (etat.is<VacIdle>())
                etats.push_back("idle");
            if (etat.is<VacSubmitting>())
                etats.push_back("submitting");
            if (const auto* s = etat.as<VacSuccess>())
                etats.push_back(s->message);
        });
        abonnements.push_back(scope->listen(etatVacationProvider, [](const auto&) {}));
        abonnements.push_back(scope->listen(contratsListeProvider, [](const auto&) {}));
        abonnements.push_back(scope->listen(seancesProvider("c1"), [](const auto&) {}));
        abonnements.push_back(scope->listen(quittancesContratProvider("c1"), [](const auto&) {}));
        // Contract c2 is never acted on. Its receipts are listened to in order to show which
        // actions refresh the lists of other contracts as well.
        abonnements.push_back(scope->listen(quittancesContratProvider("c2"), [](const auto&) {}));
        attendre();
        // Drops the requests of the first load, so that the counts start from zero.
        server.clearRequests();
    }

    // Returns once none of the five reads is loading. A timeout fails the test, but ASSERT leaves
    // only this method, so the caller carries on.
    void attendre() {
        ASSERT_TRUE(spinUntil([&] {
            return !scope->read(etatVacationProvider).isLoading() && !scope->read(contratsListeProvider).isLoading() &&
                   !scope->read(seancesProvider("c1")).isLoading() &&
                   !scope->read(quittancesContratProvider("c1")).isLoading() &&
                   !scope->read(quittancesContratProvider("c2")).isLoading();
        }));
    }

    // Statement, contracts, sessions of c1, receipts of c1 and of c2 read again since the last clear.
    std::vector<int> rechargements() {
        // Waiting comes first and the remaining events are drained after it, so a late or repeated
        // request is still counted. The order of the numbers is the one used by Case::reloads.
        attendre();
        drainEvents();
        return {server.count("GET", "/vacataires/etat-mensuel"), server.count("GET", "/vacataires/contrats"),
                server.count("GET", "/vacataires/seances"),
                server.count("GET", "/vacataires/contrats/c1/quittances"),
                server.count("GET", "/vacataires/contrats/c2/quittances")};
    }

    VacActionNotifier& notifier() { return scope->read(vacActionProvider.notifier()); }

    std::vector<QString> etats;
    // Declared after etats and therefore destroyed before it, so the callback cannot write to a
    // vector that is already gone.
    state::Subscription ecoute;
    std::vector<state::Subscription> abonnements;
};

// Only the number and the net vary; the id and the contract are the same for every receipt, even
// in a list of three.
Json paiementJson(const char* numero, qint64 net) {
    return {{"id", "p1"}, {"numeroQuittance", numero}, {"contratId", "c1"}, {"montantNet", net}};
}

} // namespace

TEST_F(VacAction, EachSuccessGivesItsMessageAndReloadsWhatItChanged) {
    server.on("POST", "/vacataires/contrats", Reply::json(201, {{"id", "c9"}, {"reference", "CTR-2026-009"}}));
    server.on("POST", "/vacataires/seances/lot", Reply::json({{"saisies", 2}}));
    server.on("DELETE", "/vacataires/seances/s1", Reply::empty(204));
    server.on("PUT", "/vacataires/colonnes-etat", Reply::json({{"colonnes", {"A", "B", "C"}}}));
    server.on("POST", "/vacataires/etat-mensuel/cloture", Reply::empty(204));
    server.on("POST", "/vacataires/etat-mensuel/reouverture", Reply::empty(204));
    server.on("POST", "/vacataires/paiements/p1/annuler", Reply::json(paiementJson("Q-1", 50000)));
    struct Case {
        const char* name;
        // Kept as a function so that the action runs inside the loop, after the requests and
        // states of the previous case have been cleared.
        std::function<FailurePtr()> action;
        QString message;
        std::vector<int> reloads; // statement, contracts, sessions c1, receipts c1, receipts c2
    };
    // Changing sessions also refreshes the contracts, while columns, closing and reopening touch
    // the statement alone. Cancelling a receipt refreshes the receipts of c2 too, although the
    // receipt belongs to c1.
    const std::vector<Case> cases{
        {"contract", [&] { return run(notifier().creerContrat({})); }, "Contrat créé : CTR-2026-009", {0, 1, 0, 0, 0}},
        {"sessions", [&] { return run(notifier().saisirSeances("c1", "", {{"2026-01-05", 2, "cours_regulier"}})); },
         "2 séance(s) enregistrée(s).", {0, 1, 1, 0, 0}},
        {"session removed", [&] { return run(notifier().supprimerSeance("c1", "s1")); }, "Séance supprimée.",
         {0, 1, 1, 0, 0}},
        {"columns", [&] { return run(notifier().definirColonnes({"A", "B", "C"})); },
         "Colonnes de l'état enregistrées.", {1, 0, 0, 0, 0}},
        {"closing", [&] { return run(notifier().cloturerEtat()); }, "État du mois clôturé.", {1, 0, 0, 0, 0}},
        {"reopening", [&] { return run(notifier().rouvrirEtat("Erreur")); },
         "État rouvert : les heures sont de nouveau modifiables.", {1, 0, 0, 0, 0}},
        {"receipt cancelled", [&] { return run(notifier().annulerPaiement("p1", "Doublon")); },
         "Quittance Q-1 annulée.", {1, 1, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        server.clearRequests();
        etats.clear();
        EXPECT_FALSE(c.action()) << c.name;
        // No "idle" follows a success: the message is the last state, and it stays until the next
        // action.
        EXPECT_EQ(etats, (std::vector<QString>{"submitting", c.message})) << c.name;
        EXPECT_EQ(rechargements(), c.reloads) << c.name;
    }
}

TEST_F(VacAction, StatementEntryAndPaymentMessages) {
    // The message depends on the count in the reply, not on what was sent: both calls send an
    // empty entry, but 0 reads as a removal and 1 as a recording.
    server.once("PUT", "/vacataires/etat-mensuel", Reply::json({{"enregistrees", 0}}));
    EXPECT_FALSE(run(notifier().saisirEtat({})));
    EXPECT_EQ(etats.back(), "Ligne retirée de l'état.");
    server.once("PUT", "/vacataires/etat-mensuel", Reply::json({{"enregistrees", 1}}));
    EXPECT_FALSE(run(notifier().saisirEtat({})));
    EXPECT_EQ(etats.back(), "Heures enregistrées.");
    // Two entries were saved since the last clear, hence two reads of the statement and none of
    // anything else.
    EXPECT_EQ(rechargements(), (std::vector<int>{2, 0, 0, 0, 0}));

    // Covers none, one and several receipts. Only a single receipt is named with its net; from
    // several on, the message gives just their number.
    const struct {
        Json quittances;
        QString message;
        size_t crees;
    } cas[] = {
        {Json::array(), "Rien à payer.", 0},
        {Json::array({paiementJson("Q-1", 50000)}), QString::fromUtf8("Quittance Q-1 : net 50\u00a0000\u00a0FCFA"), 1},
        {Json::array({paiementJson("Q-1", 1), paiementJson("Q-2", 1), paiementJson("Q-3", 1)}),
         "3 quittances créées.", 3},
    };
    for (const auto& c : cas) {
        server.clearRequests();
        server.once("POST", "/vacataires/etat-mensuel/payer", Reply::json({{"quittances", c.quittances}}));
        // No contract list is passed here, unlike the failure test, which names c1. The result
        // pairs the failure with the receipts created.
        const auto [echec, paiements] = run(notifier().payerEtat(std::nullopt, "especes", ""));
        EXPECT_FALSE(echec);
        EXPECT_EQ(paiements.size(), c.crees);
        EXPECT_EQ(etats.back(), c.message);
        // Every receipt list already read is read again, even when nothing was paid.
        EXPECT_EQ(rechargements(), (std::vector<int>{1, 1, 0, 1, 1})) << c.message.toStdString();
    }
}

TEST_F(VacAction, AFailureReloadsNothingAndLeavesIdle) {
    server.on("POST", "/vacataires/etat-mensuel/payer",
              Reply::json(409, {{"message", "Clôturez d'abord l'état."}}));
    server.on("POST", "/vacataires/etat-mensuel/cloture", Reply::json(422, {{"message", "Aucune saisie."}}));
    // A refused payment gives both halves of the pair: the server's own message in the failure and
    // an empty list of receipts.
    const auto [echec, paiements] = run(notifier().payerEtat(QStringList{"c1"}, "especes", ""));
    ASSERT_TRUE(echec);
    EXPECT_EQ(echec->message(), "Clôturez d'abord l'état.");
    EXPECT_TRUE(paiements.empty());
    const FailurePtr cloture = run(notifier().cloturerEtat());
    ASSERT_TRUE(cloture);
    // The 422 status becomes a ValidationFailure, which callers can tell apart by type.
    EXPECT_TRUE(cloture->is<ValidationFailure>());
    // cloturerEtat() takes no argument; the month in the body is the one currently chosen, here
    // the default.
    EXPECT_EQ(server.requestsTo("POST", "/vacataires/etat-mensuel/cloture").back().json()["moisPaie"], "2025-12");
    // Each failure goes back to idle, so the next action can start and no old message remains in
    // the state.
    EXPECT_EQ(etats, (std::vector<QString>{"submitting", "idle", "submitting", "idle"}));
    EXPECT_TRUE(scope->read(vacActionProvider).is<VacIdle>());
    EXPECT_EQ(rechargements(), (std::vector<int>{0, 0, 0, 0, 0}));
}

TEST_F(VacAction, TheMonthStartsBeforeTheClocksAndAStaleAnswerIsDropped) {
    EXPECT_EQ(scope->read(moisVacationProvider), QDate(2025, 12, 1));
    EXPECT_EQ(moisCodeVacation(QDate(2025, 12, 1)), "2025-12");
    // The day is ignored and the year is padded to four digits, so 987 becomes "0987".
    EXPECT_EQ(moisCodeVacation(QDate(987, 3, 31)), "0987-03");

    // The two single-use replies are taken in order: the first request gets November's, held at
    // the gate, and the second gets October's at once.
    const auto lent = std::make_shared<AnswerGate>();
    server.once("GET", "/vacataires/etat-mensuel", Reply::json(etatJson("2025-11")).heldBy(lent));
    server.once("GET", "/vacataires/etat-mensuel", Reply::json(etatJson("2025-10")));
    std::vector<QString> vus;
    auto suivi = scope->listen(etatVacationProvider, [&](const auto& valeur) {
        if (valeur.hasValue() && valeur.value().isSuccess())
            vus.push_back(valeur.value().value().moisPaie);
    });
    scope->read(moisVacationProvider.notifier()).set(QDate(2025, 11, 20));
    // November's request must have reached the server before the month changes again; otherwise
    // October's request could take the held reply.
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/vacataires/etat-mensuel") == 1; }));
    scope->read(moisVacationProvider.notifier()).set(QDate(2025, 10, 1));
    attendre();
    // November's answer is let go only after October's is in place. Draining and waiting again
    // gives it every chance to overwrite the newer month.
    lent->release();
    drainEvents();
    attendre();
    // The listener saw October only, so the late answer was not shown even for a moment.
    EXPECT_EQ(vus, (std::vector<QString>{"2025-10"}));
    EXPECT_EQ(scope->read(etatVacationProvider).value().value().moisPaie, "2025-10");
    EXPECT_EQ(server.requestsTo("GET", "/vacataires/etat-mensuel").back().query, "moisPaie=2025-10");

    scope->read(etabVacationProvider.notifier()).set(QString("etab_2"));
    attendre();
    // The establishment is added to the query only once one is chosen; the earlier query has the
    // month alone.
    EXPECT_EQ(server.requestsTo("GET", "/vacataires/etat-mensuel").back().query,
              "moisPaie=2025-10&etablissementId=etab_2");
}

TEST_F(VacAction, AnotherUserStartsAfreshFromThePreviousMonth) {
    // Moves both choices away from their defaults, so that a value kept from the first user would
    // show.
    scope->read(moisVacationProvider.notifier()).set(QDate(2024, 6, 1));
    scope->read(etabVacationProvider.notifier()).set(QString("etab_2"));
    attendre();
    server.clearRequests();
    seConnecter(utilisateur("u2", UserRole::comptable));
    EXPECT_EQ(scope->read(moisVacationProvider), QDate(2025, 12, 1));
    EXPECT_FALSE(scope->read(etabVacationProvider).has_value());
    attendre();
    // At least one, as the exact number of reads during a change of user is not fixed; what
    // matters is that the last one asks for the default month with no establishment.
    EXPECT_GE(server.count("GET", "/vacataires/etat-mensuel"), 1);
    EXPECT_EQ(server.requestsTo("GET", "/vacataires/etat-mensuel").back().query, "moisPaie=2025-12");
}
