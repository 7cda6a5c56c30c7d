/*
 * Runs the staff and payroll actions against a scripted server and checks three effects of each:
 * the states the notifier passes through, the failure handed back to the caller, and which of the
 * two lists are read again. The fixture listens to the action state and turns it into texts, and
 * it counts list requests to detect reloads. Those counts mean something only after the lists have
 * settled and the earlier requests have been cleared, so the tests clear, act, wait and then
 * count.
 */
#include "framework/async/clock.h"
#include "rh_fixture.h"

using namespace korvane;
using namespace korvane::test;

namespace {

// The states the notifier went through, as texts.
class RhAction : public RhFixture {
protected:
    // The list replies are registered before demarrer(), so that the first reads find an answer.
    // The constructor ends by waiting for those reads and forgetting them, which lets each test
    // count from zero.
    RhAction() {
        server.on("GET", "/rh/employes", Reply::json(Json::array({employeJson("emp_1", "Awa", "Diallo")})));
        server.on("GET", "/rh/fiches-paie", Reply::json(Json::array({ficheJson("fp_1", "FP-001")})));
        demarrer(utilisateur("u1"));
        // Listening does not report the state already held: tests that never clear etats see
        // "submitting" as its first entry.
        ecoute = scope->listen(rhActionProvider, [this](const RhActionState& etat) {
            if (etat.is<RhIdle>())
                etats.push_back("idle");
            if (etat.is<RhSubmitting>())
                etats.push_back("submitting");
            if (const auto* s = etat.as<RhSuccess>())
                etats.push_back(s->message);
            if (const auto* e = etat.as<RhError>())
                etats.push_back("error: " + e->failure->message());
        });
        // The callbacks are empty because only the subscription matters: it keeps the list
        // observed, and its reloads are then seen as requests on the server.
        employes = scope->listen(employesListeProvider, [](const auto&) {});
        fiches = scope->listen(fichesListeProvider, [](const auto&) {});
        attendreListes();
        server.clearRequests();
    }

    // ASSERT_TRUE returns from the enclosing void function, so it cannot stand directly in the
    // constructor. On a time-out it marks the test as failed but leaves only this helper; the
    // caller goes on.
    void attendreListes() {
        ASSERT_TRUE(spinUntil([&] {
            return !scope->read(employesListeProvider).isLoading() &&
                   !scope->read(fichesListeProvider).isLoading();
        }));
    }
    // The lists read again since the last clearRequests(), once they settled.
    std::pair<int, int> rechargements() {
        // Counting comes last: a list still loading, or an event still queued, could otherwise add
        // a request after the count was taken.
        attendreListes();
        drainEvents();
        return {server.count("GET", "/rh/employes"), server.count("GET", "/rh/fiches-paie")};
    }

    std::vector<QString> etats;
    // Declared after etats and held by the derived class, the subscriptions are destroyed before
    // the vector their callback fills and before the fixture's scope.
    state::Subscription ecoute, employes, fiches;
};

} // namespace

TEST_F(RhAction, EachSuccessGivesItsMessageAndReloadsItsLists) {
    server.on("POST", "/rh/employes", Reply::json(201, employeJson("emp_9", "Issa", "Moussa", "RH-009")));
    server.on("PUT", "/rh/employes/emp_1", Reply::json(employeJson("emp_1", "Awa", "Diallo")));
    server.on("POST", "/rh/fiches-paie", Reply::json(201, ficheJson("fp_2", "FP-001", 98000)));
    server.on(
        "POST", "/rh/fiches-paie/lot",
        Reply::json({{"nbGenerees", 12}, {"dejaFaites", 3}, {"sansContrat", {"Awa Diallo", "Issa Moussa"}}}));
    server.on("POST", "/rh/fiches-paie/fp_1/verser",
              Reply::json(ficheJson("fp_1", "FP-001", 1, {{"statut", "payee"}})));
    server.on("POST", "/rh/fiches-paie/fp_1/annuler",
              Reply::json(ficheJson("fp_1", "FP-001", 1, {{"statut", "annulee"}})));
    // An action returns its failure, where a null pointer means success. The payment and
    // cancellation cases discard what run() gives and return a null pointer themselves, so for
    // those two the outcome is judged by the recorded states alone.
    struct Case {
        const char* name;
        std::function<FailurePtr()> action;
        QString message;
        std::pair<int, int> reloads; // staff, payslips
    };
    // Staff actions reload only the staff and payslip actions only the payslips. Preparing a
    // payslip with std::nullopt as contract leaves the staff alone, hence {0, 1}.
    const std::vector<Case> cases{
        {"creation", [&] { return run(notifier().creerEmploye({})); }, "Employé créé : RH-009", {1, 0}},
        {"change",
         [&] { return run(notifier().modifierEmploye("emp_1", {})); },
         "Awa Diallo : fiche mise à jour.",
         {1, 0}},
        {"payslip without new contract",
         [&] { return run(notifier().preparerPaie("emp_1", "etab_1", "2026-03", std::nullopt, {})).failure; },
         QString::fromUtf8("Fiche FP-001 — Net : 98\u00a0000\u00a0FCFA"),
         {0, 1}},
        {"batch",
         [&] { return run(notifier().genererPaieDuMois("etab_1")); },
         QString::fromUtf8(
             "12 fiche(s) générée(s) · 3 déjà faite(s) · sans contrat : Awa Diallo, Issa Moussa."),
         {0, 1}},
        {"payment",
         [&] {
             run(notifier().verser("fp_1", "especes", ""));
             return FailurePtr();
         },
         "Fiche versée.",
         {0, 1}},
        {"cancellation",
         [&] {
             run(notifier().annulerFiche("fp_1", "Erreur"));
             return FailurePtr();
         },
         "Fiche annulée : vous pouvez la refaire.",
         {0, 1}},
    };
    for (const Case& c : cases) {
        etats.clear();
        server.clearRequests();
        EXPECT_FALSE(c.action()) << c.name;
        EXPECT_EQ(etats, (std::vector<QString>{"submitting", c.message})) << c.name;
        EXPECT_EQ(rechargements(), c.reloads) << c.name;
        // Puts the notifier back for the next case. Whatever state this records is dropped by the
        // clear at the top of the loop.
        notifier().reset();
    }
}

TEST_F(RhAction, FailuresGoBackToIdleExceptPaymentAndCancellation) {
    server.on("POST", "/rh/employes", Reply::json(409, {{"message", "Matricule déjà pris."}}));
    server.on("POST", "/rh/fiches-paie/lot", Reply::empty(503));
    server.on("POST", "/rh/fiches-paie/fp_1/verser", Reply::json(409, {{"message", "Fiche déjà versée."}}));
    server.on("POST", "/rh/fiches-paie/fp_1/annuler", Reply::empty(404));

    const FailurePtr creation = run(notifier().creerEmploye({}));
    ASSERT_TRUE(creation);
    EXPECT_EQ(creation->message(), "Matricule déjà pris.");
    const FailurePtr lot = run(notifier().genererPaieDuMois("etab_1"));
    ASSERT_TRUE(lot);
    EXPECT_EQ(lot->message(), "Erreur serveur. Veuillez réessayer.");
    // For creation and batch the caller holds the failure, so the state just returns to idle and
    // no error text is published.
    EXPECT_EQ(etats, (std::vector<QString>{"submitting", "idle", "submitting", "idle"}));

    etats.clear();
    run(notifier().verser("fp_1", "especes", ""));
    run(notifier().annulerFiche("fp_1", "x"));
    // Payment and cancellation publish their failure as a state instead, after the idle one. The
    // order matters to a listener: the error is the last thing it sees.
    EXPECT_EQ(etats, (std::vector<QString>{"submitting", "idle", "error: Fiche déjà versée.", "submitting",
                                           "idle", "error: Introuvable."}));
    // Nothing has cleared the requests since the constructor, so this covers all four failures:
    // none of them reloads a list.
    EXPECT_EQ(rechargements(), std::make_pair(0, 0));
}

// With a new contract, a preparation sends two requests in turn, and it may stop between them. The
// three parts follow the points where it can end: contract refused, payslip refused, both
// accepted.
TEST_F(RhAction, APreparationWithANewContract) {
    CreateContratEmploiPayload contrat{"emp_1", "cdi", "2026-03-01", 150000, "etab_1", {}};
    // Refused contract: no payslip request, no staff reload.
    server.once("POST", "/rh/contrats-emploi", Reply::json(422, {{"message", "Salaire invalide."}}));
    const PreparationPaie refus = run(notifier().preparerPaie("emp_1", "etab_1", "2026-03", contrat, {}));
    ASSERT_TRUE(refus.failure);
    EXPECT_EQ(refus.failure->message(), "Salaire invalide.");
    EXPECT_FALSE(refus.contratCree);
    EXPECT_EQ(server.count("POST", "/rh/fiches-paie"), 0);
    EXPECT_EQ(rechargements(), std::make_pair(0, 0));
    EXPECT_EQ(etats, (std::vector<QString>{"submitting", "idle"}));

    // Contract accepted, payslip refused: the caller learns the contract exists.
    etats.clear();
    server.clearRequests();
    server.once("POST", "/rh/contrats-emploi", Reply::json(201, {{"id", "cte_1"}}));
    server.once("POST", "/rh/fiches-paie",
                Reply::json(409, {{"message", "Fiche déjà générée pour ce mois."}}));
    const PreparationPaie moitie = run(notifier().preparerPaie("emp_1", "etab_1", "2026-03", contrat, {}));
    ASSERT_TRUE(moitie.failure);
    EXPECT_EQ(moitie.failure->message(), "Fiche déjà générée pour ce mois.");
    EXPECT_TRUE(moitie.contratCree);
    // The contract was saved even though the payslip failed, so the staff list is stale and must
    // be read again; the payslips have not changed.
    EXPECT_EQ(rechargements(), std::make_pair(1, 0));

    // Both accepted: the staff after the contract, the payslips after the payslip.
    etats.clear();
    server.clearRequests();
    server.once("POST", "/rh/contrats-emploi", Reply::json(201, {{"id", "cte_2"}}));
    server.once("POST", "/rh/fiches-paie", Reply::json(201, ficheJson("fp_2", "FP-002", 75500)));
    const PreparationPaie reussie = run(notifier().preparerPaie("emp_1", "etab_1", "2026-03", contrat, {}));
    EXPECT_FALSE(reussie.failure);
    // Two requests, but a single "submitting": the caller sees one action and only the payslip's
    // message.
    EXPECT_EQ(etats, (std::vector<QString>{"submitting",
                                           QString::fromUtf8("Fiche FP-002 — Net : 75\u00a0500\u00a0FCFA")}));
    EXPECT_EQ(rechargements(), std::make_pair(1, 1));
}

TEST_F(RhAction, TheBatchMessageAndTheMonth) {
    // Parts with nothing to say are left out: no "déjà faite(s)" for a zero and no "sans contrat"
    // for an empty list, while the generated count stays even at 0.
    EXPECT_EQ(messageLot({0, 0, {}}), "0 fiche(s) générée(s).");
    EXPECT_EQ(messageLot({7, 0, {"Issa Moussa"}}), "7 fiche(s) générée(s) · sans contrat : Issa Moussa.");
    EXPECT_EQ(moisCode(QDate(2026, 3, 5)), "2026-03");
    // The year is padded to four digits, so 987 gives "0987" and the code keeps its yyyy-MM shape.
    EXPECT_EQ(moisCode(QDate(987, 11, 30)), "0987-11");

    // The month starts at the clock's and the batch reads the chosen one.
    EXPECT_EQ(scope->read(moisPaieProvider), QDate(2025, 3, 1));
    // Any day of the month will do: the 17th still asks for "2026-01".
    scope->read(moisPaieProvider.notifier()).set(QDate(2026, 1, 17));
    attendreListes();
    EXPECT_EQ(server.requestsTo("GET", "/rh/fiches-paie").back().query, "moisPaie=2026-01");
    // A success without a body counts as an empty batch, not as a failure, and gives the message
    // with 0.
    server.on("POST", "/rh/fiches-paie/lot", Reply::empty(200));
    EXPECT_FALSE(run(notifier().genererPaieDuMois("etab_1")));
    EXPECT_EQ(etats.back(), "0 fiche(s) générée(s).");
    EXPECT_EQ(server.requestsTo("POST", "/rh/fiches-paie/lot").back().json()["moisPaie"], "2026-01");
}

TEST_F(RhAction, AnotherUserReadsTheListsAfreshFromTheCurrentMonth) {
    scope->read(moisPaieProvider.notifier()).set(QDate(2024, 6, 1));
    attendreListes();
    server.clearRequests();
    // The month chosen by the first user must not survive the change of user. June 2024 was set
    // above, and the provider is back at March 2025 as soon as the second user is signed in.
    seConnecter(utilisateur("u2", UserRole::comptable));
    EXPECT_EQ(scope->read(moisPaieProvider), QDate(2025, 3, 1));
    // Signing in passes through a moment without user, which may read them once more.
    const auto [employes, fiches] = rechargements();
    EXPECT_GE(employes, 1);
    EXPECT_GE(fiches, 1);
    // Only the last request is compared, so an extra read during the sign-in does not disturb the
    // check.
    EXPECT_EQ(server.requestsTo("GET", "/rh/fiches-paie").back().query, "moisPaie=2025-03");
}
