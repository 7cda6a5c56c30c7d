// Restoring the session at start-up, and signing out, against the stand-in web service.

#include "features/auth/domain/entities/session_ended.h"
#include "session_fixture.h"

using namespace korvane;
using namespace korvane::test;

namespace {

// Drives the authentication repository through restore and sign-out, then looks at what is left in
// the secure token store, the local users table and the list of requests the service received. A
// test first prepares tokens, cached accounts, network state and service answers; restore() then
// calls rebuild() and asks for the current user. The token's subject links the two stores: it
// picks the cached account when the service is out of reach or answers with an error such as 503.
// Tests that need a particular wait build AuthRepositoryImpl themselves and call getCurrentUser()
// instead of going through restore().
class Restore : public SessionTest {
protected:
    // An empty result means nobody is signed in. A failure also comes back empty, but is recorded
    // as a test failure first, so a test that expects the session to be refused has to run the use
    // case itself.
    std::optional<User> restore() {
        rebuild();
        const auto result = run(GetCurrentUserUseCase(repository).call());
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function returning an optional.
        EXPECT_FALSE(result.isFailure());
        return result.isFailure() ? std::nullopt : result.value();
    }
    // Looks at the access token alone; tests that need the whole store emptied check
    // secure->size() instead.
    bool tokensKept() const { return secure->value(TokenStorage::accessTokenKey).has_value(); }
};

TEST_F(Restore, NoStoredTokenIsNobodyWithoutARequest) {
    // The cached account makes the case meaningful: without a token to name its owner, it must not
    // be restored.
    cache(userJson("u1", "awa@ecole.ne"));
    EXPECT_FALSE(restore());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(Restore, OnlineAsksTheServiceAndCachesItsAnswer) {
    storeSession(tokenFor("u1"));
    Json fresh = userJson("u1", "awa@ecole.ne", "etab_9");
    // The cached-account matrix shows that userJson() gives a caissier of etab_1 by default, so
    // comptable and etab_9 can only have come from this answer.
    fresh["role"] = "comptable";
    server.on("GET", "/auth/me", Reply::json(fresh));

    const auto user = restore();

    ASSERT_TRUE(user);
    EXPECT_EQ(user->role, UserRole::comptable);
    EXPECT_EQ(user->etablissementId, "etab_9");
    const auto sent = server.requestsTo("GET", "/auth/me");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("Authorization"), QStringLiteral("Bearer ") + tokenFor("u1"));
    // Read from the local store rather than from the result, to prove that the answer was also
    // written there.
    EXPECT_EQ(run(local->findById("u1"))->etablissementId(), "etab_9");
    EXPECT_EQ(repository->currentUserId(), "u1");
}

// Each case caches u1 and stores a token for the case's subject, then varies how the service
// fails. A missing network, a closed server, a 503 and a 403 all fall back to the cached account,
// provided its id is the token's subject. With subject u7 and only u1 cached, the result is
// nobody, yet the tokens stay.
TEST_F(Restore, MatrixOfTheCachedAccount) {
    struct Case {
        const char* name;
        bool interfaceUp;
        std::function<void(StandInServer&)> service;
        const char* subject;
        const char* expectedUser; // nullptr: nobody
        bool tokensStay;
        int meRequests;
    };
    // A closed server receives nothing, hence 0 expected requests even though the interface is up.
    const auto unreachable = [](StandInServer& s) { s.close(); };
    const auto answers = [](int status) {
        // The status is captured by value because the returned lambda runs after answers() has
        // returned.
        return [status](StandInServer& s) {
            s.on("GET", "/auth/me", Reply::json(status, {{"message", "non"}}));
        };
    };
    // A successful status whose account has only an id. Unlike an error status, this does not fall
    // back to the cached u1.
    const auto malformed = [](StandInServer& s) { s.on("GET", "/auth/me", Reply::json({{"id", "u1"}})); };
    const Case cases[] = {
        {"unreachable, interface up", true, unreachable, "u1", "u1", true, 0},
        {"server error", true, answers(503), "u1", "u1", true, 1},
        {"forbidden", true, answers(403), "u1", "u1", true, 1},
        {"no interface", false, answers(500), "u1", "u1", true, 0},
        {"unknown subject", false, answers(500), "u7", nullptr, true, 0},
        {"unknown subject, unreachable", true, unreachable, "u7", nullptr, true, 0},
        // Unforeseen errors count as nobody and keep the tokens.
        {"answer of another shape", true, malformed, "u1", nullptr, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A server per case, so that a closed one, its rules or its request count do not carry
        // over to the next case.
        StandInServer service;
        c.service(service);
        ApiClientConfig config = apiConfig(2s);
        config.baseUrl = ApiBaseUrl::check(service.baseUrl());
        // Must be replaced before restore(), so that the repository under test talks to this
        // case's server.
        api = std::make_shared<ApiClient>(tokens, config);
        // The token store and the database outlive a case; without this clearing, a row or token
        // left by the previous case could satisfy the next one.
        run(tokens->clear());
        run(database->execute(QStringLiteral("DELETE FROM users")));
        cache(userJson("u1", "awa@ecole.ne"));
        storeSession(tokenFor(c.subject));
        connectivity->setOnline(c.interfaceUp);

        const auto user = restore();

        if (c.expectedUser) {
            // Fatal, because the lines below dereference the optional; a failure here also skips
            // the remaining cases.
            ASSERT_TRUE(user);
            EXPECT_EQ(user->id, c.expectedUser);
            EXPECT_EQ(user->nomComplet(), "Awa DIALLO");
            EXPECT_EQ(user->role, UserRole::caissier);
            EXPECT_EQ(user->etablissementId, "etab_1");
            EXPECT_EQ(repository->currentUserId(), c.expectedUser);
        } else {
            EXPECT_FALSE(user);
            // Nobody restored must also mean that no current user id is left in the repository.
            EXPECT_FALSE(repository->currentUserId());
        }
        EXPECT_EQ(tokensKept(), c.tokensStay);
        EXPECT_EQ(int(service.requestsTo("GET", "/auth/me").size()), c.meRequests);
    }
}

// The service answers "/auth/me" later than a restore waits when the account is stored here: the
// stored account comes at once, and the check's verdict when the service answers, with what a quick
// answer would have left (the account cached, or the tokens cleared).
TEST_F(Restore, ASlowServiceGivesTheStoredAccountThenItsVerdict) {
    struct Case {
        const char* name;
        std::function<void(StandInServer&)> service;
        const char* role; // the verdict's account; nullptr: none
        bool refused;
        bool tokensStay;
    };
    // 600 ms lies between the repository's 100 ms wait and the client's 5 s limit: the stored
    // account is returned first, and the request still gets its answer instead of timing out.
    const auto late = [](Reply reply) { return reply.after(600ms); };
    const Case cases[] = {
        {"account",
         [&](StandInServer& s) {
             Json fresh = userJson("u1", "awa@ecole.ne");
             // Differs from the cached caissier, so the stored account and the verdict can be told
             // apart.
             fresh["role"] = "comptable";
             s.on("GET", "/auth/me", late(Reply::json(fresh)));
         },
         "comptable", false, true},
        {"refused",
         [&](StandInServer& s) {
             s.on("GET", "/auth/me", late(Reply::json(401, {{"message", "Jeton invalide."}})));
             // The 401 on "/auth/me" does not end the session by itself: the client first tries a
             // refresh, and it is the refusal of that refresh which clears the tokens.
             s.on("POST", "/auth/refresh", Reply::json(401, {{"message", "Session expirée."}}));
         },
         nullptr, true, false},
        {"server error",
         [&](StandInServer& s) {
             // A server error decides nothing: the verdict carries neither an account nor a
             // refusal, and the tokens stay.
             s.on("GET", "/auth/me", late(Reply::json(503, {{"message", "panne"}})));
         },
         nullptr, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandInServer service;
        c.service(service);
        ApiClientConfig config = apiConfig(5s);
        config.baseUrl = ApiBaseUrl::check(service.baseUrl());
        api = std::make_shared<ApiClient>(tokens, config);
        run(tokens->clear());
        run(database->execute(QStringLiteral("DELETE FROM users")));
        cache(userJson("u1", "awa@ecole.ne"));
        storeSession(tokenFor("u1"));
        // Built by hand to pass the short wait as the last argument. It takes the reach of the
        // same client that the remote source uses.
        repository = std::make_shared<AuthRepositoryImpl>(
            std::make_shared<AuthRemoteDataSourceImpl>(api), local, tokens,
            std::make_shared<ConnectivityService>(connectivity), api->reach(), 100ms);

        const auto user = run(repository->getCurrentUser());

        ASSERT_FALSE(user.isFailure());
        ASSERT_TRUE(user.value());
        // Still the cached role: the service has not answered yet.
        EXPECT_EQ(user.value()->role, UserRole::caissier);
        EXPECT_TRUE(repository->checkPending());

        const SessionVerdict verdict = run(repository->awaitCheck(), 10000);

        EXPECT_FALSE(repository->checkPending());
        // Only the first case brings an account; the refusal and the server error leave it empty.
        EXPECT_EQ(verdict.user.has_value(), c.role != nullptr);
        if (c.role) {
            EXPECT_EQ(verdict.user->role, UserRole::fromString(QString::fromLatin1(c.role)));
            // The late answer must reach the local store too, replacing the caissier row cached
            // above.
            EXPECT_EQ(run(local->findById("u1"))->role(), QString::fromLatin1(c.role));
        }
        EXPECT_EQ(verdict.refusal,
                  c.refused ? std::optional(QStringLiteral("Votre session a pris fin : veuillez vous reconnecter."))
                            : std::nullopt);
        EXPECT_EQ(tokensKept(), c.tokensStay);
    }
}

// Without the account stored here, the restore waits for the service however long it takes.
TEST_F(Restore, WithoutAStoredAccountASlowServiceIsWaitedFor) {
    // Nothing is cached on purpose: with no account to show meanwhile, the 50 ms wait given below
    // must not cut short the 400 ms answer.
    storeSession(tokenFor("u1"));
    server.on("GET", "/auth/me", Reply::json(userJson("u1", "awa@ecole.ne")).after(400ms));
    repository = std::make_shared<AuthRepositoryImpl>(
        std::make_shared<AuthRemoteDataSourceImpl>(api), local, tokens,
        std::make_shared<ConnectivityService>(connectivity), api->reach(), 50ms);

    const auto user = run(repository->getCurrentUser());

    ASSERT_FALSE(user.isFailure());
    ASSERT_TRUE(user.value());
    EXPECT_EQ(user.value()->id, "u1");
    // The answer itself was returned, so no check is left running behind it.
    EXPECT_FALSE(repository->checkPending());
}

// The user signs out and in again before the slow check's refusal comes: the new session's tokens
// stay (the refresh of the refused request renews them), and the verdict says nothing of it.
TEST_F(Restore, ALateRefusalLeavesTheNextSessionAlone) {
    cache(userJson("u1", "awa@ecole.ne"));
    storeSession(tokenFor("u1"));
    // The delay leaves time to sign out and in again before the first session's check is refused.
    server.on("GET", "/auth/me", Reply::json(401, {{"message", "Jeton invalide."}}).after(600ms));
    // The different lifetime makes this token differ from the one the sign-in gives, so the last
    // assertion can tell which of them is stored.
    const QString renouvele = tokenFor("u1", 7200);
    // Returning nullopt leaves a request to the other rules, so only the refresh is decided here.
    server.handle([&](const RecordedRequest& r) -> std::optional<Reply> {
        if (r.path != QLatin1String("/auth/refresh"))
            return std::nullopt;
        // Only r-2, the refresh token of the second sign-in, is accepted. A refresh sent with the
        // first session's token would get a 401.
        if (r.json().value("refreshToken", "") != "r-2")
            return Reply::json(401, {{"message", "Session expirée."}});
        return Reply::json({{"tokens", {{"accessToken", renouvele.toStdString()}, {"refreshToken", "r-3"}}}});
    });
    server.on("POST", "/auth/logout", Reply::json({{"message", "ok"}}));
    server.on(
        "POST", "/auth/login",
        Reply::json(loginAnswer(tokenFor("u1"), QStringLiteral("r-2"), userJson("u1", "awa@ecole.ne"))));
    repository = std::make_shared<AuthRepositoryImpl>(
        std::make_shared<AuthRemoteDataSourceImpl>(api), local, tokens,
        std::make_shared<ConnectivityService>(connectivity), api->reach(), 100ms);
    ASSERT_TRUE(run(repository->getCurrentUser()).value());
    ASSERT_TRUE(repository->checkPending());
    // Taken before signing out, so that what is awaited at the end is the first session's check.
    auto verification = repository->awaitCheck();

    EXPECT_FALSE(run(repository->logout()).isFailure());
    ASSERT_FALSE(
        run(repository->login(QStringLiteral("awa@ecole.ne"), QStringLiteral("secret"))).isFailure());
    const SessionVerdict verdict = run(std::move(verification), 10000);

    EXPECT_FALSE(verdict.refusal);
    // Neither cleared nor still the token from the sign-in: the late 401 led to a refresh with
    // r-2, and its result was saved.
    EXPECT_EQ(secret(TokenStorage::accessTokenKey), renouvele);
}

TEST_F(Restore, ATokenWithoutSubjectIsNobody) {
    cache(userJson("u1", "awa@ecole.ne"));
    // Offline, the subject is the only way to find the account, so the service cannot make up for
    // a token that lacks one.
    connectivity->setOnline(false);
    // In turn: a token far from expiry but without a subject, a subject that is a number instead
    // of a string, and text that is no JWT at all. None of them may match the cached u1, and none
    // is deleted.
    for (const QString& token :
         {makeJwt({{"exp", 2000000000}}), makeJwt({{"sub", 42}}), QStringLiteral("pas-un-jeton")}) {
        storeSession(token);
        EXPECT_FALSE(restore());
        EXPECT_TRUE(tokensKept());
    }
}

// The service refusing the saved session (restarted, signed out elsewhere) says why, and whose
// account it was, for the sign-in page.
TEST_F(Restore, ARefusedRefreshEndsTheSessionWithItsEmailAndClearsTheTokens) {
    cache(userJson("u1", "awa@ecole.ne"));
    storeSession(tokenFor("u1"), QStringLiteral("r-old"));
    server.on("GET", "/auth/me", Reply::json(401, {{"code", "UNAUTHORIZED"}, {"message", "Jeton expiré"}}));
    server.on("POST", "/auth/refresh", Reply::json(401, {{"code", "UNAUTHORIZED"}, {"message", "Refusé"}}));

    // The steps of restore() written out, because here the failure is the expected result.
    rebuild();
    const auto result = run(GetCurrentUserUseCase(repository).call());
    ASSERT_TRUE(result.isFailure());
    const auto* ended = result.failure()->as<SessionEndedFailure>();
    // as<>() gives null for another kind of failure; the assertion then prints what was received.
    ASSERT_TRUE(ended) << result.failure()->toString().toStdString();
    // The application's own sentence, not the "Refusé" sent by the service. The e-mail can only
    // come from the cached account, as neither answer contains one.
    EXPECT_EQ(ended->message(), QStringLiteral("Votre session a pris fin : veuillez vous reconnecter."));
    EXPECT_EQ(ended->email(), QStringLiteral("awa@ecole.ne"));

    // A refused refresh is not tried again.
    EXPECT_EQ(server.count("POST", "/auth/refresh"), 1);
    EXPECT_EQ(secure->size(), 0);
    // The cached account stays for a later sign-in.
    EXPECT_EQ(cachedIds(), QStringList{"u1"});
}

TEST_F(Restore, SignOutOfflineDropsTheAccountAndTheTokens) {
    cache(userJson("u1", "awa@ecole.ne"));
    // A second account, to show that signing out removes only the row of the one signed in.
    cache(userJson("u2", "ali@ecole.ne"));
    storeSession(tokenFor("u1"), QStringLiteral("r-1"));
    connectivity->setOnline(false);
    ASSERT_TRUE(restore());
    // With the server closed as well as the network off, signing out has to succeed without any
    // answer.
    server.close();

    const auto result = run(LogoutUseCase(repository).call());

    EXPECT_FALSE(result.isFailure());
    EXPECT_EQ(cachedIds(), QStringList{"u2"});
    EXPECT_EQ(secure->size(), 0);
    EXPECT_FALSE(repository->currentUserId());
    // A later start without a network finds no session.
    EXPECT_FALSE(restore());
}

TEST_F(Restore, SignOutOnlineSendsTheRefreshToken) {
    // A 500 must not keep the user signed in: the sign-out still succeeds and the tokens are still
    // cleared.
    server.on("POST", "/auth/logout", Reply::json(500, {{"message", "panne"}}));
    storeSession(tokenFor("u1"), QStringLiteral("r-1"));

    EXPECT_FALSE(run(repository->logout()).isFailure());

    const auto sent = server.requestsTo("POST", "/auth/logout");
    ASSERT_EQ(sent.size(), 1u);
    // Comparing the whole body also proves that nothing else is sent with the refresh token.
    EXPECT_EQ(sent[0].json().dump(), R"({"refreshToken":"r-1"})");
    EXPECT_EQ(secure->size(), 0);
    // Without a refresh token nothing is sent.
    EXPECT_FALSE(run(repository->logout()).isFailure());
    EXPECT_EQ(server.count("POST", "/auth/logout"), 1);
}

TEST_F(Restore, SignOutAfterTheAccessTokenExpiredRevokesTheRefreshTokenTheRefreshGave) {
    const QString renewed = tokenFor("u1");
    server.on("POST", "/auth/refresh",
              Reply::json({{"tokens", {{"accessToken", renewed.toStdString()}, {"refreshToken", "rt-B"}}}}));
    server.on("POST", "/auth/logout", Reply::json({{"message", "ok"}}));
    // Saved directly with an expiry one minute in the past, so the client itself knows that the
    // access token is stale and refreshes before it sends the sign-out.
    run(tokens->save(tokenFor("u1", -60), now().addSecs(-60), QStringLiteral("rt-A")));

    EXPECT_FALSE(run(repository->logout()).isFailure());

    // Fatal, because the requests are indexed below; their order matters, the refresh coming
    // before the sign-out.
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].path, "/auth/refresh");
    EXPECT_EQ(server.requests()[0].json().dump(), R"({"refreshToken":"rt-A"})");
    EXPECT_EQ(server.requests()[1].path, "/auth/logout");
    // The live token, not the one the refresh replaced.
    EXPECT_EQ(server.requests()[1].json().dump(), R"({"refreshToken":"rt-B"})");
    EXPECT_EQ(server.requests()[1].header("Authorization"), "Bearer " + renewed);
    EXPECT_EQ(secure->size(), 0);
}

TEST_F(Restore, SignOutRefusedOnceForAnExpiredTokenRetriesWithTheRenewedRefreshToken) {
    // The service finds the access token expired before the client does.
    const QString renewed = tokenFor("u1");
    // Consumed by the first sign-out request; the retry then gets the lasting rule set below.
    server.once("POST", "/auth/logout", Reply::json(401, {{"message", "expiré"}}));
    server.on("POST", "/auth/refresh",
              Reply::json({{"tokens", {{"accessToken", renewed.toStdString()}, {"refreshToken", "rt-B"}}}}));
    server.on("POST", "/auth/logout", Reply::json({{"message", "ok"}}));
    // Unexpired as far as the client can tell, so the sign-out goes first and the refresh only
    // follows its 401.
    storeSession(tokenFor("u1"), QStringLiteral("rt-A"));

    EXPECT_FALSE(run(repository->logout()).isFailure());

    const auto sent = server.requestsTo("POST", "/auth/logout");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].json().dump(), R"({"refreshToken":"rt-A"})");
    // The body has to be built anew for the retry: resending the first one would name rt-A, which
    // the refresh has replaced.
    EXPECT_EQ(sent[1].json().dump(), R"({"refreshToken":"rt-B"})");
    EXPECT_EQ(secure->size(), 0);
}

} // namespace
