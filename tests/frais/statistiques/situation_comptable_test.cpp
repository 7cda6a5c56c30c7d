// Reading the accounting situation's answer, loading it, and its amount and rate texts.

#include "core/auth/in_memory_secure_storage.h"
#include "core/auth/token_storage.h"
#include "core/network/api_base_url.h"
#include "core/network/api_client.h"
#include "features/frais/statistiques/data/datasources/situation_comptable_service.h"
#include "features/frais/statistiques/presentation/pdf/situation_comptable_pdf_generator.h"
#include "framework/http/http_error.h"
#include "framework/json/json_error.h"
#include "support/async_test.h"
#include "support/stand_in_server.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <limits>

using namespace korvane;
using namespace korvane::test;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

using Gen = SituationComptablePdfGenerator;

// Reading is lenient for amounts, where an unusable value becomes 0, and strict for structure and
// texts, where a wrong type throws.
TEST(SituationComptableLecture, ReadsTheAnswerByItsTable) {
    // Mixes the forms an amount can take. In the totals, 1800000.9 is cut to 1800000, the text
    // "1200000" is read as a number, "150 000" gives 0 because of its space, and null gives 0.
    const Json complet = {
        {"etablissement", {{"nom", "Les Palmiers"}, {"code", "CSP-01"}, {"adresse", "BP 2417"}}},
        {"anneeAcademique", "2025-2026"},
        {"totaux",
         {{"scolarite", 3000000},
          {"dejaPaye", 1800000.9},
          {"solde", "1200000"},
          {"moyenneScolarite", "150 000"},
          {"tropPercu", nullptr}}},
        {"groupes",
         {{{"classe", "6e A"},
           {"scolarite", 300000},
           {"dejaPaye", 250000},
           {"solde", 50000},
           {"moyenneScolarite", 150000},
           {"eleves",
            {{{"nomComplet", "DIALLO Awa"}, {"scolarite", 150000}, {"dejaPaye", "1500"}, {"solde", "1 500"}},
             {{"nomComplet", nullptr}, {"scolarite", -2.9}, {"dejaPaye", true}, {"solde", "+12"}}}}},
          {{"eleves", nullptr}}}}};
    const SituationComptable s = SituationComptable::fromJson(complet);
    EXPECT_EQ(s.etablissement().nom, QStringLiteral("Les Palmiers"));
    EXPECT_EQ(s.etablissement().code, QStringLiteral("CSP-01"));
    EXPECT_EQ(s.anneeAcademique(), QStringLiteral("2025-2026"));
    EXPECT_EQ(s.scolarite(), 3000000);
    EXPECT_EQ(s.dejaPaye(), 1800000);
    EXPECT_EQ(s.solde(), 1200000);
    EXPECT_EQ(s.moyenneScolarite(), 0);
    EXPECT_EQ(s.tropPercu(), 0);
    ASSERT_EQ(s.groupes().size(), 2u);
    // Counts the students of all the groups: two in the first, none in the second, whose list is
    // null.
    EXPECT_EQ(s.effectif(), 2);
    const ClasseSituation& a = s.groupes()[0];
    EXPECT_EQ(a.classe, QStringLiteral("6e A"));
    EXPECT_EQ(a.moyenneScolarite, 150000);
    EXPECT_EQ(a.eleves[0], (LigneSituation{QStringLiteral("DIALLO Awa"), 150000, 1500, 0}));
    // The null name becomes an empty text, -2.9 is cut towards zero to -2, `true` is no number and
    // gives 0, and "+12" keeps its value.
    EXPECT_EQ(a.eleves[1], (LigneSituation{QString(), -2, 0, 12}));
    // A group with no usable field equals a default one; it is kept in the list and not skipped.
    EXPECT_EQ(s.groupes()[1], ClasseSituation{});

    // An empty object is a valid answer with nothing in it, unlike the empty array refused below.
    const SituationComptable vide = SituationComptable::fromJson(Json::object());
    EXPECT_EQ(vide.etablissement(), EnTeteEtablissement{});
    EXPECT_EQ(vide.anneeAcademique(), QString());
    EXPECT_TRUE(vide.groupes().empty());
    EXPECT_EQ(vide.scolarite(), 0);
    EXPECT_EQ(vide.effectif(), 0);

    // Each entry breaks one rule: the root, the groups, a student list, the totals and the school
    // must have their own kind of container, and the class and the year must be texts, so the
    // numbers 6 and 2025 are refused.
    const Json fautifs[] = {
        Json::array(),
        {{"groupes", "6e A"}},
        {{"groupes", {"6e A"}}},
        {{"groupes", {{{"eleves", Json::object()}}}}},
        {{"groupes", {{{"classe", 6}}}}},
        {{"totaux", Json::array()}},
        {{"etablissement", "Les Palmiers"}},
        {{"anneeAcademique", 2025}},
    };
    for (const Json& j : fautifs)
        EXPECT_THROW(SituationComptable::fromJson(j), json::JsonShapeError) << j.dump();
}

TEST(SituationComptableLecture, NumbersFromAnyValue) {
    // A text counts only if it is a whole number from end to end, so a space, a dot or a lone sign
    // gives 0. Decimals are cut towards zero. Values outside the signed 64-bit range give 0 and do
    // not wrap: the largest unsigned value would otherwise read as -1.
    const struct {
        Json valeur;
        qint64 attendu;
    } cas[] = {
        {1500, 1500},
        {"1500", 1500},
        {"1 500", 0},
        {"1.500", 0},
        {" 1500", 0},
        {"-2500", -2500},
        {"", 0},
        {"-", 0},
        {nullptr, 0},
        {12.99, 12},
        {-12.99, -12},
        {1e30, 0},
        {"99999999999999999999", 0},
        {Json::object(), 0},
        {std::numeric_limits<std::uint64_t>::max(), 0},
    };
    // The reader takes an object and a key, so each value is wrapped under "n".
    for (const auto& c : cas)
        EXPECT_EQ(SituationComptable::lireMontant(Json{{"n", c.valeur}}, "n"), c.attendu) << c.valeur.dump();
}

TEST(SituationComptableTextes, AmountsWithPlainSpaces) {
    // The sign is not a digit of the first group: -100 has no space after it. The smallest value
    // has no positive counterpart in 64 bits, so it checks that the digits are not found by simply
    // negating it.
    const struct {
        qint64 n;
        const char* texte;
    } cas[] = {{0, "0"},
               {999, "999"},
               {1000, "1 000"},
               {1234567, "1 234 567"},
               {-2500, "-2 500"},
               {-100, "-100"},
               {std::numeric_limits<qint64>::min(), "-9 223 372 036 854 775 808"}};
    for (const auto& c : cas)
        EXPECT_EQ(Gen::_m(c.n), QString::fromUtf8(c.texte)) << c.n;
    // The separator is the ordinary space, not the no-break one.
    EXPECT_FALSE(Gen::_m(1234567).contains(QChar(0x00A0)));
}

TEST(SituationComptableTextes, RatesWithTwoDecimalsAndNothingWithoutDues) {
    // Nothing is printed when the amount due is 0 or negative. A tiny negative rate, -1 / 1 000
    // 000 = -0.0001%, loses its sign once rounded to zero. The largest amount over 1 gives a
    // percentage beyond 64 bits, so paid x 100 must not be computed in that type.
    const struct {
        qint64 paye;
        qint64 du;
        const char* texte;
    } cas[] = {
        {455, 1000, "45,50%"},
        {1000, 1000, "100,00%"},
        {1200, 1000, "120,00%"},
        {0, 1000, "0,00%"},
        {5, 0, ""},
        {5, -10, ""},
        {1, 3, "33,33%"},
        {-1, 1000000, "0,00%"},
        {std::numeric_limits<qint64>::max(), 1, "922337203685477580700,00%"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(Gen::_taux(c.paye, c.du), QString::fromUtf8(c.texte)) << c.paye << " / " << c.du;
}

// Exactly on a half, the rate rounds away from zero, never to even.
TEST(SituationComptableTextes, AHalfRoundsAwayFromZero) {
    // 970 / 8000 = 12.125%; rounding to even would give 12,12%.
    EXPECT_EQ(Gen::_taux(970, 8000), QStringLiteral("12,13%")); // 12.125 exactly
    EXPECT_EQ(Gen::_taux(2, 3), QStringLiteral("66,67%"));
    // Away from zero also holds below it: -12.125% becomes -12,13%, not -12,12%.
    EXPECT_EQ(Gen::_taux(-970, 8000), QStringLiteral("-12,13%"));
    EXPECT_EQ(Gen::_taux(1, 8), QStringLiteral("12,50%"));
    EXPECT_EQ(Gen::_taux(1, 80000), QStringLiteral("0,00%")); // 0.00125
    // 1 / 20 000 = 0.005%, half of the last printed decimal, goes up, while the 0.00125% above
    // falls to zero.
    EXPECT_EQ(Gen::_taux(1, 20000), QStringLiteral("0,01%")); // 0.005 exactly
}

// Calls the service through a real client and network manager, with no token stored, so what is
// checked is the request as the server receives it.
TEST(SituationComptableService, SendsTheYearAloneAndPassesErrorsOn) {
    StandInServer server;
    QNetworkAccessManager network;
    ApiClientConfig config;
    config.baseUrl = ApiBaseUrl::check(server.baseUrl());
    config.network = &network;
    config.connectTimeout = config.sendTimeout = config.receiveTimeout = 10s;
    auto api = std::make_shared<ApiClient>(
        std::make_shared<TokenStorage>(std::make_shared<InMemorySecureStorage>()), config);

    // Only the year and one bare class are served, which is enough for a readable answer.
    server.once("GET", "/frais/situation-comptable",
                Reply::json({{"anneeAcademique", "2025-2026"}, {"groupes", {{{"classe", "6e A"}}}}}));
    const SituationComptable s = run(chargerSituationComptable(api, QStringLiteral("2025-2026")));
    EXPECT_EQ(s.groupes().size(), 1u);
    ASSERT_EQ(server.requests().size(), 1u);
    // Compares the whole query string, so one more parameter would fail the test.
    EXPECT_EQ(server.requests().front().query, QStringLiteral("anneeAcademique=2025-2026"));

    server.once("GET", "/frais/situation-comptable", Reply::json(403, {{"message", "Accès refusé."}}));
    // Caught by hand and not with EXPECT_THROW, because the status and body carried by the error
    // are checked too. ADD_FAILURE covers a call that returns normally.
    try {
        run(chargerSituationComptable(api, QStringLiteral("2025-2026")));
        ADD_FAILURE() << "no error";
    } catch (const http::HttpError& e) {
        // Fatal on purpose: the next lines read through the response.
        ASSERT_TRUE(e.response());
        EXPECT_EQ(e.response()->statusCode, 403);
        EXPECT_EQ(e.response()->data["message"], "Accès refusé.");
    }

    // A success without a body is not taken for an empty year: it throws, whereas an empty JSON
    // object would be read as a situation with no class.
    for (const Reply& sansCorps : {Reply::empty(200), Reply::empty(204)}) {
        server.once("GET", "/frais/situation-comptable", sansCorps);
        EXPECT_THROW(run(chargerSituationComptable(api, QStringLiteral("2025-2026"))), json::JsonShapeError);
    }
}

} // namespace
