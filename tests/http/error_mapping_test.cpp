/*
 * Checks how HTTP answers and transport failures become application exceptions. The static mapping
 * functions are fed hand-built answers, so most cases need no server: tables of rows give an input
 * and the exception kind, text and status it must end in. The tests first settle which part of an
 * answer decides the kind, then where the text and the field errors come from, then the fixed
 * texts for failures without an answer. The last test runs the interceptor itself and checks which
 * parts of the original error survive the conversion.
 */
#include "core/network/interceptors/error_interceptor.h"

#include "http_fixture.h"

#include <gtest/gtest.h>

using namespace korvane;
using Json = nlohmann::ordered_json;

namespace {

// Without a body the data is JSON null, so the mapping finds neither code nor text and must fall
// back to the status and the default message.
http::Response answer(int status, Json body = nullptr) {
    http::Response r;
    r.statusCode = status;
    r.data = std::move(body);
    return r;
}

struct Expected {
    QString kind;
    QString message;
    // Set only in rows that expect a ServerException; left empty, the status goes unchecked.
    std::optional<int> serverStatus = std::nullopt;
};

// The ASSERT lines return from this helper only, not from the test that called it: a null
// exception ends the current row before it is dereferenced, and the caller's loop goes on with the
// next one.
void expectException(const std::shared_ptr<const AppException>& e, const Expected& want) {
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kindName(), want.kind);
    EXPECT_EQ(e->message(), want.message);
    if (want.serverStatus) {
        auto server = dynamic_cast<const ServerException*>(e.get());
        ASSERT_TRUE(server);
        EXPECT_EQ(server->statusCode(), *want.serverStatus);
    }
}

} // namespace

TEST(ErrorMapping, BodyCodeDecidesBeforeStatus) {
    struct Case {
        const char* code;
        int status;
        Expected want;
    };
    // Most rows pair a code with a status that alone would give another kind. NOT_FOUND with 403
    // must give NotFoundException, while the unknown "not_found" with the same 403 gives
    // ForbiddenException. CONFLICT sent with 400 keeps 400 in the exception: the code picks the
    // kind, but the reported status stays the one received.
    const std::vector<Case> cases = {
        {"VALIDATION_ERROR", 500, {"ValidationException", "m"}},
        {"PRISMA_VALIDATION", 200, {"ValidationException", "m"}},
        {"UNAUTHORIZED", 400, {"UnauthorizedException", "m"}},
        {"FORBIDDEN", 404, {"ForbiddenException", "m"}},
        {"NOT_FOUND", 403, {"NotFoundException", "m"}},
        {"CONFLICT", 400, {"ServerException", "m", 400}},
        {"INTERNAL_SERVER_ERROR", 503, {"ServerException", "m", 503}},
        {"RATE_LIMIT_EXCEEDED", 500, {"NetworkException", "m"}},
        // Codes compare exactly; anything else falls back to the status.
        {"not_found", 403, {"ForbiddenException", "m"}},
        {"SOMETHING_ELSE", 404, {"NotFoundException", "m"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        expectException(
            ErrorInterceptor::mapHttpError(answer(c.status, {{"code", c.code}, {"message", "m"}})), c.want);
    }
}

TEST(ErrorMapping, StatusWithoutKnownCode) {
    struct Case {
        std::optional<int> status;
        Expected want;
    };
    // These answers carry no body, hence the default text in each row. A status without a kind of
    // its own, such as 409 or 502, becomes a ServerException that keeps it; with no answer at all
    // the exception reports 500.
    const std::vector<Case> cases = {
        {400, {"ValidationException", "Erreur serveur"}},
        {422, {"ValidationException", "Erreur serveur"}},
        {401, {"UnauthorizedException", "Erreur serveur"}},
        {403, {"ForbiddenException", "Erreur serveur"}},
        {404, {"NotFoundException", "Erreur serveur"}},
        {429, {"NetworkException", "Erreur serveur"}},
        {409, {"ServerException", "Erreur serveur", 409}},
        {502, {"ServerException", "Erreur serveur", 502}},
        {std::nullopt, {"ServerException", "Erreur serveur", 500}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status.value_or(-1));
        // Stays empty for the row without a status, so the mapping receives no answer rather than
        // an answer with some default status.
        std::optional<http::Response> response;
        if (c.status)
            response = answer(*c.status);
        expectException(ErrorInterceptor::mapHttpError(response), c.want);
    }
}

TEST(ErrorMapping, MessageFallbacks) {
    struct Case {
        Json body;
        // Empty when the body holds no usable text; the choice of a default message is left to
        // mapHttpError.
        std::optional<QString> message;
    };
    // "message" is tried before "error", and a value that is not a string is passed over instead
    // of being converted: {"message": 12, "error": "repli"} gives "repli". Bodies that are not
    // objects give nothing, even an array that contains the word "message".
    const std::vector<Case> cases = {
        {{{"message", "Élève introuvable."}, {"error", "e"}}, QStringLiteral("Élève introuvable.")},
        {{{"message", nullptr}, {"error", "Trop de requêtes"}}, QStringLiteral("Trop de requêtes")},
        {{{"error", "Seulement error"}}, QStringLiteral("Seulement error")},
        // Not text counts as absent.
        {{{"message", 12}, {"error", "repli"}}, QStringLiteral("repli")},
        {{{"message", {{"fr", "x"}}}}, std::nullopt},
        {{{"error", false}}, std::nullopt},
        {Json::array({"message"}), std::nullopt},
        {Json("texte brut"), std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.dump());
        EXPECT_EQ(ErrorInterceptor::extractMessage(c.body), c.message);
    }
    // A code that is not text is no code: the status decides.
    expectException(ErrorInterceptor::mapHttpError(answer(404, {{"code", 403}})),
                    {"NotFoundException", "Erreur serveur"});
    // 429 with only "error" gives that text.
    expectException(ErrorInterceptor::mapHttpError(answer(429, {{"error", "Trop de requêtes"}})),
                    {"NetworkException", "Trop de requêtes"});
}

TEST(ErrorMapping, FieldErrorsComeFromTheFirstObjectInOrder) {
    struct Case {
        Json body;
        // An empty optional and an empty FieldErrors differ: {"errors": {}} is an object that was
        // found and has no entries, while {"details": [], "errors": 5} offers no object at all.
        std::optional<FieldErrors> want;
    };
    // A key whose value is not an object is skipped in favour of a later one: "details" as an
    // array lets "fieldErrors" win. Unlike message texts, field values of other types are
    // converted, so 3 becomes "3", 12.5 becomes "12.5" and null becomes an empty text.
    const std::vector<Case> cases = {
        {{{"details", {{"nom", "requis"}}}, {"errors", {{"x", "y"}}}}, FieldErrors{{"nom", "requis"}}},
        {{{"details", Json::array({"a"})}, {"fieldErrors", {{"prenom", "trop long"}}}},
         FieldErrors{{"prenom", "trop long"}}},
        {{{"details", "texte"}, {"errors", {{"b", "2"}, {"a", "1"}}}}, FieldErrors{{"b", "2"}, {"a", "1"}}},
        {{{"errors", {{"age", 3}, {"note", 12.5}, {"vide", nullptr}, {"ok", true}}}},
         FieldErrors{{"age", "3"}, {"note", "12.5"}, {"vide", ""}, {"ok", "true"}}},
        {{{"errors", Json::object()}}, FieldErrors{}},
        {{{"details", Json::array()}, {"errors", 5}}, std::nullopt},
        {Json::array(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.dump());
        EXPECT_EQ(ErrorInterceptor::extractFieldErrors(c.body), c.want);
    }

    auto e = ErrorInterceptor::mapHttpError(
        answer(422, {{"message", "Données invalides"}, {"errors", {{"email", "Email invalide"}}}}));
    // The pointer is borrowed from e, which must stay alive while it is used. The assertion stops
    // the test if the kind is wrong, before the fields are read.
    auto validation = dynamic_cast<const ValidationException*>(e.get());
    ASSERT_TRUE(validation);
    EXPECT_EQ(validation->message(), "Données invalides");
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(validation->fieldErrors(), (FieldErrors{{"email", "Email invalide"}}));
}

TEST(ErrorMapping, TransportKindTexts) {
    using http::ErrorKind;
    struct Case {
        ErrorKind kind;
        std::optional<QString> ownMessage;
        QString want;
    };
    // The transport's own message counts only for Unknown here: the rows with "ignoré" give a text
    // for a timeout and a cancellation and must still end in the fixed sentence. Unknown without a
    // message has its own default.
    const std::vector<Case> cases = {
        {ErrorKind::ConnectionTimeout, std::nullopt, "Le serveur met trop de temps à répondre."},
        {ErrorKind::SendTimeout, std::nullopt, "Le serveur met trop de temps à répondre."},
        {ErrorKind::ReceiveTimeout, QStringLiteral("ignoré"), "Le serveur met trop de temps à répondre."},
        {ErrorKind::BadCertificate, std::nullopt, "Certificat SSL invalide."},
        {ErrorKind::Cancelled, QStringLiteral("ignoré"), "Requête annulée."},
        {ErrorKind::ConnectionError, std::nullopt, "Impossible de joindre le serveur."},
        {ErrorKind::Unknown, QStringLiteral("Réponse tronquée"), "Réponse tronquée"},
        {ErrorKind::Unknown, std::nullopt, "Erreur réseau inconnue."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(http::errorKindName(c.kind).toStdString());
        const http::HttpError error(c.kind, http::RequestOptions{}, std::nullopt, c.ownMessage);
        const auto e = ErrorInterceptor::mapToException(error);
        EXPECT_EQ(e->kindName(), "NetworkException");
        EXPECT_EQ(e->message(), c.want);
    }
    // A cancelled request keeps its text whatever the answer.
    const http::HttpError cancelled(ErrorKind::Cancelled, {}, answer(500, {{"message", "x"}}));
    EXPECT_EQ(ErrorInterceptor::mapToException(cancelled)->message(), "Requête annulée.");
}

TEST(ErrorMapping, InterceptorReplacesTheErrorKeepingItsParts) {
    http::RequestOptions request;
    request.method = "DELETE";
    request.path = "/eleves/e1";
    // The error has both a transport message and a body text, to show which one is used: the
    // exception takes "Non" from the body, and the converted error no longer carries the transport
    // message.
    const http::HttpError original(http::ErrorKind::BadResponse, request, answer(403, {{"message", "Non"}}),
                                   QStringLiteral("message du transport"));
    ErrorInterceptor interceptor;
    const auto step = test::run(interceptor.onError(original));
    // Must hold before step.error is dereferenced; the reference taken next points into step.
    ASSERT_EQ(step.decision, http::Decision::Reject);
    const http::HttpError& converted = *step.error;
    EXPECT_EQ(converted.kind(), http::ErrorKind::BadResponse);
    EXPECT_EQ(converted.request().path, "/eleves/e1");
    EXPECT_EQ(converted.statusCode(), 403);
    EXPECT_EQ(converted.response()->data, Json({{"message", "Non"}}));
    EXPECT_FALSE(converted.message().has_value());
    ASSERT_TRUE(appException(converted));
    EXPECT_EQ(appException(converted)->toString(), "ForbiddenException: Non");
}
