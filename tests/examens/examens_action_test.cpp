/*
 * Checks the notifier behind the actions on exams: the states it goes through, the message or
 * failure each action ends with, and which lists are read again afterwards. The fixture listens to
 * the action's state and writes each one down as a text, while the server's request counts reveal
 * the reloads. Both records build up over a test, so they are cleared before an action whose
 * effects are to be seen alone.
 */
#include "features/examens/presentation/providers/examens_providers.h"
#include "support/dashboard_fixture.h"
#include "sync_scope.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// The states the notifier went through, as texts, over a loaded exams list and one exam's
// convocations.
class ExamAction : public ScopeFixture {
protected:
    ExamAction()
        : ScopeFixture({sessionUserIdProvider.overrideWith(sessionUserIdOverride)}) {
        // The order matters: the rules come before the session starts, the listeners before the
        // wait, and the requests of the first loading are cleared last, so that the counts begin
        // at zero.
        server.on("GET", "/examens", Reply::json(Json::array({{{"id", "ex_1"}, {"libelle", "Compo"}}})));
        server.on("GET", "/examens/ex_1/convocations", Reply::json(Json::array()));
        demarrer(utilisateur("u1"));
        // Success is recorded as its bare message and an error with the prefix "error: ", so a
        // single list of texts shows both the order and the outcome.
        ecoute = scope->listen(examActionProvider, [this](const ExamActionState& etat) {
            if (etat.is<ExamIdle>())
                etats.push_back("idle");
            if (etat.is<ExamSubmitting>())
                etats.push_back("submitting");
            if (const auto* s = etat.as<ExamSuccess>())
                etats.push_back(s->message);
            if (const auto* e = etat.as<ExamError>())
                etats.push_back("error: " + e->failure->message());
        });
        // The callbacks do nothing: the tests look at the requests these two lists send, not at
        // their values.
        liste = scope->listen(examensListeProvider, [](const auto&) {});
        convocations = scope->listen(convocationsProvider("ex_1"), [](const auto&) {});
        attendreListes();
        server.clearRequests();
    }

    ExamActionNotifier& notifier() { return scope->read(examActionProvider.notifier()); }

    void attendreListes() {
        ASSERT_TRUE(spinUntil([&] {
            return !scope->read(examensListeProvider).isLoading() &&
                   !scope->read(convocationsProvider("ex_1")).isLoading();
        }));
    }
    // The lists read again since the last clearRequests(), once they settled.
    std::pair<int, int> rechargements() {
        // Settling comes before counting, as a reload still under way might not have reached the
        // server yet.
        attendreListes();
        drainEvents();
        return {server.count("GET", "/examens"), server.count("GET", "/examens/ex_1/convocations")};
    }

    std::vector<QString> etats;
    state::Subscription ecoute, liste, convocations;
};

Json examen(const char* libelle, const char* statut = "planifie") {
    return {{"id", "ex_1"}, {"libelle", libelle}, {"statut", statut}};
}

} // namespace

TEST(ExamMessages, ConvocationRunTexts) {
    // The three numbers are the newly summoned, those without a seat and the total. The part about
    // seats appears only above zero, and with nobody new the sentence changes altogether.
    EXPECT_EQ(messageConvocations({5, 0, 12}), "5 élève(s) convoqué(s) (total 12).");
    EXPECT_EQ(messageConvocations({5, 2, 12}), "5 élève(s) convoqué(s) (total 12) — 2 sans place : ajoutez une salle.");
    EXPECT_EQ(messageConvocations({0, 0, 12}), "Aucun nouvel élève : 12 convocation(s) déjà faite(s).");
}

TEST_F(ExamAction, EachSuccessGivesItsMessageAndReloadsItsLists) {
    server.on("POST", "/examens", Reply::json(201, examen("Compo Maths T1")));
    server.on("POST", "/examens/ex_1/statut", Reply::json(examen("Compo", "annule")));
    server.on("POST", "/examens/ex_1/publier-notes", Reply::json(examen("Compo", "publie")));
    server.on("POST", "/examens/ex_1/convocations", Reply::json({{"generees", 5}, {"sansPlace", 0}, {"total", 12}}));
    struct Case {
        const char* name;
        std::function<void()> action;
        QString message;
        // Generating convocations also reads the exams again, hence {1, 1}; the other three
        // actions leave the convocations alone.
        std::pair<int, int> reloads; // exams, convocations
    };
    const std::vector<Case> cases{
        {"creation", [&] { EXPECT_EQ(run(notifier().creer({})), nullptr); }, "Examen créé : Compo Maths T1", {1, 0}},
        {"cancellation", [&] { run(notifier().annuler("ex_1")); }, "Examen annulé.", {1, 0}},
        {"publication", [&] { run(notifier().publierNotes("ex_1")); }, "Notes publiées.", {1, 0}},
        {"convocations", [&] { run(notifier().genererConvocations("ex_1")); },
         "5 élève(s) convoqué(s) (total 12).", {1, 1}},
    };
    for (const Case& c : cases) {
        etats.clear();
        server.clearRequests();
        c.action();
        EXPECT_EQ(etats, (std::vector<QString>{"submitting", c.message})) << c.name;
        EXPECT_EQ(rechargements(), c.reloads) << c.name;
        // Returns the notifier to its resting state for the next case; a state recorded by this
        // call is dropped by the clear() at the top of the loop.
        notifier().reset();
    }
}

TEST_F(ExamAction, AFailedCreationHandsTheFailureBackAndOthersEndInError) {
    server.on("POST", "/examens", Reply::json(422, {{"message", "Salle inconnue."}}));
    // Unlike the other actions, a creation returns its failure to the caller and goes back to
    // idle, without passing through the error state.
    const FailurePtr echec = run(notifier().creer({}));
    ASSERT_NE(echec, nullptr);
    EXPECT_EQ(echec->message(), "Salle inconnue.");
    EXPECT_EQ(etats, (std::vector<QString>{"submitting", "idle"}));

    etats.clear();
    server.on("POST", "/examens/ex_1/publier-notes", Reply::json(409, {{"message", "Notes déjà publiées."}}));
    run(notifier().publierNotes("ex_1"));
    EXPECT_EQ(etats, (std::vector<QString>{"submitting", "error: Notes déjà publiées."}));
    // Counted since the fixture was set up, so this covers both failed actions: neither read a
    // list again.
    EXPECT_EQ(rechargements(), (std::pair<int, int>{0, 0}));
}

TEST_F(ExamAction, AnotherUserReadsTheListsAfresh) {
    seConnecter(utilisateur("u2"));
    // At least one, as the change of user may cause more than one reading.
    EXPECT_GE(rechargements().first, 1);
}
