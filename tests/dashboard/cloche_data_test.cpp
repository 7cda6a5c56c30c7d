#include "features/communication/presentation/providers/communication_providers.h"
#include "support/dashboard_fixture.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

class NonLues : public ScopeFixture {
protected:
    Result<qint64> compter() {
        // Built directly on the API client, bypassing the provider, which would hide a failure
        // behind zero.
        CommunicationRepository repository(std::make_shared<CommunicationRemoteDataSourceImpl>(sharedApi));
        return run(repository.nombreNonLues());
    }
};

// Without a status the error carries no response at all, and the body is ignored. With a status
// alone, the response holds a JSON null as its body.
http::HttpError erreur(http::ErrorKind kind, std::optional<int> status = std::nullopt, Json corps = nullptr) {
    std::optional<http::Response> reponse;
    if (status) {
        reponse.emplace();
        reponse->statusCode = *status;
        reponse->data = std::move(corps);
    }
    return http::HttpError(kind, {}, std::move(reponse));
}

} // namespace

TEST_F(NonLues, TheCountIsReadFromNonLues) {
    struct Cas {
        const char* nom;
        Reply reponse;
        std::optional<qint64> attendu; // nothing: "Une erreur inattendue est survenue."
    };
    // A missing count and an empty body both mean 0, and 3.7 is cut to 3. A number written as text
    // is refused rather than converted, so "4" gives the UNKNOWN failure, as does an array body.
    const Cas cas[] = {
        {"a count", Reply::json({{"nonLues", 4}}), 4},
        {"a real", Reply::json({{"nonLues", 3.7}}), 3},
        {"absent", Reply::json(Json::object()), 0},
        {"empty body", Reply::empty(200), 0},
        {"a text", Reply::json({{"nonLues", "4"}}), std::nullopt},
        {"an array", Reply::json(Json::array()), std::nullopt},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        server.clearRules();
        server.on("GET", "/annonces/non-lues", c.reponse);
        const auto r = compter();
        if (c.attendu) {
            ASSERT_FALSE(r.isFailure()) << r.failure()->toString().toStdString();
            EXPECT_EQ(r.value(), *c.attendu);
        } else {
            ASSERT_TRUE(r.isFailure());
            EXPECT_EQ(r.failure()->code(), "UNKNOWN");
            EXPECT_EQ(r.failure()->message(), "Une erreur inattendue est survenue.");
        }
    }
    // The rule of the last case is still registered, so this expectation relies on a later rule
    // for the same path taking its place.
    server.on("GET", "/annonces/non-lues", Reply::json(403, {{"message", "Réservé"}}));
    EXPECT_EQ(compter().failure()->toString(), "ForbiddenFailure(FORBIDDEN): Réservé");
}

TEST(CommunicationErrors, MapTheKindThenTheStatusAndTheAnswersWords) {
    using K = http::ErrorKind;
    // Two texts for one field: only the first, "Titre requis", is expected, and it wins over the
    // general message.
    const Json details = {{"message", "Refusé"}, {"details", {{"titre", {"Titre requis", "Trop court"}}}}};
    struct Cas {
        const char* nom;
        http::HttpError erreur;
        const char* attendu;
    };
    // The kind is decided before the status: a receive time-out carrying a 500 remains a network
    // failure, while a send time-out counts as a server one. Among bad responses, 401 ignores the
    // server's message and 409 uses it. Details that are empty or not an object fall back to the
    // message. An empty message is still a message, so the 404 case ends with nothing after the
    // colon instead of the default text.
    const Cas cas[] = {
        {"401 keeps its own text", erreur(K::BadResponse, 401, {{"message", "Jeton expiré"}}),
         "UnauthorizedFailure(UNAUTHORIZED): Session expirée. Veuillez vous reconnecter."},
        {"409 with a message", erreur(K::BadResponse, 409, {{"message", "Déjà publiée"}}),
         "ValidationFailure(VALIDATION_ERROR): Déjà publiée"},
        {"409 without a body", erreur(K::BadResponse, 409),
         "ValidationFailure(VALIDATION_ERROR): Données invalides."},
        {"details before message", erreur(K::BadResponse, 422, details),
         "ValidationFailure(VALIDATION_ERROR): Titre requis"},
        {"empty details array",
         erreur(K::BadResponse, 400, {{"message", "M"}, {"details", {{"a", Json::array()}}}}),
         "ValidationFailure(VALIDATION_ERROR): M"},
        {"details as an array", erreur(K::BadResponse, 400, {{"message", "M"}, {"details", {"x"}}}),
         "ValidationFailure(VALIDATION_ERROR): M"},
        {"empty message counts", erreur(K::BadResponse, 404, {{"message", ""}}),
         "NotFoundFailure(NOT_FOUND): "},
        {"404", erreur(K::BadResponse, 404), "NotFoundFailure(NOT_FOUND): Élément introuvable."},
        {"403", erreur(K::BadResponse, 403), "ForbiddenFailure(FORBIDDEN): Accès refusé."},
        {"500", erreur(K::BadResponse, 500),
         "ServerFailure(SERVER_ERROR): Erreur serveur. Veuillez réessayer."},
        {"send time-out", erreur(K::SendTimeout),
         "ServerFailure(SERVER_ERROR): Erreur serveur. Veuillez réessayer."},
        {"receive time-out", erreur(K::ReceiveTimeout, 500, {{"message", "x"}}),
         "NetworkFailure(NETWORK_ERROR): Problème de connexion. Vérifiez votre réseau."},
        {"connection", erreur(K::ConnectionError),
         "NetworkFailure(NETWORK_ERROR): Problème de connexion. Vérifiez votre réseau."},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(CommunicationRepository::echecDe(c.erreur)->toString(), c.attendu);
    }
}

// The two single-use replies are taken in order: u1 gets 2, then u2 gets the 500, which the
// provider shows as 0. The second read for u1 must not use up the failing reply, hence the final
// total of two requests for three reads.
TEST_F(NonLues, TheProviderReadsZeroOnFailureAndReloadsForANewUser) {
    server.once("GET", "/annonces/non-lues", Reply::json({{"nonLues", 2}}));
    server.once("GET", "/annonces/non-lues", Reply::json(500, Json::object()));
    demarrer(utilisateur("u1"));
    const auto valeur = [&] {
        // The first read starts the load; the loop then waits for data, which is also the state
        // expected after a failed request.
        scope->read(annoncesNonLuesProvider);
        EXPECT_TRUE(spinUntil([&] { return scope->read(annoncesNonLuesProvider).isData(); }));
        return scope->read(annoncesNonLuesProvider).value();
    };
    EXPECT_EQ(valeur(), 2);
    EXPECT_EQ(valeur(), 2); // kept
    seConnecter(utilisateur("u2"));
    EXPECT_EQ(valeur(), 0);
    EXPECT_EQ(server.count("GET", "/annonces/non-lues"), 2);
}
