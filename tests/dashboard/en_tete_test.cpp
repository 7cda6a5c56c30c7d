/*
 * Runs the establishment header provider against a fake HTTP server and checks two results that
 * must agree: the value the provider yields and the static EnTeteEtablissement::courant. A test
 * registers replies, signs a user in with demarrer or seConnecter, then loads through charger,
 * which waits for the provider to settle. The cases turn on whose establishment is being loaded: a
 * failed request keeps the header of the same establishment but clears that of another, while a
 * malformed answer surfaces as an error.
 */
#include "features/etablissements/presentation/providers/en_tete_etablissement_provider.h"
#include "framework/json/json_error.h"
#include "support/dashboard_fixture.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

using Valeur = state::AsyncValue<std::optional<EnTeteEtablissement>>;

Json etablissement(const char* nom) {
    return {{"id", "x"}, {"nom", nom}, {"sousTitre", "Privé laïc"}, {"telephone", "+227 20 00 00 00"}};
}

class EnTete : public ScopeFixture {
protected:
    // The current header is static and outlives the fixture's scope, so it is cleared on both
    // sides of each test; otherwise one test's school would show up in the next.
    EnTete() { EnTeteEtablissement::courant.reset(); }
    ~EnTete() override { EnTeteEtablissement::courant.reset(); }

    // Reads the provider (again after an invalidation) and waits for its value.
    Valeur charger(bool invalider = false) {
        // Without the invalidation a settled provider would hand back the value it holds, and a
        // reply newly queued by the test would never be requested.
        if (invalider)
            scope->invalidate(enTeteEtablissementProvider);
        // This first read starts the load. If the wait below times out, the failure is recorded
        // but the unsettled value is still returned.
        scope->read(enTeteEtablissementProvider);
        EXPECT_TRUE(spinUntil([&] { return !scope->read(enTeteEtablissementProvider).isLoading(); }));
        return scope->read(enTeteEtablissementProvider);
    }
    static std::optional<QString> nomCourant() {
        return EnTeteEtablissement::courant ? std::optional(EnTeteEtablissement::courant->nom) : std::nullopt;
    }
};

} // namespace

TEST_F(EnTete, WithoutAnEstablishmentNothingIsAskedAndTheCurrentHeaderIsCleared) {
    // Seeds a stale header, since the fixture starts with none and the clearing checked below
    // would otherwise pass without happening.
    EnTeteEtablissement::courant = EnTeteEtablissement{.nom = "Ancienne école"};
    demarrer(utilisateur("admin", UserRole::superAdmin, std::nullopt));
    const auto v = charger();
    ASSERT_TRUE(v.isData());
    EXPECT_FALSE(v.value().has_value());
    EXPECT_FALSE(EnTeteEtablissement::courant);

    // An empty id counts as no establishment, just like a null one. The request check below covers
    // both users.
    seConnecter(utilisateur("vide", UserRole::comptable, QString("")));
    EXPECT_FALSE(charger().value().has_value());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(EnTete, TheIdIsOneEncodedSegmentAndTheAnswerBecomesTheCurrentHeader) {
    // The space becomes %20, the slash %2F and the question mark %3F, while the dots stay. Left
    // raw, the slash would open another path segment and the question mark a query.
    server.on("GET", "/etablissements/etab%201%2F..%3Fa", Reply::json(etablissement("Lycée de la Paix")));
    demarrer(utilisateur("u1", UserRole::directeurEtablissement, QStringLiteral("etab 1/..?a")));
    const auto v = charger();
    ASSERT_TRUE(v.isData()) << v.errorMessage().toStdString();
    ASSERT_TRUE(v.value().has_value());
    EXPECT_EQ(v.value()->nom, "Lycée de la Paix");
    EXPECT_EQ(v.value()->sousTitre, "Privé laïc");
    EXPECT_EQ(EnTeteEtablissement::courant, v.value());
}

TEST_F(EnTete, AFailureAfterASuccessForTheSameEstablishmentKeepsTheHeader) {
    server.once("GET", "/etablissements/etab-1", Reply::json(etablissement("Lycée de la Paix")));
    demarrer(utilisateur("u1"));
    ASSERT_EQ(charger().value()->nom, "Lycée de la Paix");

    // One refusal by the server and one broken connection: both must give data holding the earlier
    // header, not an error.
    for (const Reply& echec : {Reply::json(404, {{"message", "introuvable"}}), Reply::dropConnection()}) {
        server.once("GET", "/etablissements/etab-1", echec);
        const auto v = charger(true);
        ASSERT_TRUE(v.isData()) << v.errorMessage().toStdString();
        ASSERT_TRUE(v.value().has_value());
        EXPECT_EQ(v.value()->nom, "Lycée de la Paix");
        EXPECT_EQ(nomCourant(), "Lycée de la Paix");
    }
}

TEST_F(EnTete, AFailureForAnotherEstablishmentLeavesNoHeader) {
    server.on("GET", "/etablissements/etab-1", Reply::json(etablissement("Lycée de la Paix")));
    server.on("GET", "/etablissements/etab-2", Reply::json(403, {{"message", "refusé"}}));
    demarrer(utilisateur("u1", UserRole::directeurEtablissement, QStringLiteral("etab-1")));
    ASSERT_EQ(charger().value()->nom, "Lycée de la Paix");

    // No invalidation is requested here: the change of user alone has to make the provider load
    // etab-2.
    seConnecter(utilisateur("u2", UserRole::directeurEtablissement, QStringLiteral("etab-2")));
    const auto v = charger();
    ASSERT_TRUE(v.isData()) << v.errorMessage().toStdString();
    EXPECT_FALSE(v.value().has_value());
    EXPECT_FALSE(EnTeteEtablissement::courant);
    // A document for the new establishment then carries its own name only.
    EXPECT_EQ(EnTeteEtablissement::pour("Collège Bala").ligneContacts(), std::nullopt);
}

TEST_F(EnTete, AnAnswerOfTheWrongShapeIsTheProvidersError) {
    server.on("GET", "/etablissements/etab-1", Reply::json(etablissement("Lycée de la Paix")));
    demarrer(utilisateur("u1"));
    ASSERT_TRUE(charger().isData());

    // An empty body, a name that is a number, and an array in place of an object. Each is served
    // once, ahead of the standing valid reply.
    const Reply mauvais[] = {Reply::empty(200), Reply::json({{"nom", 12}}), Reply::json(Json::array())};
    for (const auto& reponse : mauvais) {
        server.once("GET", "/etablissements/etab-1", reponse);
        const auto v = charger(true);
        ASSERT_TRUE(v.hasError());
        EXPECT_THROW(std::rethrow_exception(v.error()), json::JsonShapeError);
        EXPECT_EQ(nomCourant(), "Lycée de la Paix"); // same establishment: left as it was
    }
}

namespace {

// Notes the path of every answer that reached the end of the client's chain.
class AnswersSeen final : public http::Interceptor {
public:
    QCoro::Task<http::ResponseStep> onResponse(http::Response response) override {
        // The path is copied before the response is moved on to the next step.
        paths.push_back(response.request.path);
        co_return http::ResponseStep::next(std::move(response));
    }
    std::vector<QString> paths;
};

} // namespace

TEST_F(EnTete, ALateAnswerForThePreviousUserDoesNotOverwriteTheNewHeader) {
    auto vus = std::make_shared<AnswersSeen>();
    sharedApi->client().addInterceptor(vus);
    server.on("GET", "/etablissements/etab-1", Reply::json(etablissement("Ancienne école")).after(200ms));
    server.on("GET", "/etablissements/etab-2", Reply::json(etablissement("Collège Bala")));
    demarrer(utilisateur("u1", UserRole::directeurEtablissement, QStringLiteral("etab-1")));
    // The subscription keeps the provider active, so it loads at once and follows the change of
    // user without being read again.
    auto ecoute = scope->listen(enTeteEtablissementProvider, [](const Valeur&) {});
    // The first request must have reached the server before the user changes, or there would be no
    // late answer to test.
    ASSERT_TRUE(server.waitForRequests(1));

    seConnecter(utilisateur("u2", UserRole::directeurEtablissement, QStringLiteral("etab-2")));
    ASSERT_TRUE(spinUntil([&] { return nomCourant() == "Collège Bala"; }));
    // The previous user's read ended with their session: its late answer is never read.
    drainEvents();
    EXPECT_EQ(std::count(vus->paths.begin(), vus->paths.end(), "/etablissements/etab-1"), 0);
    EXPECT_EQ(nomCourant(), "Collège Bala");
    EXPECT_EQ(scope->read(enTeteEtablissementProvider).value()->nom, "Collège Bala");
}
