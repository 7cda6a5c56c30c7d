/*
 * Checks the layer under the card: how an account is read from JSON, how a failure becomes a
 * sentence, and when the providers ask the server. The first two are tables of cases on plain
 * functions. The provider tests sign in, read a provider to start its load, spin until it is
 * settled and then look at both the value and the requests made. Since a loaded account is kept,
 * the number of GETs matters as much as the figures.
 */
#include "features/communication/presentation/providers/compte_sms_providers.h"
#include "framework/http/http_error.h"
#include "support/dashboard_fixture.h"
#include "sync_scope.h"

#include <gtest/gtest.h>

#include <functional>

using namespace korvane;
using namespace korvane::test;

namespace {

class CompteSmsData : public ScopeFixture {
protected:
    CompteSmsData()
        : ScopeFixture({sessionUserIdProvider.overrideWith(sessionUserIdOverride)}) {}

    // The first read starts the load, and the loop reads again until it has settled with a value
    // or an error. Reading an account that is already loaded sends nothing, which the count of 1
    // in the super administrator's test depends on.
    state::AsyncValue<std::optional<CompteSms>> compte() {
        scope->read(compteSmsProvider);
        EXPECT_TRUE(spinUntil([&] { return !scope->read(compteSmsProvider).isLoading(); }));
        return scope->read(compteSmsProvider);
    }
    void choisir(std::optional<QString> id) {
        scope->read(ecoleSmsChoisieProvider.notifier()).choisir(std::move(id));
        // Lets the change of school reach the account provider, so that the next read does not
        // return the previous result.
        drainEvents();
    }
};

// Without a status this builds a connection error holding no response at all; with one, a bad
// response whose body is corps, null by default.
http::HttpError erreur(std::optional<int> status, Json corps = nullptr) {
    std::optional<http::Response> reponse;
    if (status) {
        reponse.emplace();
        reponse->statusCode = *status;
        reponse->data = std::move(corps);
    }
    return http::HttpError(status ? http::ErrorKind::BadResponse : http::ErrorKind::ConnectionError, {},
                           std::move(reponse));
}

} // namespace

TEST(CompteSmsRecord, ReadsItsDefaultsFlagsAndSender) {
    struct Cas {
        const char* nom;
        Json corps;
        // Each row brings its own checks, so it can look at just the fields its JSON is about.
        std::function<void(const CompteSms&)> verifier;
    };
    const Cas cas[] = {
        {"empty answer", nullptr,
         [](const CompteSms& c) {
             // A null body is read as an account with defaults, not as a failure.
             EXPECT_EQ(c.mode, "passerelle");
             EXPECT_EQ(c.solde, 0);
             EXPECT_FALSE(c.whatsappDisponible);
             EXPECT_FALSE(c.etablissementId);
             EXPECT_FALSE(c.expediteur);
             EXPECT_TRUE(c.mouvements.empty());
         }},
        {"a number id is its text, reals cut", {{"etablissementId", 12}, {"solde", 1500.9}, {"parentsTotal", 3}},
         [](const CompteSms& c) {
             EXPECT_EQ(c.etablissementId, QString("12"));
             // The fraction is dropped, not rounded: 1500.9 gives 1500.
             EXPECT_EQ(c.solde, 1500);
             EXPECT_EQ(c.parentsTotal, 3);
         }},
        {"a null id is none", {{"etablissementId", nullptr}}, [](const CompteSms& c) { EXPECT_FALSE(c.etablissementId); }},
        {"flags only for true", {{"whatsappDisponible", "true"}, {"whatsappActif", true}},
         [](const CompteSms& c) {
             // The text "true" does not count; only the JSON boolean turns a flag on.
             EXPECT_FALSE(c.whatsappDisponible);
             EXPECT_TRUE(c.whatsappActif);
         }},
        {"sender falls back on the default one", {{"expediteur", nullptr}, {"expediteurParDefaut", "KORVANE"}},
         [](const CompteSms& c) { EXPECT_EQ(c.expediteur, QString("KORVANE")); }},
        {"sender of its own first", {{"expediteur", "PALMIERS"}, {"expediteurParDefaut", "KORVANE"}},
         [](const CompteSms& c) { EXPECT_EQ(c.expediteur, QString("PALMIERS")); }},
        {"movements keep their objects", {{"mouvements", {{{"quantite", 500}}, 3}}},
         [](const CompteSms& c) { ASSERT_EQ(c.mouvements.size(), 1u); }},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        c.verifier(CompteSms::fromJson(c.corps));
    }
}

// The rows go down the order of sources: the first text under "errors", then "message", then the
// status, and a fixed sentence when there was no answer. In the second row "quantite" must win
// over "motif", so the first field is the first in the answer, not the first by alphabet.
TEST(CompteSmsErrors, MessageErreurReadsErrorsThenMessageThenTheStatus) {
    struct Cas {
        const char* nom;
        http::HttpError erreur;
        const char* attendu;
    };
    const Cas cas[] = {
        {"a field's list", erreur(422, {{"errors", {{"numero", {"Invalide", "Autre"}}}}}), "Invalide"},
        {"the answer's first field", erreur(422, {{"errors", {{"quantite", "Q"}, {"motif", "M"}}}}), "Q"},
        {"empty errors leave the message", erreur(422, {{"errors", Json::object()}, {"message", "M"}}), "M"},
        {"a message", erreur(400, {{"message", "M"}}), "M"},
        {"a text body", erreur(502, "Bad gateway"), "Erreur du serveur (502)"},
        {"an object without either", erreur(500, Json::object()), "Erreur du serveur (500)"},
        {"no answer", erreur(std::nullopt), "Pas de connexion au serveur"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(communication::messageErreur(c.erreur), c.attendu);
    }
    // Other exceptions show their own text.
    EXPECT_EQ(communication::messageErreur(std::runtime_error("Autre chose")), "Autre chose");
}

TEST_F(CompteSmsData, ASuperAdministratorLoadsNothingUntilASchoolIsChosen) {
    server.on("GET", "/sms/compte", Reply::json({{"etablissementId", "etab_1"}, {"solde", 1500}}));
    demarrer(utilisateur("admin", UserRole::superAdmin, std::nullopt));
    auto valeur = compte();
    ASSERT_TRUE(valeur.hasValue());
    // Two levels to tell apart: the load has succeeded, and its result is that there is no
    // account.
    EXPECT_FALSE(valeur.value().has_value());
    EXPECT_EQ(server.count("GET", "/sms/compte"), 0);

    choisir(QStringLiteral("etab_1"));
    valeur = compte();
    ASSERT_TRUE(valeur.hasValue() && valeur.value());
    EXPECT_EQ(valeur.value()->solde, 1500);
    ASSERT_EQ(server.count("GET", "/sms/compte"), 1);
    EXPECT_EQ(server.requestsTo("GET", "/sms/compte")[0].query, "etablissementId=etab_1");
    compte();
    EXPECT_EQ(server.count("GET", "/sms/compte"), 1); // kept
}

TEST_F(CompteSmsData, StaffReadTheirOwnAccountAndAnUnreadableFigureFailsWithTheKitsMessage) {
    // 1e300 is a valid JSON number but fits no 64-bit integer, so reading the balance has to fail
    // instead of giving a made-up figure. The message must name the field.
    server.on("GET", "/sms/compte", Reply::json({{"solde", 1e300}}));
    demarrer(utilisateur("dir"));
    const auto valeur = compte();
    EXPECT_EQ(server.requestsTo("GET", "/sms/compte").at(0).query, "");
    ASSERT_TRUE(valeur.hasError());
    EXPECT_TRUE(communication::messageErreur(valeur.error()).contains("solde")) << communication::messageErreur(valeur.error()).toStdString();

    // The list of accounts loads through its own provider, so the failed account above does not
    // hold it back.
    server.on("GET", "/sms/comptes", Reply::json(Json::array({{{"etablissementId", "e1"}, {"nom", "A"}, {"solde", 3}}})));
    scope->read(comptesSmsProvider);
    ASSERT_TRUE(spinUntil([&] { return !scope->read(comptesSmsProvider).isLoading(); }));
    ASSERT_TRUE(scope->read(comptesSmsProvider).hasValue());
    EXPECT_EQ(scope->read(comptesSmsProvider).value().size(), 1u);
}
