/*
 * Checks how a request's address is made, from the base address to the encoded ids in its path.
 * The BaseAddress and PathSegment tests call the functions directly and compare strings. The
 * AddressRequests tests send through a client and look at what the test server received, or at the
 * error when the request must not leave.
 */
#include "core/network/api_base_url.h"
#include "framework/http/path_segment.h"
#include "framework/http/request_options.h"
#include "framework/log/logger.h"

#include "http_fixture.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

// One slash stays at the seam whether the base, the path or both bring it.
TEST(BaseAddress, JoinCountsADoubledSlashAsOne) {
    EXPECT_EQ(http::joinUrl("https://h/api/", "/auth/login"), "https://h/api/auth/login");
    EXPECT_EQ(http::joinUrl("https://h/api", "/auth/login"), "https://h/api/auth/login");
    EXPECT_EQ(http::joinUrl("https://h/api/", "eleves"), "https://h/api/eleves");

    http::RequestOptions o;
    o.baseUrl = ApiBaseUrl::check("https://h/api/").url;
    o.path = "/auth/login";
    EXPECT_EQ(o.address(), "https://h/api/auth/login");
}

TEST(BaseAddress, PlainHttpOnlyForLoopback) {
    struct Case {
        const char* text;
        const char* url; // empty: refused
    };
    const std::vector<Case> cases = {
        {"https://ecole.example/api/", "https://ecole.example/api/"},
        {"https://ecole.example/api", "https://ecole.example/api/"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/"},
        {"http://127.5.6.7/api/", "http://127.5.6.7/api/"},
        {"http://localhost:3000/api/", "http://localhost:3000/api/"},
        {"http://[::1]:3000/", "http://[::1]:3000/"},
        {"http://10.0.0.1/", ""},
        {"http://ecole.example/api/", ""},
        {"http://127.0.0.1.evil.example/", ""},
        {"ftp://ecole.example/", ""},
        {"https://ecole.example/api/?x=1", ""},
        {"ecole.example/api", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto checked = ApiBaseUrl::check(QString::fromUtf8(c.text));
        EXPECT_EQ(checked.url, QString::fromUtf8(c.url));
        // For each row exactly one of url and refusal is filled, and accepted() agrees with it.
        EXPECT_EQ(checked.accepted(), !checked.url.isEmpty());
        EXPECT_EQ(checked.refusal.isEmpty(), checked.accepted());
    }
    EXPECT_TRUE(ApiBaseUrl::check("http://10.0.0.1/")
                    .refusal.contains("http:// n'est accepté que pour une adresse locale"));
}

TEST(BaseAddress, EnvironmentOverridesTheBuildDefault) {
    const QString fallback = QStringLiteral("https://defaut.example/api/");
    EXPECT_EQ(ApiBaseUrl::fromSettings(std::nullopt, fallback).url, fallback);
    // A blank setting counts as unset, like nullopt, and is not refused as an empty address would
    // be.
    EXPECT_EQ(ApiBaseUrl::fromSettings(QStringLiteral("  "), fallback).url, fallback);
    EXPECT_EQ(ApiBaseUrl::fromSettings(QStringLiteral("http://127.0.0.1:9/"), fallback).url,
              "http://127.0.0.1:9/");
    // A refused override is not replaced by another host.
    const auto refused = ApiBaseUrl::fromSettings(QStringLiteral("http://10.0.0.1/"), fallback);
    EXPECT_FALSE(refused.accepted());
    EXPECT_TRUE(refused.url.isEmpty());
}

TEST(PathSegment, EncodesAnIdAsOneSegment) {
    EXPECT_EQ(http::pathSegment("a/b?c"), "a%2Fb%3Fc");
    // The percent sign is encoded too; otherwise an id holding "%2F" would be read back as a
    // slash.
    EXPECT_EQ(http::pathSegment("x#y%z"), "x%23y%25z");
    // Encoding works on UTF-8 bytes: é is C3 A9, so one letter gives two escapes.
    EXPECT_EQ(http::pathSegment("élève 1&2"), "%C3%A9l%C3%A8ve%201%262");
    EXPECT_EQ(http::pathSegment("etab_12-ab.C~"), "etab_12-ab.C~");
}

class AddressRequests : public ApiFixture {};

TEST_F(AddressRequests, EncodedIdsArriveAsOneSegmentAndQueriesRoundTrip) {
    server.onPrefix("GET", "/eleves/", Reply::json(200, {{"ok", true}}));
    run(client().get("/eleves/" + http::pathSegment("a/b?c#d"),
                     {.query = {{"recherche", "Zoé & fils"}, {"page", "2"}}}));
    // An assertion that stops the test, since the next line reads element 0.
    ASSERT_EQ(server.requests().size(), 1u);
    const auto sent = server.requests()[0];
    EXPECT_EQ(sent.path, "/eleves/a%2Fb%3Fc%23d");
    // The ampersand has to travel encoded: sent raw, it would end the value after "Zoé " and start
    // another item.
    EXPECT_EQ(sent.queryItems.queryItemValue("recherche", QUrl::FullyDecoded), "Zoé & fils");
    EXPECT_EQ(sent.queryItems.queryItemValue("page"), "2");
}

// Encoding leaves dots as they are, so an id of ".." would make /eleves/../notes, which resolves
// to /notes. The call has to end in an error instead.
TEST_F(AddressRequests, DotSegmentsNeverLeave) {
    for (const char* id : {"..", "."}) {
        SCOPED_TRACE(id);
        const auto error = failure(client().get("/eleves/" + http::pathSegment(id) + "/notes"));
        EXPECT_EQ(appException(error)->kindName(), "NetworkException");
    }
    EXPECT_TRUE(server.requests().empty());

    // Dots inside one encoded segment stay there and climb nowhere.
    server.onPrefix("GET", "/certificats/", Reply::json(200, {{"ok", true}}));
    // The slashes around the dots become %2F, so ".." is no longer a segment of its own.
    run(client().get("/certificats/" + http::pathSegment("A/../B?x#%") + "/verifier"));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/certificats/A%2F..%2FB%3Fx%23%25/verifier");
}

TEST_F(AddressRequests, RefusedBaseAddressSendsNothing) {
    ApiClientConfig config;
    config.baseUrl = ApiBaseUrl::check(QStringLiteral("http://10.0.0.1/"));
    config.network = &network;
    // Must exist before the client is built: the error is expected in the log right after
    // construction, before any request.
    log::ScopedLogCapture capture;
    ApiClient refused(tokens, config);
    ASSERT_FALSE(capture.entries().empty());
    EXPECT_EQ(capture.entries()[0].level, log::Level::Error);

    // The caller gets the same kind of message as for a server that cannot be reached; the log
    // entry is where the refusal shows.
    const auto error = failure(refused.client().get("/health"));
    EXPECT_EQ(appException(error)->message(), "Impossible de joindre le serveur.");
}
