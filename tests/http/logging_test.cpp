#include "core/network/interceptors/app_logger_interceptor.h"
#include "framework/http/path_segment.h"
#include "framework/log/logger.h"

#include "http_fixture.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// The base address ends with a slash and the paths start with one, so the expected lines also show
// that the two are joined with a single slash. Without a body the line has no "body:" part.
http::RequestOptions request(QString method, QString path, std::optional<Json> body = std::nullopt) {
    http::RequestOptions o;
    o.method = std::move(method);
    o.baseUrl = QStringLiteral("https://h/api/");
    o.path = std::move(path);
    o.body = std::move(body);
    return o;
}

// A JSON text body whose text form ("\"xxx…\"") has exactly `length` characters.
Json bodyOfLength(int length) {
    // The text form adds two quotes, so 500 asks for 498 letters. The length must be at least 2,
    // or the count turns negative.
    return Json(std::string(length - 2, 'x'));
}

} // namespace

TEST(RequestLog, LinesAreExact) {
    auto get = request("GET", "/classes");
    // The value holds an ampersand and an accented letter: written raw, the ampersand would read
    // as the start of another parameter.
    get.query = {{"anneeAcademique", "2025-2026"}, {"q", "é&x"}};
    EXPECT_EQ(AppLoggerInterceptor::requestLine(get),
              "➡️  GET https://h/api/classes?anneeAcademique=2025-2026&q=%C3%A9%26x");
    EXPECT_EQ(
        AppLoggerInterceptor::requestLine(request("POST", "/frais/paiements", Json{{"montant", 15000}})),
        "➡️  POST https://h/api/frais/paiements\n   body: {\"montant\":15000}");

    http::Response ok;
    ok.statusCode = 201;
    ok.request = request("POST", "/eleves");
    EXPECT_EQ(AppLoggerInterceptor::responseLine(ok), "⬅️  201 https://h/api/eleves");

    // Three dashes take the place of the status when there was no answer, and the kind's name that
    // of the message when the error has none.
    const http::HttpError noAnswer(http::ErrorKind::ConnectionError, request("GET", "/x"));
    EXPECT_EQ(AppLoggerInterceptor::errorLine(noAnswer), "❌ --- GET https://h/api/x — connectionError");
    // The answer passed here belongs to POST /eleves, but the line must name the error's own
    // request, PUT /y; only the 201 comes from the answer.
    const http::HttpError withMessage(http::ErrorKind::Unknown, request("PUT", "/y"), ok,
                                      QStringLiteral("coupé"));
    EXPECT_EQ(AppLoggerInterceptor::errorLine(withMessage), "❌ 201 PUT https://h/api/y — coupé");
}

TEST(RequestLog, BodyIsCutAfter500Characters) {
    const auto line = [](int length) {
        return AppLoggerInterceptor::requestLine(request("POST", "/notes", bodyOfLength(length)));
    };
    const QString prefix = QStringLiteral("➡️  POST https://h/api/notes\n   body: ");
    const QString exact = QString::fromStdString(bodyOfLength(500).dump());
    EXPECT_EQ(line(500), prefix + exact);
    // At 501 characters only the closing quote is over the limit. It is replaced by the ellipsis,
    // so a cut line is 501 characters long: the limit counts the kept text, not the mark.
    const QString longer = QString::fromStdString(bodyOfLength(501).dump());
    EXPECT_EQ(line(501), prefix + longer.left(500) + QChar(0x2026));
    EXPECT_EQ(AppLoggerInterceptor::truncate(QString(499, 'a')), QString(499, 'a'));
    EXPECT_EQ(AppLoggerInterceptor::truncate(QString(2000, 'a')), QString(500, 'a') + QStringLiteral("…"));
}

TEST(RequestLog, SecretsAreMaskedAtAnyDepthBeforeTheCut) {
    const Json body = {{"nouveauMotDePasse", "x"}, {"refreshToken", "y"}};
    EXPECT_EQ(AppLoggerInterceptor::requestLine(request("POST", "/users/u1/mot-de-passe", body)),
              "➡️  POST https://h/api/users/u1/mot-de-passe\n   body: "
              R"({"nouveauMotDePasse":"***","refreshToken":"***"})");

    // Keys match whatever their case and also when the word is only a part of them, as in
    // tokenCount. The value's type does not matter: an object, a number and null are each replaced
    // whole by "***", while neighbours such as "login" stay readable.
    const Json nested = {{"nom", "Kaboré"},
                         {"comptes", Json::array({{{"PASSWORD", {{"a", 1}}}, {"login", "k"}}})},
                         {"config", {{"apiSecretKey", 42}, {"tokenCount", nullptr}}}};
    EXPECT_EQ(
        AppLoggerInterceptor::redact(nested).dump(),
        R"({"nom":"Kaboré","comptes":[{"PASSWORD":"***","login":"k"}],"config":{"apiSecretKey":"***","tokenCount":"***"}})");

    // The mask is applied first: a long secret cannot leak its head into the cut text.
    const Json longSecret = {{"password", std::string(1000, 's')}};
    EXPECT_EQ(AppLoggerInterceptor::requestLine(request("POST", "/x", longSecret)),
              "➡️  POST https://h/api/x\n   body: {\"password\":\"***\"}");
}

TEST(RequestLog, SignInAndSignOutBodiesAreLeftOut) {
    const Json credentials = {{"email", "a@b.c"}, {"motDePasse", "secret"}};
    // The whole body is dropped rather than masked, so the email address does not show either.
    EXPECT_EQ(AppLoggerInterceptor::requestLine(request("POST", "/auth/login", credentials)),
              "➡️  POST https://h/api/auth/login");
    EXPECT_EQ(AppLoggerInterceptor::requestLine(request("POST", "/auth/logout", Json{{"refreshToken", "r"}})),
              "➡️  POST https://h/api/auth/logout");
}

class ChainLog : public ApiFixture {
protected:
    // Drops the last character of the base address, its slash, because the paths given here start
    // with one.
    QString address(const QString& path) const { return server.baseUrl().chopped(1) + path; }
};

TEST_F(ChainLog, RequestAnswerAndErrorThroughTheChain) {
    server.on("GET", "/classes", Reply::json(200, Json::array()));
    server.on("GET", "/manquant", Reply::json(404, {{"message", "Introuvable"}}));
    // Created before the requests, so that the first entry is the first request's line.
    log::ScopedLogCapture capture;

    run(client().get("/classes", {.query = {{"niveau", "6e"}}}));
    failure(client().get("/manquant"));

    const auto entries = capture.entries();
    // Two lines for each request: one when it leaves, one for its answer or its error.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].level, log::Level::Debug);
    EXPECT_EQ(entries[0].message, "➡️  GET " + address("/classes?niveau=6e"));
    EXPECT_EQ(entries[1].level, log::Level::Debug);
    EXPECT_EQ(entries[1].message, "⬅️  200 " + address("/classes?niveau=6e"));
    EXPECT_EQ(entries[2].message, "➡️  GET " + address("/manquant"));
    EXPECT_EQ(entries[3].level, log::Level::Warning);
    // The body's "Introuvable" is not in the line: the logged error has no message of its own, so
    // the kind's name is written.
    EXPECT_EQ(entries[3].message, "❌ 404 GET " + address("/manquant") + " — badResponse");
}

TEST_F(ChainLog, LowerCasePatchIsSentAndLoggedAsPost) {
    // The slash inside the identifier must travel as %2F; sent raw, it would split the path into
    // one more segment and miss this route.
    server.on("POST", "/eleves/a%2Fb", Reply::json(200, {{"id", "a/b"}}));
    log::ScopedLogCapture capture;

    run(client().request("patch", "/eleves/" + http::pathSegment("a/b"),
                         {.body = Json{{"nom", "Ouédraogo"}}}));

    ASSERT_EQ(server.requests().size(), 1u);
    const auto sent = server.requests()[0];
    EXPECT_EQ(sent.method, "POST");
    // The real verb travels in this header, in upper case although the caller wrote "patch". The
    // log line below shows the method sent, POST.
    EXPECT_EQ(sent.header("X-HTTP-Method-Override"), "PATCH");
    EXPECT_EQ(sent.json(), Json({{"nom", "Ouédraogo"}}));
    EXPECT_EQ(capture.messages().value(0),
              "➡️  POST " + address("/eleves/a%2Fb") + "\n   body: {\"nom\":\"Ouédraogo\"}");
}

TEST_F(ChainLog, SignInBodyNeverReachesTheLog) {
    server.on("POST", "/auth/login",
              Reply::json(401, {{"code", "UNAUTHORIZED"}, {"message", "Identifiants"}}));
    log::ScopedLogCapture capture;

    failure(client().post("/auth/login", {{"email", "a@b.c"}, {"motDePasse", "MonSecret123"}}));

    const auto entries = capture.entries();
    // Without this check an empty log would let the loop below pass without looking at anything.
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].message, "➡️  POST " + address("/auth/login"));
    for (const auto& e : entries) {
        EXPECT_FALSE(e.message.contains("MonSecret123")) << e.message.toStdString();
        EXPECT_FALSE(e.error.contains("MonSecret123")) << e.error.toStdString();
    }
}
