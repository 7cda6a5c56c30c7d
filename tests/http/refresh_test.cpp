#include "core/network/interceptors/auth_interceptor.h"
#include "framework/http/path_segment.h"
#include "framework/log/logger.h"

#include "core/network/remote_call.h"
#include "core/network/service_reach.h"
#include "framework/async/settle.h"

#include "http_fixture.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// Every request a test starts, run together in the event loop.
struct Concurrent {
    std::vector<std::optional<http::Response>> answers;
    std::vector<std::optional<http::HttpError>> errors;
    int done = 0;

    void start(QCoro::Task<http::Response> task) {
        const std::size_t index = answers.size();
        answers.emplace_back();
        errors.emplace_back();
        auto driver = [](Concurrent* self, std::size_t i, QCoro::Task<http::Response> t) -> QCoro::Task<> {
            try {
                self->answers[i] = co_await std::move(t);
            } catch (const http::HttpError& e) {
                self->errors[i] = e;
            }
            ++self->done;
        };
        (void)driver(this, index, std::move(task));
    }
    bool finish() {
        return spinUntil([this] { return done == int(answers.size()); });
    }
};

} // namespace

class Refresh : public ApiFixture {
protected:
    QString bearerOf(const RecordedRequest& r) const { return r.header("Authorization").value_or(QString()); }
};

TEST_F(Refresh, TwoRequestsWithAnExpiringTokenShareOneRefresh) {
    storeSession("ancien", "r1", 10);
    const QString fresh = tokenExpiringIn(3600);
    server.on("POST", "/auth/refresh", refreshAnswer(fresh, "r2").after(50ms));
    server.on("GET", "/a", Reply::json(200, {{"a", 1}}));
    server.on("GET", "/b", Reply::json(200, {{"b", 1}}));

    Concurrent both;
    both.start(client().get("/a"));
    both.start(client().get("/b"));
    ASSERT_TRUE(both.finish());
    ASSERT_TRUE(both.answers[0] && both.answers[1]);

    ASSERT_EQ(server.count("POST", "/auth/refresh"), 1);
    const auto refresh = server.requestsTo("POST", "/auth/refresh")[0];
    EXPECT_EQ(refresh.json(), Json({{"refreshToken", "r1"}}));
    // The bare client adds neither a token nor default headers.
    EXPECT_FALSE(refresh.hasHeader("Authorization"));
    EXPECT_FALSE(refresh.hasHeader("Accept"));
    EXPECT_EQ(bearerOf(server.requestsTo("GET", "/a")[0]), "Bearer " + fresh);
    EXPECT_EQ(bearerOf(server.requestsTo("GET", "/b")[0]), "Bearer " + fresh);
    EXPECT_EQ(secure->value("korvane.access_token"), fresh);
    EXPECT_EQ(secure->value("korvane.refresh_token"), "r2");
    EXPECT_EQ(run(tokens->readExpiresAt()), now().addSecs(3600));
}

TEST_F(Refresh, A401IsRefreshedAndRetriedOnceThroughTheBareClientUnlogged) {
    storeSession("t1", "r1", 3600);
    const QString fresh = tokenExpiringIn(3600);
    server.once("GET", "/eleves", Reply::json(401, {{"code", "UNAUTHORIZED"}}));
    server.on("GET", "/eleves", Reply::json(200, Json::array({"e1", "e2"})));
    server.on("POST", "/auth/refresh", refreshAnswer(fresh, "r2"));
    log::ScopedLogCapture capture;

    const auto answer = run(client().get("/eleves", {.query = {{"classeId", "c1"}}}));
    EXPECT_EQ(answer.data, Json::array({"e1", "e2"}));

    const auto sent = server.requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(bearerOf(sent[0]), "Bearer t1");
    EXPECT_EQ(sent[1].path, "/auth/refresh");
    EXPECT_EQ(sent[2].path, "/eleves");
    EXPECT_EQ(sent[2].query, "classeId=c1");
    EXPECT_EQ(bearerOf(sent[2]), "Bearer " + fresh);
    // The retry keeps what the main chain gave the request.
    EXPECT_EQ(sent[2].header("Accept"), "application/json");
    // Only the first send was logged: neither the 401 nor the retry's answer.
    EXPECT_EQ(capture.messages(), QStringList({"➡️  GET " + server.baseUrl() + "eleves?classeId=c1"}));
}

TEST_F(Refresh, PatchRefusedWith401IsRetriedAsPostWithTheOverride) {
    storeSession("t1", "r1", 3600);
    server.once("POST", "/eleves/e%201", Reply::json(401, Json::object()));
    server.on("POST", "/eleves/e%201", Reply::json(200, {{"id", "e 1"}}));
    server.on("POST", "/auth/refresh", refreshAnswer(tokenExpiringIn(3600), "r2"));

    run(client().patch("/eleves/" + http::pathSegment("e 1"), {{"statut", "inactif"}}));

    const auto attempts = server.requestsTo("POST", "/eleves/e%201");
    ASSERT_EQ(attempts.size(), 2u);
    for (const auto& attempt : attempts) {
        EXPECT_EQ(attempt.header("X-HTTP-Method-Override"), "PATCH");
        EXPECT_EQ(attempt.json(), Json({{"statut", "inactif"}}));
    }
    EXPECT_EQ(server.count("PATCH", "/eleves/e%201"), 0);
}

TEST_F(Refresh, FailedProactiveRefreshSendsWithoutTokenAndKeepsThePair) {
    storeSession("t1", "r1", 10);
    const QString storedExpiry = *secure->value("korvane.expires_at");
    server.on("POST", "/auth/refresh", Reply::json(500, {{"message", "panne"}}));
    server.on("GET", "/dashboard/snapshot", Reply::json(200, Json::object()));

    run(client().get("/dashboard/snapshot"));

    const auto sent = server.requestsTo("GET", "/dashboard/snapshot");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].hasHeader("Authorization"));
    EXPECT_EQ(secure->value("korvane.access_token"), "t1");
    EXPECT_EQ(secure->value("korvane.refresh_token"), "r1");
    EXPECT_EQ(secure->value("korvane.expires_at"), storedExpiry);
}

// The service refusing the refresh ends the session: the tokens go, the client's session end is
// told once, and the error says the session ended, in the user's words, whatever the answer said;
// a page's table reads it so, not as a network error.
TEST_F(Refresh, RefusedRefreshClearsTheTokensAndEndsTheSession) {
    storeSession("t1", "r1", 3600);
    server.on("GET", "/notes", Reply::json(401, {{"message", "Jeton expiré"}}));
    server.on("POST", "/auth/refresh", Reply::json(401, {{"code", "UNAUTHORIZED"}}));
    int ends = 0;
    const auto watch = api->sessionEnd()->onEnded([&ends] { ++ends; });

    const auto error = failure(client().get("/notes"));
    const auto* cause = error.causeAs<SessionEndedException>();
    ASSERT_TRUE(cause);
    EXPECT_EQ(cause->message(), SessionEnd::reason());
    EXPECT_EQ(error.statusCode(), 401);
    const FailureTable table{{networkRow(), unauthorizedRow(),
                              {onAnyHttpError(), FailureKind::Server, Wording::Message, QStringLiteral("Erreur")}}};
    const FailurePtr shown = failureFor(table, error);
    EXPECT_TRUE(shown->is<UnauthorizedFailure>());
    EXPECT_EQ(shown->message(), SessionEnd::reason());
    EXPECT_EQ(secure->size(), 0);
    EXPECT_EQ(ends, 0) << "told from the event loop, not inside the request";
    drainEvents();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(server.count("POST", "/auth/refresh"), 1);
    EXPECT_EQ(server.count("GET", "/notes"), 1);

    // Nothing of the account leaves until it signs in again: later requests end unsent, and no
    // refresh is tried.
    EXPECT_EQ(causeMessage(failure(client().get("/notes"))), AuthInterceptor::sessionOverText());
    EXPECT_EQ(server.count("GET", "/notes"), 1);
    EXPECT_EQ(server.count("POST", "/auth/refresh"), 1);
}

// Once the service refused the session, whether under a 401 or before a request whose token
// expired, the refused refresh token is never sent again and no request leaves, those already
// waiting their turn included, until a pair is stored again (a sign-in): then they go under it.
TEST_F(Refresh, AnEndedSessionSendsNothingMoreUntilASignInAndItsRefreshTokenOnce) {
    struct Case {
        const char* name;
        qint64 expiresIn;
    };
    const Case cases[] = {{"a 401's refresh refused", 3600}, {"an expired token's refresh refused", -10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        api = makeApi();
        server.clearRules();
        server.clearRequests();
        storeSession("t1", "r1", c.expiresIn);
        server.on("GET", "/caisse/recherche", Reply::json(401, {{"code", "UNAUTHORIZED"}}));
        server.on("POST", "/frais/paiements", Reply::json(401, {{"code", "UNAUTHORIZED"}}));
        server.on("POST", "/auth/refresh", Reply::json(401, {{"code", "UNAUTHORIZED"}}));
        int ends = 0;
        const auto watch = api->sessionEnd()->onEnded([&ends] { ++ends; });

        const http::HttpError save = failure(client().post("/frais/paiements", {{"montantTotal", 10000}}));
        EXPECT_EQ(causeMessage(save), SessionEnd::reason());
        EXPECT_TRUE(notTaken(save));
        // The cash desk's searches, typed on meanwhile.
        Concurrent searches;
        for (int i = 0; i < 4; ++i)
            searches.start(client().get("/caisse/recherche"));
        ASSERT_TRUE(searches.finish());
        drainEvents();
        for (const auto& error : searches.errors) {
            ASSERT_TRUE(error);
            EXPECT_TRUE(error->causeAs<SessionEndedException>()) << error->what();
        }
        EXPECT_EQ(server.count("POST", "/auth/refresh"), 1);
        EXPECT_EQ(server.requests().size(), c.expiresIn > 0 ? 2u : 1u) << "the save's 401, then the refresh";
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(secure->size(), 0);

        failure(client().get("/caisse/recherche"));
        EXPECT_EQ(server.requests().size(), c.expiresIn > 0 ? 2u : 1u);

        // Signed in again: the account's requests go under its new pair.
        server.on("GET", "/caisse/recherche", Reply::json(200, Json::array()));
        storeSession("t2", "r2", 3600);
        run(client().get("/caisse/recherche"));
        EXPECT_EQ(bearerOf(server.requestsTo("GET", "/caisse/recherche").back()), "Bearer t2");
    }
}

TEST_F(Refresh, SignInRefusedWithoutRefreshTokenClearsTheStoredTokens) {
    secure->set("korvane.access_token", "ancien");
    secure->set("korvane.expires_at", "2025-03-01T09:00:00.000Z");
    server.on("POST", "/auth/login",
              Reply::json(401, {{"code", "UNAUTHORIZED"}, {"message", "Identifiants"}}));

    const auto error = failure(client().post("/auth/login", {{"email", "a@b.c"}, {"motDePasse", "x"}}));
    EXPECT_TRUE(error.causeAs<UnauthorizedException>());
    EXPECT_EQ(secure->size(), 0);
    EXPECT_EQ(server.count("POST", "/auth/refresh"), 0);
    EXPECT_FALSE(server.requestsTo("POST", "/auth/login")[0].hasHeader("Authorization"));
}

TEST_F(Refresh, SignInRefusedWithARefreshTokenRetriesOnceAndGivesTheRetrysError) {
    storeSession("t1", "r1", 3600);
    server.once("POST", "/auth/login", Reply::json(401, {{"message", "premier refus"}}));
    server.on("POST", "/auth/login", Reply::json(401, {{"message", "second refus"}}));
    server.on("POST", "/auth/refresh", refreshAnswer(tokenExpiringIn(3600), "r2"));
    log::ScopedLogCapture capture;

    const auto error = failure(client().post("/auth/login", {{"email", "a@b.c"}, {"motDePasse", "x"}}));
    EXPECT_EQ(appException(error)->toString(), "UnauthorizedException: second refus");
    EXPECT_EQ(server.count("POST", "/auth/login"), 2);
    EXPECT_EQ(server.count("POST", "/auth/refresh"), 1);
    EXPECT_TRUE(capture.messages().contains("❌ 401 POST " + server.baseUrl() + "auth/login — badResponse"));
}

// Only a refresh the service refused ends the session: one it left unanswered keeps the pair for
// the next try, and a sign-in refused ends nothing. A request made for an account once nothing is
// stored ends it too, unsent, with the end's words, which a page's table shows as they are.
TEST_F(Refresh, OnlyARefusedRefreshEndsTheSession) {
    struct Case {
        const char* name;
        Reply refresh;
        const char* path;
        bool ends;
    };
    const Case cases[] = {
        {"refused", Reply::json(401, {{"message", "Session expirée"}}), "/a", true},
        {"left unanswered", Reply::json(503, {{"message", "Indisponible"}}), "/a", false},
        {"sign-in refused", Reply::json(401, Json::object()), "/auth/login", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        api = makeApi();
        server.clearRules();
        server.clearRequests();
        storeSession("t1", "r1", 3600);
        server.on("POST", "/auth/refresh", c.refresh);
        server.on("GET", c.path, Reply::json(401, {{"message", "Authentification requise."}}));
        int ends = 0;
        const auto watch = api->sessionEnd()->onEnded([&ends] { ++ends; });

        const auto error = failure(client().get(QString::fromLatin1(c.path)));
        drainEvents();
        EXPECT_EQ(ends, c.ends ? 1 : 0);
        EXPECT_EQ(error.causeAs<SessionEndedException>() != nullptr, c.ends);
        if (std::string_view(c.name) == "left unanswered") {
            EXPECT_EQ(secure->value("korvane.refresh_token"), "r1");
        }
    }

    // Signed out in another window: nothing stored.
    run(tokens->clear());
    int ends = 0;
    const auto watch = api->sessionEnd()->onEnded([&ends] { ++ends; });
    const http::HttpError unsent = failure(
        client().post(QStringLiteral("/sync/push"), Json::object(), {.onBehalfOf = QStringLiteral("usr_a")}));
    drainEvents();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(causeMessage(unsent), AuthInterceptor::sessionOverText());
    const FailurePtr shown = failureFor(FailureTable{{networkRow(), unauthorizedRow()}}, unsent);
    EXPECT_EQ(shown->message(), AuthInterceptor::sessionOverText());
}

TEST_F(Refresh, A401OnTheRefreshPathItselfIsPassedOn) {
    storeSession("t1", "r1", 3600);
    server.on("POST", "/auth/refresh", Reply::json(401, {{"code", "UNAUTHORIZED"}}));
    const auto error = failure(client().post("/auth/refresh", {{"refreshToken", "r1"}}));
    EXPECT_TRUE(error.causeAs<UnauthorizedException>());
    EXPECT_EQ(server.count("POST", "/auth/refresh"), 1);
    EXPECT_EQ(secure->size(), 3);
}

TEST_F(Refresh, PublicPathsAndMissingTokensGoWithoutAuthorization) {
    storeSession("t1", "r1", 3600);
    server.onPrefix("GET", "/", Reply::json(200, Json::object()));
    run(client().get("/api/health/db"));
    run(client().get("/public/auth/login/aide"));
    run(client().get("/prive"));
    EXPECT_FALSE(server.requests()[0].hasHeader("Authorization"));
    EXPECT_FALSE(server.requests()[1].hasHeader("Authorization"));
    EXPECT_EQ(bearerOf(server.requests()[2]), "Bearer t1");

    // A refresh token alone: no refresh before sending, no header.
    secure->set("korvane.access_token", QString());
    run(tokens->clear());
    secure->set("korvane.refresh_token", "r1");
    run(client().get("/prive"));
    EXPECT_FALSE(server.requests()[3].hasHeader("Authorization"));
    EXPECT_EQ(server.count("POST", "/auth/refresh"), 0);
}

TEST_F(Refresh, TokenWithoutExpStoresLocalNowPlus900Seconds) {
    storeSession("t1", "r1", 5);
    const QString noExp = makeJwt({{"sub", "u1"}});
    server.on("POST", "/auth/refresh", refreshAnswer(noExp, "r2"));
    server.on("GET", "/x", Reply::json(200, Json::object()));

    run(client().get("/x"));
    EXPECT_EQ(secure->value("korvane.access_token"), noExp);
    EXPECT_EQ(secure->value("korvane.expires_at"), TokenStorage::expiryText(clock.nowLocal().addSecs(900)));
    EXPECT_FALSE(secure->value("korvane.expires_at")->endsWith('Z'));
}

TEST_F(Refresh, RequestQueueAndErrorQueueShareOneRefresh) {
    storeSession("t1", "r1", 3600);
    const QString fresh = tokenExpiringIn(7200);
    server.once("GET", "/a", Reply::json(401, Json::object()));
    server.on("GET", "/a", Reply::json(200, {{"a", 1}}));
    server.on("GET", "/b", Reply::json(200, {{"b", 1}}));
    server.on("POST", "/auth/refresh", refreshAnswer(fresh, "r2").after(150ms));

    Concurrent both;
    both.start(client().get("/a"));
    // Once the refresh after the 401 is under way, the stored token comes close to expiry.
    ASSERT_TRUE(spinUntil([&] { return server.count("POST", "/auth/refresh") == 1; }));
    clock.advanceMs(3590 * 1000);
    both.start(client().get("/b"));
    ASSERT_TRUE(both.finish());

    ASSERT_TRUE(both.answers[0] && both.answers[1]);
    EXPECT_EQ(server.count("POST", "/auth/refresh"), 1);
    EXPECT_EQ(bearerOf(server.requestsTo("GET", "/b")[0]), "Bearer " + fresh);
    EXPECT_EQ(bearerOf(server.requestsTo("GET", "/a")[1]), "Bearer " + fresh);
}

TEST_F(Refresh, SeveralRefused401sRefreshOneAfterTheOther) {
    storeSession("t1", "r1", 3600);
    server.once("GET", "/a", Reply::json(401, Json::object()).after(20ms));
    server.once("GET", "/b", Reply::json(401, Json::object()).after(20ms));
    server.on("GET", "/a", Reply::json(200, Json::object()));
    server.on("GET", "/b", Reply::json(200, Json::object()));
    server.once("POST", "/auth/refresh", refreshAnswer(tokenExpiringIn(3600), "r2"));
    server.once("POST", "/auth/refresh", refreshAnswer(tokenExpiringIn(3600), "r3"));

    Concurrent both;
    both.start(client().get("/a"));
    both.start(client().get("/b"));
    ASSERT_TRUE(both.finish());
    ASSERT_TRUE(both.answers[0] && both.answers[1]);

    const auto refreshes = server.requestsTo("POST", "/auth/refresh");
    ASSERT_EQ(refreshes.size(), 2u);
    EXPECT_EQ(refreshes[0].json(), Json({{"refreshToken", "r1"}}));
    EXPECT_EQ(refreshes[1].json(), Json({{"refreshToken", "r2"}}));
    EXPECT_EQ(secure->value("korvane.refresh_token"), "r3");
}

TEST_F(Refresh, RefusedRefreshKeepsAPairStoredMeanwhile) {
    storeSession("t1", "r1", 3600);
    server.on("GET", "/a", Reply::json(401, Json::object()));
    server.on("POST", "/auth/refresh", Reply::json(401, Json::object()).after(100ms));

    Concurrent one;
    one.start(client().get("/a"));
    ASSERT_TRUE(spinUntil([&] { return server.count("POST", "/auth/refresh") == 1; }));
    // A sign-in stores a new pair while the old refresh token is being refused.
    run(tokens->save("t2", now().addSecs(3600), "r2"));
    ASSERT_TRUE(one.finish());

    ASSERT_TRUE(one.errors[0]);
    EXPECT_TRUE(one.errors[0]->causeAs<UnauthorizedException>());
    EXPECT_EQ(secure->value("korvane.access_token"), "t2");
    EXPECT_EQ(secure->value("korvane.refresh_token"), "r2");
}

TEST_F(Refresh, UnreadableRefreshAnswersCountAsFailedRefreshes) {
    const std::vector<std::pair<const char*, Reply>> answers = {
        {"no tokens", Reply::json(200, {{"ok", true}})},
        {"tokens not text", Reply::json(200, {{"tokens", {{"accessToken", 1}, {"refreshToken", "r"}}}})},
        {"tokens not an object", Reply::json(200, {{"tokens", "abc"}})},
        {"array", Reply::json(200, Json::array())},
        {"no body", Reply::empty(200)},
        {"malformed JSON", Reply::malformedJson(200)},
    };
    for (const auto& [name, reply] : answers) {
        SCOPED_TRACE(name);
        server.clearRules();
        server.clearRequests();
        storeSession("t1", "r1", 3600);
        server.on("GET", "/a", Reply::json(401, Json::object()));
        server.on("GET", "/b", Reply::json(200, Json::object()));
        server.on("POST", "/auth/refresh", reply);

        const auto error = failure(client().get("/a"));
        EXPECT_TRUE(error.causeAs<UnauthorizedException>());
        EXPECT_EQ(secure->size(), 0);
        EXPECT_EQ(server.count("GET", "/a"), 1);
        // Neither queue is left blocked: the next request ends at once, unsent, the session over.
        EXPECT_EQ(causeMessage(failure(client().get("/b"))), AuthInterceptor::sessionOverText());
        EXPECT_EQ(server.count("GET", "/b"), 0);
    }
}

namespace {

// A secure storage whose writes can be made to fail.
class FlakyStorage : public InMemorySecureStorage {
public:
    bool failWrites = false;
    QCoro::Task<> write(QString key, QString value) override {
        if (failWrites)
            throw SecureStorageError(QStringLiteral("écriture impossible"));
        co_await InMemorySecureStorage::write(std::move(key), std::move(value));
    }
};

} // namespace

TEST_F(Refresh, SecureStorageErrorDuringARefreshIsAFailedRefresh) {
    auto flaky = std::make_shared<FlakyStorage>();
    tokens = std::make_shared<TokenStorage>(flaky);
    api = makeApi();
    run(tokens->save("t1", now().addSecs(10), "r1"));
    flaky->failWrites = true;
    server.on("POST", "/auth/refresh", refreshAnswer(tokenExpiringIn(3600), "r2"));
    server.on("GET", "/x", Reply::json(200, Json::object()));

    Concurrent two;
    two.start(client().get("/x"));
    two.start(client().get("/x"));
    ASSERT_TRUE(two.finish());
    ASSERT_TRUE(two.answers[0] && two.answers[1]);
    for (const auto& sent : server.requestsTo("GET", "/x"))
        EXPECT_FALSE(sent.hasHeader("Authorization"));
    EXPECT_EQ(flaky->value("korvane.access_token"), "t1");
    EXPECT_EQ(flaky->value("korvane.refresh_token"), "r1");
}

// A refresh the service leaves unanswered serves every request that waited for its turn
// meanwhile, instead of each waiting for a refresh of its own in turn: after a 503 they go without
// a token at once; after a refresh that waited its time-out they end at once, unsent, as the
// service's reach then ends every request until a probe finds it. A request after that tries the
// refresh again.
TEST_F(Refresh, ARefreshLeftUnansweredServesTheRequestsThatWaitedForIt) {
    struct Cas {
        const char* name;
        Reply silence;
        bool waited;
    };
    const Cas cas[] = {
        {"no answer", Reply::noAnswer(), true},
        {"server error", Reply::json(503, {{"message", "Service indisponible"}}), false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.name);
        api = makeApi(300ms);
        server.clearRequests();
        storeSession("ancien", "r1", 10);
        server.on("POST", "/auth/refresh", c.silence);
        server.on("GET", "/a", Reply::json(200, {{"a", 1}}));

        Concurrent trois;
        for (int i = 0; i < 3; ++i)
            trois.start(client().get("/a"));
        ASSERT_TRUE(trois.finish());
        EXPECT_EQ(server.count("POST", "/auth/refresh"), 1);
        EXPECT_EQ(server.count("GET", "/a"), c.waited ? 0 : 3);
        for (const RecordedRequest& r : server.requestsTo("GET", "/a"))
            EXPECT_FALSE(r.hasHeader("Authorization"));
        if (c.waited) {
            const auto apres = failure(client().get("/a"));
            EXPECT_EQ(causeMessage(apres), QStringLiteral("Le service ne répond pas."));
            EXPECT_EQ(server.count("POST", "/auth/refresh"), 1);
            // A probe found the service.
            api->reach()->noteAnswered();
        }
        static_cast<void>(run(async::settle(client().get("/a"))));
        EXPECT_EQ(server.count("POST", "/auth/refresh"), 2);
    }
}

// A request made for an account goes under that account's token only: once another account has
// signed in on this computer (its pair stored) or nobody is, it ends unsent, as not taken, and a
// 401 is not sent again under another account's refreshed pair.
TEST_F(Refresh, ARequestMadeForAnAccountGoesUnderItsTokenOnly) {
    struct Case {
        const char* name;
        const char* stored; // the subject of the stored token; nullptr: none stored
        bool answered401;   // the first send is answered 401 and the refresh gives `refreshedFor`'s
        const char* refreshedFor;
        int sends;          // requests to "/sync/push" the service sees
        bool succeeds;
    };
    const Case cases[] = {
        {"its own token", "usr_a", false, nullptr, 1, true},
        {"another account signed in since", "usr_b", false, nullptr, 0, false},
        {"nobody signed in", nullptr, false, nullptr, 0, false},
        {"401, refreshed for itself", "usr_a", true, "usr_a", 2, true},
        {"401, refreshed for another account", "usr_a", true, "usr_b", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRules();
        server.clearRequests();
        run(tokens->clear());
        if (c.stored)
            storeSession(tokenExpiringIn(3600, c.stored), "r1");
        if (c.answered401)
            server.once("POST", "/sync/push", Reply::json(401, {{"code", "UNAUTHORIZED"}}));
        server.on("POST", "/sync/push", Reply::json(200, {{"results", Json::array()}}));
        if (c.refreshedFor)
            server.on("POST", "/auth/refresh", refreshAnswer(tokenExpiringIn(3600, c.refreshedFor), "r2"));
        const auto send = [&] {
            return client().post(QStringLiteral("/sync/push"), Json::object(), {.onBehalfOf = QStringLiteral("usr_a")});
        };
        if (c.succeeds) {
            run(send());
        } else {
            const http::HttpError error = failure(send());
            EXPECT_TRUE(notTaken(error)) << "a change it carried waits, counted as never sent";
        }
        EXPECT_EQ(server.count("POST", "/sync/push"), c.sends);
    }
}
