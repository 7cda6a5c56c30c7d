// Signing in through the use case and the repository, against the stand-in web service.

#include "framework/log/logger.h"

#include "session_fixture.h"

using namespace korvane;
using namespace korvane::test;

namespace {

class SignIn : public SessionTest {
protected:
    // The use case is built on each call from the current repository pointer, so a call made after
    // rebuild() goes through the new repository.
    Result<AuthSession> signIn(const QString& email, const QString& motDePasse) {
        return run(LoginUseCase(repository).call({email, motDePasse}));
    }
    // The refresh token is fixed to "r-1", the value the tests then look for in the secure store;
    // only the access token varies.
    void answerLogin(const Json& user, const QString& access) {
        server.on("POST", "/auth/login", Reply::json(loginAnswer(access, "r-1", user)));
    }
};

TEST_F(SignIn, SendsTheNormalisedAddressAndThePasswordAsTyped) {
    const QString access = tokenFor("u1");
    answerLogin(userJson("u1", "awa@ecole.ne"), access);

    // Outer spaces, a tab and capitals surround the address, and the password has spaces of its
    // own: the first must be cleaned, the second left untouched.
    const auto result = signIn(QStringLiteral("  Awa.Diallo@Ecole.NE \t"), QStringLiteral(" Mot de Passe "));

    ASSERT_FALSE(result.isFailure()) << result.failure()->toString().toStdString();
    const User& user = result.value().user;
    EXPECT_EQ(user.id, "u1");
    EXPECT_EQ(user.role, UserRole::caissier);
    EXPECT_EQ(user.etablissementId, "etab_1");
    const auto sent = server.requestsTo("POST", "/auth/login");
    ASSERT_EQ(sent.size(), 1u);
    // Comparing the whole dumped text also proves that the body has no extra field.
    EXPECT_EQ(sent[0].json().dump(), R"({"email":"awa.diallo@ecole.ne","motDePasse":" Mot de Passe "})");
    EXPECT_FALSE(sent[0].hasHeader("Authorization"));

    // A successful sign-in leaves its mark in three places: the tokens in the secure store, the
    // account row in the database and the current user id in the repository.
    EXPECT_EQ(secret(TokenStorage::accessTokenKey), access);
    EXPECT_EQ(secret(TokenStorage::refreshTokenKey), "r-1");
    // The clock is fixed, so the expiry can be compared exactly, 3600 seconds after now().
    EXPECT_EQ(run(tokens->readExpiresAt()), now().addSecs(3600));
    EXPECT_EQ(cachedIds(), QStringList{"u1"});
    EXPECT_EQ(repository->currentUserId(), "u1");
}

TEST_F(SignIn, EmptyFieldsAreRefusedWithoutARequest) {
    // The second case shows that the address is trimmed before it is tested for emptiness: "  \t "
    // counts as empty.
    const std::pair<const char*, const char*> cases[] = {
        {"", "secret"}, {"  \t ", "secret"}, {"awa@ecole.ne", ""}};
    for (const auto& [email, motDePasse] : cases) {
        const auto result = signIn(QString::fromUtf8(email), QString::fromUtf8(motDePasse));
        ASSERT_TRUE(result.isFailure());
        EXPECT_TRUE(result.failure()->is<ValidationFailure>());
        EXPECT_EQ(result.failure()->message(), "Email et mot de passe requis.");
        // The refusal is a general message, with no errors attached to single fields.
        EXPECT_FALSE(result.failure()->as<ValidationFailure>()->fieldErrors());
    }
    // Zero questions means the fields are checked before the network state is even looked at.
    EXPECT_EQ(connectivity->questions, 0);
    EXPECT_TRUE(server.requests().empty());

    // A password of spaces is a password.
    answerLogin(userJson("u1", "awa@ecole.ne"), tokenFor("u1"));
    EXPECT_FALSE(signIn(QStringLiteral("awa@ecole.ne"), QStringLiteral("   ")).isFailure());
}

TEST_F(SignIn, OfflineIsRefusedWithoutARequestEvenWithACachedAccount) {
    // The cached row has the very address typed below, so a fallback to the cache would have
    // something to find.
    cache(userJson("u1", "awa@ecole.ne"));
    connectivity->setOnline(false);

    const auto result = signIn(QStringLiteral("awa@ecole.ne"), QStringLiteral("secret"));

    ASSERT_TRUE(result.isFailure());
    EXPECT_TRUE(result.failure()->is<OfflineFailure>());
    EXPECT_EQ(result.failure()->code(), "OFFLINE");
    EXPECT_EQ(result.failure()->message(), "Une connexion Internet est requise pour la première connexion.");
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(secure->size(), 0);
}

TEST_F(SignIn, RefusalsByCause) {
    struct Case {
        Reply reply;
        const char* code;
        const char* message;
    };
    // The entries of "details" are what the end of this test expects back as field errors.
    Json withFields{{"code", "VALIDATION_ERROR"},
                    {"message", "Données invalides"},
                    {"details", {{"email", "Adresse inconnue"}, {"motDePasse", "Trop court"}}}};
    // For 401, 403 and 404 the user sees a fixed sentence instead of the service's own text; for
    // 422, 500 and 429 the service's message passes through. The code of the 429 answer does not:
    // RATE_LIMIT_EXCEEDED comes out as NETWORK_ERROR.
    const Case cases[] = {
        {Reply::json(401, {{"message", "bad credentials"}}), "AUTH_ERROR", "Identifiants incorrects."},
        {Reply::json(403, {{"message", "compte inactif"}}), "FORBIDDEN",
         "Compte désactivé. Contactez votre administrateur."},
        {Reply::json(404, {{"message", "introuvable"}}), "UNKNOWN", "Échec de la connexion."},
        {Reply::json(422, withFields), "VALIDATION_ERROR", "Données invalides"},
        {Reply::json(500, {{"message", "Panne du serveur"}}), "SERVER_ERROR", "Panne du serveur"},
        {Reply::json(429, {{"code", "RATE_LIMIT_EXCEEDED"}, {"message", "Trop de tentatives"}}),
         "NETWORK_ERROR", "Trop de tentatives"},
        // An answer that does not have the sign-in shape.
        {Reply::json(200, {{"user", userJson("u1", "awa@ecole.ne")}}), "UNKNOWN",
         "Une erreur inattendue est survenue."},
        {Reply::empty(200), "UNKNOWN", "Une erreur inattendue est survenue."},
    };
    for (const Case& c : cases) {
        server.once("POST", "/auth/login", c.reply);
        const auto result = signIn(QStringLiteral("awa@ecole.ne"), QStringLiteral("secret"));
        ASSERT_TRUE(result.isFailure()) << c.message;
        EXPECT_EQ(result.failure()->code(), c.code) << c.message;
        EXPECT_EQ(result.failure()->message(), QString::fromUtf8(c.message));
        // Checked inside the loop, so a token stored by a refusal is blamed on the case that
        // stored it.
        EXPECT_EQ(secure->size(), 0) << c.message;
    }
    // One of the 200 answers carried a user but no tokens; that user must not have reached the
    // cache either.
    EXPECT_TRUE(cachedIds().isEmpty());
    EXPECT_FALSE(repository->currentUserId());

    // The table compares only code and message, so the 422 answer is played again to look at its
    // field errors.
    server.once("POST", "/auth/login", Reply::json(422, withFields));
    const auto refused = signIn(QStringLiteral("awa@ecole.ne"), QStringLiteral("secret"));
    const auto* validation = refused.failure()->as<ValidationFailure>();
    ASSERT_TRUE(validation && validation->fieldErrors());
    EXPECT_EQ(*validation->fieldErrors(),
              (FieldErrors{{"email", "Adresse inconnue"}, {"motDePasse", "Trop court"}}));
}

TEST_F(SignIn, AnUnreachableServiceIsANetworkFailure) {
    server.close();
    const auto result = signIn(QStringLiteral("awa@ecole.ne"), QStringLiteral("secret"));
    ASSERT_TRUE(result.isFailure());
    EXPECT_TRUE(result.failure()->is<NetworkFailure>());
    EXPECT_EQ(result.failure()->message(), "Impossible de joindre le serveur.");
}

TEST_F(SignIn, ATokenWithoutExpiryLastsAQuarterOfAnHour) {
    // The token has a subject but no "exp" claim, so the expiry falls back to 900 seconds after
    // now().
    answerLogin(userJson("u1", "awa@ecole.ne"), makeJwt({{"sub", "u1"}}));
    ASSERT_FALSE(signIn(QStringLiteral("awa@ecole.ne"), QStringLiteral("secret")).isFailure());
    EXPECT_EQ(run(tokens->readExpiresAt()), now().addSecs(900));
}

TEST_F(SignIn, AnEmailCachedUnderAnotherIdLeavesOneRow) {
    // Same address, different id: the sign-in must replace the u-old row, not add a second one
    // beside it.
    cache(userJson("u-old", "awa@ecole.ne"));
    answerLogin(userJson("u-new", "awa@ecole.ne"), tokenFor("u-new"));

    const auto result = signIn(QStringLiteral("awa@ecole.ne"), QStringLiteral("secret"));

    ASSERT_FALSE(result.isFailure()) << result.failure()->toString().toStdString();
    EXPECT_EQ(cachedIds(), QStringList{"u-new"});

    // The next start without a network finds the account again.
    connectivity->setOnline(false);
    // The new repository has only the storage to start from, so u-new has to come from the
    // database.
    rebuild();
    const auto restored = run(repository->getCurrentUser());
    ASSERT_TRUE(restored.value().has_value());
    EXPECT_EQ(restored.value()->id, "u-new");
}

TEST_F(SignIn, AnAccountThatCannotBeCachedStillSignsIn) {
    // The capture has to exist before the sign-in, which is when the warning is logged.
    log::ScopedLogCapture logs;
    Json user = userJson("u1", "awa@ecole.ne");
    // The empty first name is what keeps this account out of the cache; the initials then shrink
    // to one letter, "D".
    user["prenom"] = "";
    const QString access = tokenFor("u1");
    answerLogin(user, access);

    const auto result = signIn(QStringLiteral("awa@ecole.ne"), QStringLiteral("secret"));

    ASSERT_FALSE(result.isFailure()) << result.failure()->toString().toStdString();
    EXPECT_EQ(result.value().user.initiales(), "D");
    EXPECT_EQ(secret(TokenStorage::accessTokenKey), access);
    EXPECT_EQ(secret(TokenStorage::refreshTokenKey), "r-1");
    EXPECT_TRUE(cachedIds().isEmpty());
    const auto entries = logs.entries();
    // Some warning is enough; its wording is not fixed here.
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                            [](const auto& e) { return e.level == log::Level::Warning; }));

    // Only the offline restore is lost.
    connectivity->setOnline(false);
    rebuild();
    const auto restored = run(repository->getCurrentUser());
    ASSERT_FALSE(restored.isFailure());
    // No account to restore is a success with an empty value, not a failure, and the stored tokens
    // stay in place.
    EXPECT_FALSE(restored.value().has_value());
    EXPECT_EQ(secret(TokenStorage::accessTokenKey), access);
}

} // namespace
