#include "core/network/api_client.h"
#include "core/network/interceptors/error_interceptor.h"
#include "core/network/remote_call.h"
#include "framework/json/json_reading.h"
#include "framework/log/logger.h"
#include "support/app_scope.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;
using json::Json;
using K = http::ErrorKind;

namespace {

// An error as the HTTP client raises it, with the cause the error interceptor attaches.
http::HttpError error(K kind, std::optional<int> status = std::nullopt, Json body = nullptr) {
    // Stays empty when no status is given, so a time-out or a refused connection carries no
    // response at all, not one with status zero. A body passed without a status is dropped.
    std::optional<http::Response> answer;
    if (status) {
        answer.emplace();
        answer->statusCode = *status;
        answer->data = std::move(body);
    }
    // Built in two steps because the mapping reads the finished error: the cause derives from the
    // kind and answer of raw, then withCause gives the error that carries both.
    http::HttpError raw(kind, {}, std::move(answer));
    return raw.withCause(ErrorInterceptor::mapToException(raw));
}

QString text(const FailurePtr& failure) {
    return failure->toString();
}

} // namespace

TEST(FailureTable, TwoEntriesThenTheDefault) {
    // Two status rows and nothing else, so that other statuses and the errors without an answer
    // show the table's default. The cause attached by error() plays no part here, since no row
    // asks for one.
    const FailureTable table{{
        {onStatus(404), FailureKind::NotFound, Wording::Fixed, QStringLiteral("Élève introuvable.")},
        {onStatus(409), FailureKind::Validation, Wording::DetailOrMessage, QStringLiteral("Conflit.")},
    }};
    // The field has two messages and the body a general one. Under DetailOrMessage the first
    // detail wins, so "Déjà pris" is expected and neither "Trop long" nor "Refusé".
    const Json detailed{{"message", "Refusé"}, {"details", {{"matricule", {"Déjà pris", "Trop long"}}}}};
    struct Case {
        const char* name;
        http::HttpError error;
        const char* expected;
    };
    // The 409 rows walk down the fallbacks of DetailOrMessage: a detail given as a list or as
    // plain text, then the message, then the row's own text. An empty detail counts as none, as
    // does a details array, which names no field, so both give "M". A message of 7 is not text and
    // gives "Conflit.".
    const Case cases[] = {
        {"404 fixed, whatever the answer says", error(K::BadResponse, 404, {{"message", "absent"}}),
         "NotFoundFailure(NOT_FOUND): Élève introuvable."},
        {"409 first detail", error(K::BadResponse, 409, detailed),
         "ValidationFailure(VALIDATION_ERROR): Déjà pris"},
        {"409 detail as text", error(K::BadResponse, 409, {{"details", {{"a", "Pris"}}}}),
         "ValidationFailure(VALIDATION_ERROR): Pris"},
        {"409 empty detail: message",
         error(K::BadResponse, 409, {{"message", "M"}, {"details", {{"a", ""}}}}),
         "ValidationFailure(VALIDATION_ERROR): M"},
        {"409 details array ignored", error(K::BadResponse, 409, {{"message", "M"}, {"details", {"x"}}}),
         "ValidationFailure(VALIDATION_ERROR): M"},
        {"409 message not text", error(K::BadResponse, 409, {{"message", 7}}),
         "ValidationFailure(VALIDATION_ERROR): Conflit."},
        {"409 no body", error(K::BadResponse, 409), "ValidationFailure(VALIDATION_ERROR): Conflit."},
        {"400 no row", error(K::BadResponse, 400, {{"message", "M"}}),
         "UnknownFailure(UNKNOWN): Une erreur inattendue est survenue."},
        {"401 no row", error(K::BadResponse, 401),
         "UnknownFailure(UNKNOWN): Une erreur inattendue est survenue."},
        {"500 no row", error(K::BadResponse, 500),
         "UnknownFailure(UNKNOWN): Une erreur inattendue est survenue."},
        {"connection time-out", error(K::ConnectionTimeout),
         "UnknownFailure(UNKNOWN): Une erreur inattendue est survenue."},
        {"send time-out", error(K::SendTimeout),
         "UnknownFailure(UNKNOWN): Une erreur inattendue est survenue."},
        {"receive time-out", error(K::ReceiveTimeout),
         "UnknownFailure(UNKNOWN): Une erreur inattendue est survenue."},
        {"bad certificate", error(K::BadCertificate),
         "UnknownFailure(UNKNOWN): Une erreur inattendue est survenue."},
        {"cancelled", error(K::Cancelled), "UnknownFailure(UNKNOWN): Une erreur inattendue est survenue."},
        {"connection error", error(K::ConnectionError),
         "UnknownFailure(UNKNOWN): Une erreur inattendue est survenue."},
        {"unknown", error(K::Unknown), "UnknownFailure(UNKNOWN): Une erreur inattendue est survenue."},
    };
    // The case name is streamed because a failing comparison would otherwise not tell which pass
    // of the loop broke.
    for (const auto& c : cases)
        EXPECT_EQ(text(failureFor(table, c.error)), QString::fromUtf8(c.expected)) << c.name;
}

TEST(FailureTable, StandardRowsKindsCausesAndWordings) {
    // Order matters where several rows fit one error. The catch-all stands last and takes what the
    // rows above leave, such as a 500; placed first, it would fit the 404 and 422 errors too. The
    // true on the Validation row goes with the field errors read back from the 422 failure further
    // down.
    const FailureTable table{{
        networkRow(),
        unauthorizedRow(),
        {onStatus(403), FailureKind::Forbidden, Wording::Message, QStringLiteral("Accès refusé.")},
        {onCause(CauseKind::Validation), FailureKind::Validation, Wording::Cause, {}, true},
        {onCause(CauseKind::NotFound), FailureKind::NotFound, Wording::Cause, {}},
        {onCause(CauseKind::Network), FailureKind::Network, Wording::Cause, {}},
        {onStatus(418), FailureKind::Auth, Wording::ErrorMessage, QStringLiteral("Sans message")},
        {onAnyHttpError(), FailureKind::Server, Wording::Fixed, QStringLiteral("Erreur serveur.")},
    }};
    // Here each detail is plain text instead of a list. The same body serves the 422 case, which
    // shows the general message, and the later check that both fields reach the failure.
    const Json fields{{"code", "VALIDATION_ERROR"},
                      {"message", "Données invalides"},
                      {"details", {{"nom", "Requis"}, {"prenom", "Trop court"}}}};
    struct Case {
        const char* name;
        http::HttpError error;
        const char* expected;
    };
    // A send time-out is not taken by the network row and falls through to its cause, hence the
    // interceptor's own sentence, while a connection time-out gets the row's standard one.
    // Wording::Message reads "message" alone, so a 403 with just "error" falls back to "Accès
    // refusé.", whereas the 404 cause also takes its words from "error". Without a cause the cause
    // rows cannot match, and the cancelled request ends at the catch-all.
    const Case cases[] = {
        {"connection error", error(K::ConnectionError),
         "NetworkFailure(NETWORK_ERROR): Problème de connexion. Vérifiez votre réseau."},
        {"connection time-out", error(K::ConnectionTimeout),
         "NetworkFailure(NETWORK_ERROR): Problème de connexion. Vérifiez votre réseau."},
        {"receive time-out with an answer", error(K::ReceiveTimeout, 500, {{"message", "x"}}),
         "NetworkFailure(NETWORK_ERROR): Problème de connexion. Vérifiez votre réseau."},
        {"send time-out: its cause", error(K::SendTimeout),
         "NetworkFailure(NETWORK_ERROR): Le serveur met trop de temps à répondre."},
        {"bad certificate: its cause", error(K::BadCertificate),
         "NetworkFailure(NETWORK_ERROR): Certificat SSL invalide."},
        {"429: its cause", error(K::BadResponse, 429, {{"message", "Trop de requêtes"}}),
         "NetworkFailure(NETWORK_ERROR): Trop de requêtes"},
        {"401 always the standard text", error(K::BadResponse, 401, {{"message", "Jeton expiré"}}),
         "UnauthorizedFailure(UNAUTHORIZED): Session expirée. Veuillez vous reconnecter."},
        {"403 message", error(K::BadResponse, 403, {{"message", "Réservé"}}),
         "ForbiddenFailure(FORBIDDEN): Réservé"},
        {"403 no message", error(K::BadResponse, 403, {{"error", "Réservé"}}),
         "ForbiddenFailure(FORBIDDEN): Accès refusé."},
        {"422 cause", error(K::BadResponse, 422, fields),
         "ValidationFailure(VALIDATION_ERROR): Données invalides"},
        {"404 cause", error(K::BadResponse, 404, {{"error", "Introuvable ici"}}),
         "NotFoundFailure(NOT_FOUND): Introuvable ici"},
        {"404 cause without words", error(K::BadResponse, 404), "NotFoundFailure(NOT_FOUND): Erreur serveur"},
        {"the interceptor's error has no own message", error(K::BadResponse, 418),
         "AuthFailure(AUTH_ERROR): Sans message"},
        {"500", error(K::BadResponse, 500, {{"message", "Panne"}}),
         "ServerFailure(SERVER_ERROR): Erreur serveur."},
        {"cancelled: its cause", error(K::Cancelled), "NetworkFailure(NETWORK_ERROR): Requête annulée."},
        {"no cause", http::HttpError(K::Cancelled, {}), "ServerFailure(SERVER_ERROR): Erreur serveur."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(failureFor(table, c.error)), QString::fromUtf8(c.expected)) << c.name;

    // An error of the bare client keeps its own message.
    http::Response teapot;
    teapot.statusCode = 418;
    // The fourth argument is the message that Wording::ErrorMessage reads. The 418 case above has
    // none and shows "Sans message" from the row; here "Théière" takes its place.
    const http::HttpError bare(K::BadResponse, {}, teapot, QStringLiteral("Théière"));
    EXPECT_EQ(text(failureFor(table, bare)), "AuthFailure(AUTH_ERROR): Théière");

    const auto validation = failureFor(table, error(K::BadResponse, 422, fields));
    // The kind is asserted first because the next check dereferences the result of the cast.
    ASSERT_TRUE(validation->is<ValidationFailure>());
    EXPECT_EQ(validation->as<ValidationFailure>()->fieldErrors(),
              (FieldErrors{{"nom", "Requis"}, {"prenom", "Trop court"}}));
    // The text comes from the attached cause, so an error built without one yields no value, which
    // differs from an empty text.
    EXPECT_EQ(causeMessage(error(K::BadResponse, 403, {{"message", "Réservé"}})), QStringLiteral("Réservé"));
    EXPECT_EQ(causeMessage(http::HttpError(K::BadResponse, {})), std::nullopt);
}

TEST(FailureTable, OtherErrorsAreLoggedAndUnknown) {
    // This table has no rows, just the sentence to log. The other has a row but no sentence, so
    // its log entry must show the general one about a call to the web service.
    const FailureTable plain{{}, QStringLiteral("Échec inattendu du test")};
    const FailureTable described{
        {{onOtherError(), FailureKind::Unknown, Wording::Description, QStringLiteral("Erreur inconnue")}}};
    log::ScopedLogCapture logs;
    const auto shape = std::make_exception_ptr(json::JsonShapeError(QStringLiteral("Clé « nom » absente")));
    EXPECT_EQ(text(failureFor(plain, shape)), "UnknownFailure(UNKNOWN): Une erreur inattendue est survenue.");
    EXPECT_EQ(text(failureFor(described, shape)), "UnknownFailure(UNKNOWN): Clé « nom » absente");
    // A thrown int has no description to offer. The row's text then stands in for it, both in the
    // failure and in the error field of the log entry.
    EXPECT_EQ(text(failureFor(described, std::make_exception_ptr(42))),
              "UnknownFailure(UNKNOWN): Erreur inconnue");
    const auto entries = logs.entries();
    // Three calls to failureFor, three entries. Asserted, not merely expected, because the lines
    // below index the list.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].level, log::Level::Error);
    EXPECT_EQ(entries[0].message, "Échec inattendu du test");
    EXPECT_EQ(entries[0].error, "Clé « nom » absente");
    EXPECT_EQ(entries[1].message, "Échec inattendu d'un appel au service web");
    EXPECT_EQ(entries[2].error, "Erreur inconnue");

    // HTTP errors are the interceptor's to log.
    logs.clear();
    // The returned failure is ignored, as the log alone matters here; the three earlier entries
    // had to be cleared for the emptiness check to mean anything.
    failureFor(plain, std::make_exception_ptr(error(K::BadResponse, 500)));
    EXPECT_TRUE(logs.entries().empty());
}

namespace {

// Offers two small coroutines as a data source would write them, one with a value and one without,
// to be wrapped by remoteCall in the test.
class RemoteCall : public ::testing::Test, public StandInEdges {
protected:
    // GET "/eleves/e1" read as the student's name.
    QCoro::Task<QString> nom() {
        // The coroutine frame keeps its own shared pointer, so the client stays alive while the
        // request is suspended, whatever happens to the member.
        const auto client = api;
        const http::Response answer = co_await client->client().get(QStringLiteral("/eleves/e1"));
        // A successful answer can still fail here: with {"nom": 3} the reading throws after HTTP
        // has done its part, so no HTTP row fits and the default text is expected.
        co_return json::requiredText(json::object(answer.data, "Élève"), "nom");
    }
    QCoro::Task<> supprimer() {
        const auto client = api;
        co_await client->client().del(QStringLiteral("/eleves/e1"));
    }

    // The network row comes before the catch-all, otherwise an unreachable server would be
    // reported as a server failure.
    const FailureTable table{{
        networkRow(),
        {onStatus(409), FailureKind::Validation, Wording::DetailOrMessage, QStringLiteral("Conflit.")},
        {onAnyHttpError(), FailureKind::Server, Wording::Message, QStringLiteral("Erreur serveur.")},
    }};
    std::shared_ptr<ApiClient> api = std::make_shared<ApiClient>(tokens, apiConfig());
};

} // namespace

TEST_F(RemoteCall, ValuesAndFailuresThroughTheRealClient) {
    struct Case {
        const char* name;
        Reply reply;
        const char* expected; // the value, or the failure's text form
    };
    const Case cases[] = {
        {"value", Reply::json({{"nom", "Awa"}}), "Awa"},
        {"409 detail", Reply::json(409, {{"message", "M"}, {"details", {{"matricule", {"Déjà pris"}}}}}),
         "ValidationFailure(VALIDATION_ERROR): Déjà pris"},
        {"500 message", Reply::json(500, {{"message", "Panne"}}), "ServerFailure(SERVER_ERROR): Panne"},
        {"503 without words", Reply::empty(503), "ServerFailure(SERVER_ERROR): Erreur serveur."},
        {"shape", Reply::json({{"nom", 3}}), "UnknownFailure(UNKNOWN): Une erreur inattendue est survenue."},
        // The client refuses the answer itself: an HTTP error with nothing to read.
        {"not JSON", Reply::malformedJson(), "ServerFailure(SERVER_ERROR): Erreur serveur."},
    };
    log::ScopedLogCapture logs;
    for (const auto& c : cases) {
        // Rules are cleared on each pass so that the answer of one case cannot serve the next.
        server.clearRules();
        server.once("GET", "/eleves/e1", c.reply);
        const Result<QString> result = run(remoteCall(table, nom()));
        const QString got = result.fold([](const FailurePtr& f) { return f->toString(); },
                                        [](const QString& value) { return value; });
        EXPECT_EQ(got, QString::fromUtf8(c.expected)) << c.name;
    }

    // A task without a value still gives a Result; an empty 204 counts as success.
    server.once("DELETE", "/eleves/e1", Reply::empty(204));
    EXPECT_TRUE(run(remoteCall(table, supprimer())).isSuccess());
    // The answer has no details, so DetailOrMessage goes on to "Inscrit".
    server.once("DELETE", "/eleves/e1", Reply::json(409, {{"message", "Inscrit"}}));
    EXPECT_EQ(run(remoteCall(table, supprimer())).failure()->message(), "Inscrit");

    // Closed last, because no later request could be answered. The client then fails to connect
    // and the network row supplies the text.
    server.close();
    EXPECT_EQ(run(remoteCall(table, nom())).failure()->toString(),
              "NetworkFailure(NETWORK_ERROR): Problème de connexion. Vérifiez votre réseau.");
}
