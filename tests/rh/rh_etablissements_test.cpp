/*
 * Checks how the establishment list is read from the service, which establishment counts as
 * current when the user's own and a picked one compete, and that both list and pick are reset when
 * another user signs in. The fixture tests script the server's replies, sign a user in with
 * demarrer and then read the providers through the scope. A reply must be scripted before the read
 * meant to receive it.
 */
#include "core/auth/session_providers.h"
#include "rh_fixture.h"

using namespace korvane;
using namespace korvane::test;

namespace {

class RhEtablissements : public RhFixture {
protected:
    // Invalidating first makes each call fetch again instead of returning the value from an
    // earlier reply; the read then starts the load and the loop waits for it to settle.
    Result<std::vector<EtablissementLeger>> lireEtablissements() {
        scope->invalidate(etablissementsProvider);
        scope->read(etablissementsProvider);
        EXPECT_TRUE(spinUntil([&] { return !scope->read(etablissementsProvider).isLoading(); }));
        const auto valeur = scope->read(etablissementsProvider);
        return valeur.value();
    }
};

} // namespace

TEST_F(RhEtablissements, TheListIsReadBareOrUnderItemsWithTheIdStandingInForAMissingName) {
    demarrer(utilisateur("u1", UserRole::superAdmin, std::nullopt));
    const Json elements =
        Json::array({{{"id", "e1"}, {"nom", "Lycée A"}}, {{"id", "e2"}}, {{"nom", "Sans id"}}, Json::object()});
    // An entry without a nom takes its id as name, so e2 gives {e2, e2}; one without an id is kept
    // with an empty id.
    const std::vector<EtablissementLeger> attendus{{"e1", "Lycée A"}, {"e2", "e2"}, {"", "Sans id"}, {"", ""}};
    for (const Json& reponse : {elements, Json{{"items", elements}, {"total", 4}}}) {
        server.on("GET", "/etablissements", Reply::json(reponse));
        const auto lu = lireEtablissements();
        ASSERT_TRUE(lu.isSuccess()) << reponse.dump();
        EXPECT_EQ(lu.value(), attendus) << reponse.dump();
    }
    // An object without items reads as an empty list, not as a failure.
    server.on("GET", "/etablissements", Reply::json(Json{{"autre", 1}}));
    EXPECT_TRUE(lireEtablissements().value().empty());
}

TEST_F(RhEtablissements, AnUnreadableOrRefusedListIsAFailure) {
    demarrer(utilisateur("u1", UserRole::superAdmin, std::nullopt));
    // One bad element, here a numeric id and below a bare string, fails the whole list.
    server.on("GET", "/etablissements", Reply::json(Json::array({{{"id", 7}}})));
    EXPECT_TRUE(lireEtablissements().isFailure());
    server.on("GET", "/etablissements", Reply::json(Json::array({"e1"})));
    EXPECT_TRUE(lireEtablissements().isFailure());
    server.on("GET", "/etablissements", Reply::json(500, {{"message", "Panne"}}));
    const auto echec = lireEtablissements();
    ASSERT_TRUE(echec.isFailure());
    EXPECT_EQ(echec.failure()->message(), "Panne");
}

TEST(RhEtablissementCourant, TheUsersEstablishmentWinsThenTheChoiceThenNone) {
    const std::optional<QString> aucun;
    EXPECT_EQ(etablissementCourant(QString("E9"), QString("E2")), QString("E9"));
    // An empty string counts as no establishment, for the user's own as for the choice.
    EXPECT_EQ(etablissementCourant(QString(""), QString("E2")), QString("E2"));
    EXPECT_EQ(etablissementCourant(aucun, QString("E2")), QString("E2"));
    EXPECT_EQ(etablissementCourant(aucun, QString("")), aucun);
    EXPECT_EQ(etablissementCourant(aucun, aucun), aucun);
}

TEST_F(RhEtablissements, TheChoiceAndTheListAreDroppedWhenAnotherUserSignsIn) {
    // The first fetch gets E1 and later ones E3, so seeing E3 proves that the list was requested
    // again.
    server.once("GET", "/etablissements", Reply::json(Json::array({{{"id", "E1"}, {"nom", "Lycée A"}}})));
    server.on("GET", "/etablissements", Reply::json(Json::array({{{"id", "E3"}, {"nom", "Lycée C"}}})));
    demarrer(utilisateur("sa1", UserRole::superAdmin, std::nullopt));
    auto liste = scope->listen(etablissementsProvider, [](const auto&) {});
    ASSERT_TRUE(spinUntil([&] { return scope->read(etablissementsProvider).isData(); }));
    scope->read(etabPaieProvider.notifier()).set(QStringLiteral("E1"));
    EXPECT_EQ(scope->read(etabPaieProvider), QString("E1"));

    seConnecter(utilisateur("sa2", UserRole::superAdmin, std::nullopt));
    EXPECT_EQ(scope->read(etabPaieProvider), std::nullopt);
    // The wait is on the content, since the former user's list would also satisfy isData.
    ASSERT_TRUE(spinUntil([&] {
        const auto v = scope->read(etablissementsProvider);
        return v.isData() && v.value().value() == std::vector<EtablissementLeger>{{"E3", "Lycée C"}};
    }));
}
