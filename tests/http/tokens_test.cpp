#include "core/auth/in_memory_secure_storage.h"
#include "core/auth/jwt_utils.h"
#include "core/auth/token_storage.h"
#include "framework/async/clock.h"
#include "framework/log/logger.h"
#include "plugins/secure_storage/keychain_secure_storage.h"

#include "http_fixture.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

QString b64url(const QByteArray& raw) {
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString withClaims(const QString& claimsPart) {
    return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.") + claimsPart + ".sig";
}

} // namespace

TEST(JwtUtils, DecodingCases) {
    struct Case {
        const char* name;
        QString token;
        std::optional<Json> claims;
    };
    const Json object = {{"sub", "u1"}, {"exp", 1700000000}};
    // "?>" and "?" give "-" and "_" in the URL-safe alphabet.
    const QByteArray urlSafe = R"({"n":"??>>"})";
    ASSERT_TRUE(b64url(urlSafe).contains('-') || b64url(urlSafe).contains('_'));
    const std::vector<Case> cases = {
        {"object", makeJwt(object), object},
        {"url-safe alphabet", withClaims(b64url(urlSafe)), Json::parse(urlSafe.toStdString())},
        {"padding of 2", withClaims(b64url("{\"a\":1}")), Json{{"a", 1}}},   // 7 bytes -> 10 chars
        {"padding of 1", withClaims(b64url("{\"ab\":1}")), Json{{"ab", 1}}}, // 8 bytes -> 11 chars
        {"no padding", withClaims(b64url("{\"abc\":1}")), Json{{"abc", 1}}}, // 9 bytes -> 12 chars
        {"two parts", QStringLiteral("eyJhIjoxfQ.eyJhIjoxfQ"), std::nullopt},
        {"four parts", makeJwt(object) + ".x", std::nullopt},
        {"length 1 more than a multiple of 4", withClaims(QStringLiteral("eyJhI")), std::nullopt},
        {"array", withClaims(b64url("[1,2]")), std::nullopt},
        {"number", withClaims(b64url("42")), std::nullopt},
        {"not base64", withClaims(QStringLiteral("e*J9")), std::nullopt},
        {"not UTF-8", withClaims(b64url("{\"a\":\"\xff\"}")), std::nullopt},
        {"not JSON", withClaims(b64url("{a:1}")), std::nullopt},
        {"empty", QString(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JwtUtils::decodePayload(c.token), c.claims);
        EXPECT_EQ(TokenStorage::decodePayload(c.token), c.claims);
    }
}

TEST(JwtUtils, ExpiryIsAnIntegerExpClaimInUtc) {
    EXPECT_EQ(JwtUtils::extractExpiry(makeJwt({{"exp", 1700000000}})),
              QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    EXPECT_EQ(JwtUtils::extractExpiry(makeJwt({{"exp", 1700000000}}))->timeSpec(), Qt::UTC);
    for (const Json& claims :
         {Json{{"exp", 1700000000.0}}, Json{{"exp", 1700000000.5}}, Json{{"exp", "1700000000"}},
          Json{{"sub", "u1"}}, Json{{"exp", nullptr}}, Json{{"exp", 9e18}}}) {
        SCOPED_TRACE(claims.dump());
        EXPECT_EQ(JwtUtils::extractExpiry(makeJwt(claims)), std::nullopt);
    }
    EXPECT_EQ(JwtUtils::extractExpiry(QStringLiteral("a.b")), std::nullopt);
}

class TokenStorageTest : public ::testing::Test {
protected:
    std::shared_ptr<InMemorySecureStorage> secure = std::make_shared<InMemorySecureStorage>();
    TokenStorage tokens{secure};
    async::FixedClock clock{QDateTime(QDate(2025, 3, 1), QTime(8, 0), Qt::UTC)};
    async::ScopedClock useClock{clock};
};

TEST_F(TokenStorageTest, SavesUnderItsThreeKeysAndClearsThem) {
    run(tokens.save("acc", QDateTime(QDate(2025, 3, 1), QTime(9, 30, 15, 250), Qt::UTC), "ref"));
    EXPECT_EQ(secure->value("korvane.access_token"), "acc");
    EXPECT_EQ(secure->value("korvane.refresh_token"), "ref");
    EXPECT_EQ(secure->value("korvane.expires_at"), "2025-03-01T09:30:15.250Z");
    EXPECT_EQ(secure->size(), 3);
    EXPECT_EQ(run(tokens.readAccessToken()), "acc");
    EXPECT_EQ(run(tokens.readRefreshToken()), "ref");

    run(tokens.clear());
    EXPECT_EQ(secure->size(), 0);
    EXPECT_EQ(run(tokens.readAccessToken()), std::nullopt);
    EXPECT_EQ(run(tokens.readRefreshToken()), std::nullopt);
    EXPECT_EQ(run(tokens.readExpiresAt()), std::nullopt);
}

TEST_F(TokenStorageTest, ExpiryReadsBackAsTheSameInstant) {
    const auto fromToken = JwtUtils::extractExpiry(makeJwt({{"exp", 1740819600}}));
    run(tokens.save("a", *fromToken, "r"));
    EXPECT_EQ(run(tokens.readExpiresAt()), fromToken);

    // The fallback expiry is local time written without a zone, and reads back the same.
    const QDateTime local = clock.nowLocal().addSecs(900);
    run(tokens.save("a", local, "r"));
    EXPECT_FALSE(secure->value("korvane.expires_at")->endsWith('Z'));
    EXPECT_EQ(run(tokens.readExpiresAt())->toMSecsSinceEpoch(), local.toMSecsSinceEpoch());
}

TEST_F(TokenStorageTest, AccessExpiresThirtySecondsEarly) {
    struct Case {
        qint64 secondsAhead;
        bool expired;
    };
    for (const Case c :
         {Case{31, false}, Case{30, false}, Case{29, true}, Case{-5, true}, Case{3600, false}}) {
        SCOPED_TRACE(c.secondsAhead);
        run(tokens.save("a", clock.nowUtc().addSecs(c.secondsAhead), "r"));
        EXPECT_EQ(run(tokens.isAccessExpired()), c.expired);
    }
}

TEST_F(TokenStorageTest, MissingOrUnreadableExpiryCountsAsExpired) {
    secure->set("korvane.access_token", "a");
    EXPECT_TRUE(run(tokens.isAccessExpired()));
    secure->set("korvane.expires_at", "demain");
    EXPECT_EQ(run(tokens.readExpiresAt()), std::nullopt);
    EXPECT_TRUE(run(tokens.isAccessExpired()));
}

namespace {

// A keychain that reports that the platform has none, counting the calls it got.
class NoKeychain : public SecureStorage {
public:
    int calls = 0;
    QCoro::Task<std::optional<QString>> read(QString) override {
        ++calls;
        throw SecureStorageUnavailable(QStringLiteral("aucun service"));
        co_return std::nullopt;
    }
    QCoro::Task<> write(QString, QString) override {
        ++calls;
        throw SecureStorageUnavailable(QStringLiteral("aucun service"));
        co_return;
    }
    QCoro::Task<> remove(QString) override {
        ++calls;
        throw SecureStorageUnavailable(QStringLiteral("aucun service"));
        co_return;
    }
};

// A keychain that works until told to refuse (a keyring the user would not unlock), counting
// the calls it got.
class BrokenKeychain : public InMemorySecureStorage {
public:
    bool broken = false;
    int calls = 0;
    QCoro::Task<std::optional<QString>> read(QString key) override {
        ++calls;
        if (broken)
            throw SecureStorageError(refusal());
        co_return co_await InMemorySecureStorage::read(std::move(key));
    }
    QCoro::Task<> write(QString key, QString value) override {
        ++calls;
        if (broken)
            throw SecureStorageError(refusal());
        co_await InMemorySecureStorage::write(std::move(key), std::move(value));
    }
    QCoro::Task<> remove(QString key) override {
        ++calls;
        if (broken)
            throw SecureStorageError(refusal());
        co_await InMemorySecureStorage::remove(std::move(key));
    }
    static QString refusal() {
        return QStringLiteral("Trousseau sécurisé : échec de l'écriture (prompt dismissed)");
    }
};

} // namespace

TEST(SecureStorageFallback, WithoutKeychainTokensLiveInMemoryWithOneWarning) {
    auto keychain = std::make_shared<NoKeychain>();
    FallbackSecureStorage storage(keychain);
    log::ScopedLogCapture capture;

    run(storage.write("k", "v"));
    EXPECT_TRUE(storage.inMemory());
    EXPECT_EQ(run(storage.read("k")), "v");
    run(storage.remove("k"));
    EXPECT_EQ(run(storage.read("k")), std::nullopt);

    EXPECT_EQ(keychain->calls, 1);
    // No keychain is no refusal: nothing was kept from the run.
    EXPECT_FALSE(storage.refusedARead());
    const auto entries = capture.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, log::Level::Warning);
    EXPECT_EQ(entries[0].message,
              "Aucun trousseau sécurisé disponible : la session est gardée en mémoire pour "
              "cette exécution seulement.");
}

TEST(SecureStorageFallback, AKeychainFailingFromTheStartIsNotUsed) {
    auto keychain = std::make_shared<BrokenKeychain>();
    keychain->broken = true;
    FallbackSecureStorage storage(keychain);
    log::ScopedLogCapture capture;
    EXPECT_EQ(run(storage.read("k")), std::nullopt);
    EXPECT_TRUE(storage.inMemory());
    EXPECT_EQ(capture.entries().size(), 1u);
}

TEST(SecureStorageFallback, AKeychainThatRefusesAnOperationLeavesTheRunInMemoryWithWhatItKnew) {
    enum class Op { Read, Write, Remove };
    for (const Op refused : {Op::Read, Op::Write, Op::Remove}) {
        SCOPED_TRACE(int(refused));
        auto keychain = std::make_shared<BrokenKeychain>();
        keychain->set("ancien", "jamais lu");
        FallbackSecureStorage storage(keychain);
        run(storage.write("jeton", "t1"));
        EXPECT_EQ(run(storage.read("expiration")), std::nullopt);
        EXPECT_FALSE(storage.keptForThisRunOnly());

        keychain->broken = true;
        log::ScopedLogCapture capture;
        const int before = keychain->calls;
        switch (refused) {
        case Op::Read:
            EXPECT_EQ(run(storage.read("jeton")), "t1");
            break;
        case Op::Write:
            EXPECT_NO_THROW(run(storage.write("jeton", "t2")));
            EXPECT_EQ(run(storage.read("jeton")), "t2");
            break;
        case Op::Remove:
            EXPECT_NO_THROW(run(storage.remove("jeton")));
            EXPECT_EQ(run(storage.read("jeton")), std::nullopt);
            break;
        }
        EXPECT_TRUE(storage.keptForThisRunOnly());
        // Only a refused read may have left a saved session unread.
        EXPECT_EQ(storage.refusedARead(), refused == Op::Read);
        // The rest of the run stays in memory: the keychain, and its prompt, are not asked again.
        run(storage.write("expiration", "demain"));
        EXPECT_EQ(run(storage.read("expiration")), "demain");
        EXPECT_EQ(run(storage.read("ancien")), std::nullopt);
        EXPECT_EQ(keychain->calls, before + 1);

        const auto entries = capture.entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].level, log::Level::Warning);
        EXPECT_EQ(entries[0].message, "Le trousseau sécurisé a refusé l'opération : la session est gardée en "
                                      "mémoire pour cette exécution seulement.");
        EXPECT_EQ(entries[0].error, BrokenKeychain::refusal());
    }
}

namespace {

// A session bus that cannot be reached until the guard goes: the keychain fails at once, and no
// real keyring of the machine is asked.
auto unreachableSessionBus() {
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/korvane-test-bus");
    return qScopeGuard([bus] {
        if (bus.isNull())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    });
}

} // namespace

TEST(KeychainSecureStorage, ARefusalReadsInFrenchWithItsAccents) {
    const auto bus = unreachableSessionBus();
    KeychainSecureStorage storage(QStringLiteral("korvane-test"));
    try {
        run(storage.write("k", "v"));
        ADD_FAILURE() << "the write was not refused";
    } catch (const SecureStorageError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(
            QStringLiteral("Trousseau sécurisé : échec de l'écriture (")))
            << e.what();
    }
}

namespace {

// What the session bus is made to say of the keyring.
class FakeProbe : public KeyringProbe {
public:
    explicit FakeProbe(bool reachable)
        : reachable_(reachable) {}
    bool serviceReachable() const override { return reachable_; }

private:
    bool reachable_;
};

} // namespace

// A keychain failure is a refusal only while a keyring service is on the bus; without one there is
// no keychain, whatever the library said.
TEST(KeychainSecureStorage, AFailureIsARefusalOnlyWithAKeyringServiceOnTheBus) {
    const auto bus = unreachableSessionBus();
    for (const bool reachable : {true, false}) {
        SCOPED_TRACE(reachable ? "service on the bus" : "no service");
        KeychainSecureStorage storage(QStringLiteral("korvane-test"), std::make_shared<FakeProbe>(reachable));
        for (const char* operation : {"read", "write"}) {
            SCOPED_TRACE(operation);
            try {
                if (QByteArray(operation) == "read")
                    static_cast<void>(run(storage.read("k")));
                else
                    run(storage.write("k", "v"));
                ADD_FAILURE() << "the keychain answered";
            } catch (const SecureStorageUnavailable&) {
                EXPECT_FALSE(reachable);
            } catch (const SecureStorageError&) {
                EXPECT_TRUE(reachable);
            }
        }
    }
}
