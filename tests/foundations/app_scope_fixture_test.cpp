// The shared application-scope fixture: what a feature test builds on reaches the edges it holds.
#include "support/app_scope.h"

#include <QDir>

namespace korvane::test {
namespace {

class AppScope : public AppScopeFixture {};

TEST_F(AppScope, TheScopeRunsOnTheEdgesTheTestHolds) {
    server.on("GET", "/ping", Reply::json({{"ok", true}}));
    storeSession(tokenFor("u1"));
    EXPECT_EQ(run(api()->client().get(QStringLiteral("/ping"))).data, Json({{"ok", true}}));
    ASSERT_EQ(server.count("GET", "/ping"), 1);
    // tokenFor("u1") is called a second time here, so the check holds only if it gives equal text
    // for equal input.
    EXPECT_EQ(server.requests().front().header(QStringLiteral("Authorization")),
              QStringLiteral("Bearer ") + tokenFor("u1"));

    // The result is dropped; what counts is that dir holds at least one file afterwards.
    run(database()->query(QStringLiteral("SELECT 1")));
    EXPECT_FALSE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    const auto service = read(connectivityServiceProvider);
    EXPECT_TRUE(run(service->isConnected()));
    // The service was read before this switch, so its second answer shows that it asks the edge
    // again and does not keep its first result.
    connectivity->setOnline(false);
    EXPECT_FALSE(run(service->isConnected()));

    EXPECT_EQ(async::clock().nowUtc(), QDateTime(QDate(2025, 3, 1), QTime(8, 0), Qt::UTC));
}

TEST_F(AppScope, SignsInThroughTheApplicationsSession) {
    signInAs(userJson("u7", "awa@ecole.ne", "etab_7"));
    const auto user = read(currentUserProvider);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->etablissementId, QStringLiteral("etab_7"));
    EXPECT_EQ(server.requestsTo("POST", "/auth/login").size(), 1u);
}

TEST(MakeJwt, CarriesTheClaimsInItsMiddlePart) {
    const QStringList parts = makeJwt({{"sub", "u1"}, {"exp", 1740819600}}).split(QLatin1Char('.'));
    // Ends the test before parts[1] is read from a list that is too short.
    ASSERT_EQ(parts.size(), 3);
    // The bytes are compared exactly, so the claims must be written in the order given, sub before
    // exp, without spaces.
    EXPECT_EQ(QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding),
              R"({"sub":"u1","exp":1740819600})");
}

} // namespace
} // namespace korvane::test
