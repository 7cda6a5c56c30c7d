/*
 * Sends requests through an HttpClient to a StandInServer and checks both ends: which programmed
 * reply comes back, and what the server recorded. Each test gets a fresh server and client from
 * the fixture, so rules and recorded requests start anew.
 */
#include "framework/http/http_client.h"

#include "http_fixture.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

class StandIn : public ::testing::Test {
protected:
    // An HttpError becomes a status and data object, so error replies compare like ordinary ones;
    // status 0 means the error carried no code.
    Json get(const QString& path, const QString& method = QStringLiteral("GET")) {
        try {
            return run(client.request(method, path)).data;
        } catch (const http::HttpError& e) {
            return {{"status", e.statusCode().value_or(0)},
                    {"data", e.response() ? e.response()->data : Json()}};
        }
    }

    // Must stay declared before the client, which takes its base URL during construction.
    StandInServer server;
    QNetworkAccessManager network;
    http::HttpClient client{{.baseUrl = server.baseUrl()}, &network};
};

TEST_F(StandIn, OnceAnswersFirstThenTheLatestRuleWins) {
    server.on("GET", "/x", Reply::json(200, "ancienne"));
    server.on("*", "/x", Reply::json(200, "récente"));
    server.once("GET", "/x", Reply::json(200, "une fois A"));
    server.once("GET", "/x", Reply::json(200, "une fois B"));
    server.onPrefix("GET", "/y/", Reply::json(200, "préfixe"));
    // Returning nullopt leaves the request to the other rules: /x and /y/1 still get their
    // replies.
    server.handle([](const RecordedRequest& r) -> std::optional<Reply> {
        if (r.path == "/z")
            return Reply::json(201, r.header("X-Test").value_or("?").toStdString());
        return std::nullopt;
    });

    EXPECT_EQ(get("/x"), Json("une fois A"));
    EXPECT_EQ(get("/x"), Json("une fois B"));
    EXPECT_EQ(get("/x"), Json("récente"));
    // Only the "*" rule matches DELETE here.
    EXPECT_EQ(get("/x", "DELETE"), Json("récente"));
    EXPECT_EQ(get("/y/1"), Json("préfixe"));
    EXPECT_EQ(run(client.get("/z", {.headers = {{"X-Test", "vu"}}})).data, Json("vu"));
    EXPECT_EQ(get("/inconnu"),
              Json({{"status", 404}, {"data", {{"message", "Aucune réponse prévue pour GET /inconnu"}}}}));
}

TEST_F(StandIn, RecordsEveryRequest) {
    server.on("POST", "/p", Reply::empty(201));
    run(client.post("/p", {{"a", 1}}, {.query = {{"q", "1 2"}}, .headers = {{"X-Trace", "t"}}}));
    // Stops the test before at(0) if nothing was recorded.
    ASSERT_TRUE(server.waitForRequests(1));
    const auto r = server.requests().at(0);
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/p");
    // The raw query keeps its percent-encoding; queryItemValue decodes %20 to a space.
    EXPECT_EQ(r.query, "q=1%202");
    EXPECT_EQ(r.queryItems.queryItemValue("q"), "1 2");
    EXPECT_EQ(r.header("x-trace"), "t");
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.json(), Json({{"a", 1}}));
    EXPECT_EQ(server.count("POST", "/p"), 1);
    server.clearRequests();
    EXPECT_TRUE(server.requests().empty());
}
