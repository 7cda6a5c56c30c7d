/*
 * Checks, against a fake server, what each communication action says to the user and which lists
 * it causes to be read again. The fixture loads five providers and then clears the request log, so
 * that later requests come from the action under test. An action runs through the notifier, whose
 * states a listener records as texts; rechargements() then waits for the providers to settle and
 * counts the GET requests per list. Counts add up until clearRequests() is called, so the log is
 * cleared between actions that are counted separately.
 */
#include "features/communication/presentation/providers/communication_providers.h"
#include "support/dashboard_fixture.h"
#include "sync_scope.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// The notifier's states as texts, over the four lists and the count it may reload.
class CommAction : public ScopeFixture {
protected:
    // The answers are set before demarrer and the subscriptions, since loading the providers sends
    // requests. Those first reads are awaited, then erased from the log.
    CommAction()
        : ScopeFixture({sessionUserIdProvider.overrideWith(sessionUserIdOverride)}) {
        server.on("GET", "/annonces", Reply::json(Json::array()));
        server.on("GET", "/annonces/non-lues", Reply::json({{"nonLues", 1}}));
        server.on("GET", "/sms/templates", Reply::json(Json::array()));
        server.on("GET", "/sms/messages", Reply::json(Json::object()));
        demarrer(utilisateur("u1"));
        // Each state adds one text, the message itself for a success and "error: " before it for a
        // failure, so a whole run compares as a list such as submitting, then the message.
        ecoute = scope->listen(commActionProvider, [this](const CommActionState& etat) {
            if (etat.is<CommIdle>())
                etats.push_back("idle");
            if (etat.is<CommSubmitting>())
                etats.push_back("submitting");
            if (const auto* s = etat.as<CommSuccess>())
                etats.push_back(s->message);
            if (const auto* e = etat.as<CommError>())
                etats.push_back("error: " + e->failure->message());
        });
        // The callbacks do nothing; the subscriptions are what counts, holding the five providers
        // in use for the life of the fixture.
        ecoutes.push_back(scope->listen(annoncesListeProvider, [](const auto&) {}));
        ecoutes.push_back(scope->listen(mesAnnoncesProvider, [](const auto&) {}));
        ecoutes.push_back(scope->listen(annoncesNonLuesProvider, [](const auto&) {}));
        ecoutes.push_back(scope->listen(templatesListeProvider, [](const auto&) {}));
        ecoutes.push_back(scope->listen(historiqueSmsProvider, [](const auto&) {}));
        attendre();
        server.clearRequests();
    }

    CommActionNotifier& notifier() { return scope->read(commActionProvider.notifier()); }

    void attendre() {
        // ASSERT_TRUE leaves only this function when the wait fails, so the caller still goes on
        // to its own checks.
        ASSERT_TRUE(spinUntil([&] {
            return !scope->read(annoncesListeProvider).isLoading() && !scope->read(mesAnnoncesProvider).isLoading() &&
                   !scope->read(annoncesNonLuesProvider).isLoading() &&
                   !scope->read(templatesListeProvider).isLoading() &&
                   !scope->read(historiqueSmsProvider).isLoading();
        }));
        drainEvents();
    }
    // Which lists were read again: all announcements, own, count, templates, history.
    std::vector<int> rechargements() {
        attendre();
        // Both announcement lists use the same path and differ only in the query. With two
        // requests, one of them pourMoi=1, the first two counts are 1 and 1.
        const auto annonces = server.requestsTo("GET", "/annonces");
        const int miennes = static_cast<int>(
            std::count_if(annonces.begin(), annonces.end(), [](const auto& r) { return r.query == "pourMoi=1"; }));
        return {static_cast<int>(annonces.size()) - miennes, miennes,
                server.count("GET", "/annonces/non-lues"), server.count("GET", "/sms/templates"),
                server.count("GET", "/sms/messages")};
    }

    std::vector<QString> etats;
    // Declared after etats, so the subscription is destroyed before the vector its callback writes
    // to.
    state::Subscription ecoute;
    std::vector<state::Subscription> ecoutes;
};

} // namespace

TEST_F(CommAction, EachActionGivesItsMessageAndReloadsItsLists) {
    TemplateSms paiement;
    paiement.id = "tpl_1";
    paiement.libelle = "Paiement confirmé";
    struct Cas {
        const char* nom;
        const char* methode;
        const char* chemin;
        Reply reponse;
        std::function<QCoro::Task<>(CommActionNotifier&)> action;
        QString message;
        std::vector<int> recharges; // all, own, count, templates, history
    };
    // In the reminders, 3 prepared, 1 already reminded and 1 without a number make up the 5 late
    // students. With 0 late students the 4 in smsCrees is left out of the message, but the history
    // is still read again. Sending an SMS reloads none of the five.
    const Cas cas[] = {
        {"creation", "POST", "/annonces", Reply::json(201, {{"id", "a1"}}),
         [](auto& n) { return n.creerAnnonce({}); }, "Annonce créée (brouillon).", {1, 0, 0, 0, 0}},
        {"publication with SMS", "POST", "/annonces/a1/publier", Reply::json({{"nb_destinataires", 12}, {"nb_sms", 5}}),
         [](auto& n) { return n.publierAnnonce("a1"); },
         "Annonce publiée : 12 compte(s) notifié(s), 5 SMS en file d'attente.", {1, 1, 1, 0, 0}},
        {"publication without counts", "POST", "/annonces/a1/publier", Reply::empty(200),
         [](auto& n) { return n.publierAnnonce("a1"); }, "Annonce publiée : 0 compte(s) notifié(s).", {1, 1, 1, 0, 0}},
        {"template", "POST", "/sms/templates", Reply::json({{"id", "t"}}), [](auto& n) { return n.creerTemplate({}); },
         "Modèle SMS créé.", {0, 0, 0, 1, 0}},
        {"switch off", "POST", "/sms/templates/tpl_1", Reply::empty(200),
         [&](auto& n) { return n.basculerTemplate(paiement, false); }, "« Paiement confirmé » désactivé.",
         {0, 0, 0, 1, 0}},
        {"automatic already there", "POST", "/sms/templates/automatiques", Reply::json({{"crees", Json::array()}}),
         [](auto& n) { return n.activerSmsAuto(); }, "Les SMS automatiques étaient déjà en place.", {0, 0, 0, 1, 0}},
        {"automatic created", "POST", "/sms/templates/automatiques",
         Reply::json({{"crees", {"retard_paiement", "retard_signale"}}}), [](auto& n) { return n.activerSmsAuto(); },
         "SMS automatiques activés (2 modèles).", {0, 0, 0, 1, 0}},
        {"send", "POST", "/sms/envoyer", Reply::json(202, Json::object()), [](auto& n) { return n.envoyerSms({}); },
         "SMS mis en file d'attente (envoi réel à brancher sur un opérateur).", {0, 0, 0, 0, 0}},
        {"reminders", "POST", "/sms/relances-retard",
         Reply::json({{"elevesEnRetard", 5}, {"smsCrees", 3}, {"sansNumero", 1}, {"dejaRelances", 1}}),
         [](auto& n) { return n.relancerRetards(); },
         "5 élève(s) en retard : 3 SMS préparé(s), 1 déjà relancé(s) cette semaine, 1 sans numéro de parent.",
         {0, 0, 0, 0, 1}},
        {"no student late", "POST", "/sms/relances-retard",
         Reply::json({{"elevesEnRetard", 0}, {"smsCrees", 4}}), [](auto& n) { return n.relancerRetards(); },
         "Aucun élève en retard de paiement.", {0, 0, 0, 0, 1}},
        {"a failure invalidates nothing", "POST", "/annonces/a1/publier",
         Reply::json(409, {{"message", "Annonce déjà publiée."}}), [](auto& n) { return n.publierAnnonce("a1"); },
         "error: Annonce déjà publiée.", {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // once answers a single request, so publishing a1 can succeed in two cases and fail with
        // 409 in the last, though the path is the same.
        server.once(c.methode, c.chemin, c.reponse);
        // Removes what was recorded since the last check, such as the idle left by reset() at the
        // end of the previous case.
        etats.clear();
        run(c.action(notifier()));
        EXPECT_EQ(etats, (std::vector<QString>{"submitting", c.message}));
        EXPECT_EQ(rechargements(), c.recharges);
        notifier().reset();
        server.clearRequests();
    }
}

TEST_F(CommAction, OpeningAnAnnouncementMarksItOnlyWhenItIsUnread) {
    server.on("POST", "/annonces/a1/lu", Reply::empty(204));
    Annonce annonce;
    annonce.id = "a1";
    // An announcement without a read flag is treated like one already read: no request goes out
    // and nothing is reloaded.
    for (const std::optional<bool>& lu : {std::optional<bool>(), std::optional<bool>(true)}) {
        annonce.lu = lu;
        run(marquerAnnonceLue(*scope, annonce));
        EXPECT_EQ(rechargements(), (std::vector<int>{0, 0, 0, 0, 0}));
        EXPECT_EQ(server.count("POST", "/annonces/a1/lu"), 0);
    }
    annonce.lu = false;
    run(marquerAnnonceLue(*scope, annonce));
    EXPECT_EQ(server.count("POST", "/annonces/a1/lu"), 1);
    EXPECT_EQ(rechargements(), (std::vector<int>{0, 1, 1, 0, 0}));

    // A failed mark is silent, and the count and the list still reload.
    server.clearRequests();
    server.on("POST", "/annonces/a1/lu", Reply::json(500, Json::object()));
    run(marquerAnnonceLue(*scope, annonce));
    EXPECT_EQ(rechargements(), (std::vector<int>{0, 1, 1, 0, 0}));
}

TEST_F(CommAction, ListsAreKeptThenReadAfreshForAnotherUser) {
    EXPECT_TRUE(scope->read(annoncesListeProvider).hasValue());
    EXPECT_EQ(rechargements(), (std::vector<int>{0, 0, 0, 0, 0}));
    // A change of user makes all five be read again. At least one read is asked for, and the exact
    // number is left open.
    seConnecter(utilisateur("u2"));
    for (const int lectures : rechargements())
        EXPECT_GE(lectures, 1);
}
