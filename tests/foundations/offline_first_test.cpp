// The data kit: what became of a write, the offline-first list, the store and side steps and the
// one exception describer.

#include "core/errors/exception_text.h"
#include "core/network/api_client.h"
#include "core/network/connectivity_service.h"
#include "core/network/remote_call.h"
#include "core/utils/offline_first.h"
#include "framework/json/json_error.h"
#include "framework/json/json_reading.h"
#include "framework/log/logger.h"
#include "framework/sql/sql_exception.h"
#include "support/app_scope.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace korvane;
using namespace korvane::test;
using json::Json;

namespace {

// Turns errors into failures for these tests. An HTTP error takes the message of the answer, or
// "Erreur serveur." if there is none, as the empty 503 shows. The last text is what gets logged
// for an error that fits neither row, such as a plain runtime_error.
const FailureTable kitTable{
    {
        networkRow(),
        {onAnyHttpError(), FailureKind::Server, Wording::Message, QStringLiteral("Erreur serveur.")},
    },
    QStringLiteral("Échec inattendu du kit"),
};

QCoro::Task<std::vector<int>> kitRows(std::vector<int> values) {
    co_return values;
}

// The co_return is never reached, but it makes the function a coroutine. Without it the throw
// would happen at the call; with it the error is held in the task until that is awaited.
// kitRaising() relies on the same thing.
QCoro::Task<std::vector<int>> kitFailingRows() {
    throw sql::SqlException(sql::SqlException::Kind::Other, QStringLiteral("disque plein"));
    co_return {};
}

QCoro::Task<> kitRaising(std::exception_ptr error) {
    std::rethrow_exception(error);
    co_return;
}

QCoro::Task<> kitNothing() {
    co_return;
}

class DataKit : public ::testing::Test, public StandInEdges {
protected:
    // POST "/eleves" read as the student's name.
    QCoro::Task<QString> creer() {
        // The copy in the coroutine frame keeps the client alive across the wait, whatever happens
        // to the fixture's own pointer.
        const auto client = api;
        const http::Response answer =
            co_await client->client().post(QStringLiteral("/eleves"), Json::object());
        // A body of the wrong shape raises here, after the service has already answered with a
        // success. This is how the "unreadable" cases come about.
        co_return json::requiredText(json::object(answer.data, "Élève"), "nom");
    }
    QCoro::Task<> refresh() {
        const auto client = api;
        co_await client->client().get(QStringLiteral("/eleves"));
    }

    std::shared_ptr<ApiClient> api = std::make_shared<ApiClient>(tokens, apiConfig());
    ConnectivityService service{connectivity};
    log::ScopedLogCapture logs;
};

const char* kitOutcomeName(WriteOutcome outcome) {
    switch (outcome) {
    case WriteOutcome::Accepted:
        return "accepted";
    case WriteOutcome::AcceptedUnreadable:
        return "unreadable";
    case WriteOutcome::Refused:
        return "refused";
    case WriteOutcome::ToQueue:
        return "queue";
    }
    return "?";
}

} // namespace

TEST_F(DataKit, EveryAnswerToAWriteHasOneOutcome) {
    struct Case {
        const char* name;
        Reply reply;
        const char* outcome;
        bool answered;
        const char* failure; // the failure's message, "" for none, nullptr for not checked
    };
    // Among the 4xx rows, 401, 408 and 429 go to the queue and the others are refused; 5xx and a
    // dropped connection are queued too. A 201 whose body cannot be read still counts as taken by
    // the service, so it must not be queued and sent twice.
    const Case cases[] = {
        {"value", Reply::json(201, {{"nom", "Awa"}}), "accepted", false, ""},
        {"success, not JSON", Reply::malformedJson(201), "unreadable", true, ""},
        {"success, wrong shape", Reply::json(201, {{"nom", 3}}), "unreadable", true, ""},
        {"success, empty", Reply::empty(201), "unreadable", true, ""},
        {"400", Reply::json(400, {{"message", "Nom requis"}}), "refused", true, "Nom requis"},
        {"403", Reply::json(403, {{"message", "Interdit"}}), "refused", true, "Interdit"},
        {"409", Reply::json(409, {{"message", "Doublon"}}), "refused", true, "Doublon"},
        {"401", Reply::json(401, {{"message", "Jeton"}}), "queue", true, "Votre session a pris fin : veuillez vous reconnecter."},
        {"408", Reply::json(408, {{"message", "Lent"}}), "queue", true, "Lent"},
        {"429", Reply::json(429, {{"message", "Trop"}}), "queue", true, "Trop"},
        {"500", Reply::json(500, {{"message", "Panne"}}), "queue", true, "Panne"},
        {"503 without words", Reply::empty(503), "queue", true, "Erreur serveur."},
        {"no answer", Reply::dropConnection(), "queue", false, nullptr},
    };
    for (const auto& c : cases) {
        server.clearRules();
        server.on("POST", "/eleves", c.reply);
        const RemoteWrite<QString> written = run(remoteWrite(kitTable, creer()));
        EXPECT_STREQ(kitOutcomeName(written.outcome), c.outcome) << c.name;
        // accepted() also covers an unreadable answer, but answer is filled just for Accepted.
        // Code that tests accepted() alone may not read answer.
        EXPECT_EQ(written.accepted(), written.outcome == WriteOutcome::Accepted ||
                                          written.outcome == WriteOutcome::AcceptedUnreadable)
            << c.name;
        EXPECT_EQ(written.answer.has_value(), written.outcome == WriteOutcome::Accepted) << c.name;
        if (c.failure) {
            EXPECT_EQ(written.failure ? written.failure->message() : QString(), QString::fromUtf8(c.failure))
                << c.name;
        }
        // An unreadable success has no failure message, yet it still carries detail and error, so
        // those two are checked for everything but a plain success.
        if (QByteArray(c.outcome) != "accepted") {
            EXPECT_EQ(written.answered, c.answered) << c.name;
            EXPECT_FALSE(written.detail.isEmpty()) << c.name;
            EXPECT_TRUE(written.error) << c.name;
        }
    }
    server.clearRules();
    server.once("POST", "/eleves", Reply::json(201, {{"nom", "Awa"}}));
    EXPECT_EQ(run(remoteWrite(kitTable, creer())).answer, QStringLiteral("Awa"));

    // Comes last because nothing can be answered from here on. A write that finds no server is
    // queued and unanswered, with a NetworkFailure.
    server.close();
    const auto unreachable = run(remoteWrite(kitTable, creer()));
    EXPECT_EQ(unreachable.outcome, WriteOutcome::ToQueue);
    EXPECT_FALSE(unreachable.answered);
    EXPECT_TRUE(unreachable.failure->is<NetworkFailure>());
}

TEST_F(DataKit, AWriteThatRaisesSomethingElseIsRefusedWithoutAnAnswerAndLogged) {
    // The error is neither an HTTP nor a network one, so no row of the table fits: the write is
    // refused and not queued, the table's last text is logged, and detail keeps the error's own
    // words.
    const auto written = run(
        remoteWrite(kitTable, kitRaising(std::make_exception_ptr(std::runtime_error("mémoire épuisée")))));
    EXPECT_EQ(written.outcome, WriteOutcome::Refused);
    EXPECT_FALSE(written.answered);
    EXPECT_TRUE(written.failure->is<UnknownFailure>());
    EXPECT_EQ(written.detail, "mémoire épuisée");
    ASSERT_EQ(logs.entries().size(), 1u);
    EXPECT_EQ(logs.entries()[0].message, "Échec inattendu du kit");

    EXPECT_EQ(run(remoteWrite(kitTable, kitNothing())).outcome, WriteOutcome::Accepted);
}

TEST(WriteRefusal, OnlyAFourHundredWorthNoRetryRefusesAWrite) {
    // The pairs sit on both sides of each edge: 399 and 400, 499 and 500, plus the three 4xx codes
    // that allow a retry. An empty status stands for an error that came without an answer.
    const std::pair<std::optional<int>, bool> cases[] = {
        {std::nullopt, false}, {200, false}, {399, false}, {400, true},  {401, false}, {403, true},
        {404, true},           {408, false}, {422, true},  {429, false}, {499, true},  {500, false},
    };
    for (const auto& [status, refused] : cases) {
        std::optional<http::Response> answer;
        if (status) {
            answer.emplace();
            answer->statusCode = *status;
        }
        // The kind stays BadResponse even without an answer, so the status alone decides the
        // result.
        const http::HttpError error(http::ErrorKind::BadResponse, {}, answer);
        EXPECT_EQ(isWriteRefusal(error), refused) << status.value_or(0);
    }
}

TEST_F(DataKit, AnOfflineFirstListReadsTheStoreAndRefusesOnlyWhatTheServiceRefusesThisUser) {
    // Both steps are passed as callables, so neither the store read nor the request starts before
    // offlineFirstList() asks for it. The stored list is copied into its callable and again into
    // the coroutine.
    const auto list = [this](std::vector<int> stored) {
        return run(offlineFirstList<int>(
            kitTable, FamilyAccess(nullptr, RecordFamily::eleves), [stored] { return kitRows(stored); },
            service,
            [this] { return refreshUnlessRefused(refresh(), QStringLiteral("Rafraîchissement échoué : ")); },
            std::chrono::milliseconds(2000), QStringLiteral("Lecture locale échouée")));
    };
    connectivity->setOnline(false);
    EXPECT_EQ(list({1, 2}).value(), (std::vector<int>{1, 2}));
    // Offline, the refresh callable is not even started, so no request reaches the server.
    EXPECT_TRUE(server.requests().empty());

    connectivity->setOnline(true);
    server.on("GET", "/eleves", Reply::json(500, {{"message", "Panne"}}));
    // A failed refresh does not cost the user the stored list: the 500 ends up as a warning that
    // starts with the given prefix.
    EXPECT_EQ(list({1, 2}).value(), (std::vector<int>{1, 2}));
    ASSERT_FALSE(logs.entries().empty());
    EXPECT_EQ(logs.entries().back().level, log::Level::Warning);
    EXPECT_TRUE(logs.entries().back().message.startsWith("Rafraîchissement échoué : "))
        << logs.entries().back().message.toStdString();

    // A 401 whose refresh is refused is the session's end, told in its own words.
    for (const auto& [status, words] :
         {std::pair{401, "Votre session a pris fin : veuillez vous reconnecter."}, std::pair{403, "Réservé"}}) {
        server.on("GET", "/eleves", Reply::json(status, {{"message", "Réservé"}}));
        // The store holds the same two rows as before, but a refusal hides them: the result is a
        // failure and not stale data.
        const auto refused = list({1, 2});
        ASSERT_TRUE(refused.isFailure()) << status;
        EXPECT_EQ(refused.failure()->message(), QString::fromUtf8(words)) << status;
    }

    // The warnings from the refreshes above would upset the count of exactly one entry below.
    logs.clear();
    // The refresh does nothing and cannot fail, so the failure and the single log entry come from
    // the store read.
    const auto broken = run(offlineFirstList<int>(
        kitTable, FamilyAccess(nullptr, RecordFamily::eleves), [] { return kitFailingRows(); }, service,
        [] { return kitNothing(); }, std::chrono::milliseconds(0), QStringLiteral("Lecture locale échouée")));
    EXPECT_TRUE(broken.failure()->is<CacheFailure>());
    ASSERT_EQ(logs.entries().size(), 1u);
    EXPECT_EQ(logs.entries()[0].level, log::Level::Error);
    EXPECT_EQ(logs.entries()[0].message, "Lecture locale échouée");
    EXPECT_EQ(logs.entries()[0].error, "disque plein");
}

TEST_F(DataKit, AStoreStepFailsAsCacheForAStoreErrorAndUnknownOtherwise) {
    const auto sql =
        std::make_exception_ptr(sql::SqlException(sql::SqlException::Kind::Other, "disque plein"));
    const auto other = std::make_exception_ptr(std::runtime_error("imprévu"));
    // The error type picks the failure: SqlException gives CacheFailure, anything else
    // UnknownFailure. Four steps run but two entries are expected, since a step that succeeds logs
    // nothing.
    EXPECT_TRUE(run(localStep(kitRaising(sql), QStringLiteral("Étape A"))).failure()->is<CacheFailure>());
    EXPECT_TRUE(run(localStep(kitRaising(other), QStringLiteral("Étape B"))).failure()->is<UnknownFailure>());
    EXPECT_TRUE(run(localStep(kitNothing(), QStringLiteral("Étape C"))).isSuccess());
    EXPECT_EQ(run(localStep(kitRows({3}), QStringLiteral("Étape D"))).value(), std::vector<int>{3});
    const auto entries = logs.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].level, log::Level::Error);
    EXPECT_EQ(entries[0].message, "Étape A");
    EXPECT_EQ(entries[0].error, "disque plein");
    EXPECT_EQ(entries[1].message, "Étape B");
    EXPECT_EQ(entries[1].error, "imprévu");
}

TEST_F(DataKit, ASideStepOnlyLogsItsFailureWhereAsked) {
    const auto panne = std::make_exception_ptr(std::runtime_error("panne"));
    // A side step reports through its return value and does not throw: true or false for a task
    // without a value, an optional for one with a value. By default it logs a warning with the
    // error in its own field. With Appended the error goes at the end of the message, "Retrait
    // échoué : panne", and the field stays empty.
    EXPECT_TRUE(run(sideStep(kitNothing(), QStringLiteral("rien"))));
    EXPECT_FALSE(run(sideStep(kitRaising(panne), QStringLiteral("Copie non gardée"))));
    EXPECT_FALSE(run(sideStep(kitRaising(panne), QStringLiteral("Retrait échoué : "), log::Level::Error,
                              ErrorText::Appended)));
    EXPECT_EQ(run(sideStep(kitRows({4}), QStringLiteral("lecture"))), std::optional(std::vector<int>{4}));
    const auto entries = logs.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].level, log::Level::Warning);
    EXPECT_EQ(entries[0].message, "Copie non gardée");
    EXPECT_EQ(entries[0].error, "panne");
    EXPECT_EQ(entries[1].level, log::Level::Error);
    EXPECT_EQ(entries[1].message, "Retrait échoué : panne");
    EXPECT_EQ(entries[1].error, "");
}

TEST(ExceptionText, OneDescriptionForEveryKindOfError) {
    const auto withAnswer = [](int status, Json body) {
        http::Response answer;
        answer.statusCode = status;
        answer.data = std::move(body);
        return http::HttpError(http::ErrorKind::BadResponse, {}, answer);
    };
    // Carries both an answer with a message and a cause; the expected text "Cause" shows that the
    // cause wins.
    const http::HttpError mapped =
        withAnswer(500, {{"message", "Panne du service"}})
            .withCause(std::make_shared<NetworkException>(QStringLiteral("Cause")));
    const http::HttpError own(http::ErrorKind::Unknown, {}, std::nullopt, QStringLiteral("Refusé"));
    const http::HttpError bare(http::ErrorKind::ConnectionError, {});
    struct Case {
        const char* name;
        std::exception_ptr error;
        std::optional<QString> noWords;
        QString expected;
    };
    // For an HTTP error the words come from the cause, then the answer's message if it is text, or
    // the error's own message. The caller's fallback follows, and what() is used if none was
    // given. A thrown value that is no exception, such as 42, gets a fixed text, and a null
    // pointer gives empty text.
    const Case cases[] = {
        {"the interceptor's cause", std::make_exception_ptr(mapped), std::nullopt, "Cause"},
        {"the answer's message", std::make_exception_ptr(withAnswer(500, {{"message", "Panne"}})),
         std::nullopt, "Panne"},
        {"a message that is no text", std::make_exception_ptr(withAnswer(500, {{"message", 7}})),
         QStringLiteral("Erreur réseau"), "Erreur réseau"},
        {"the error's own message", std::make_exception_ptr(own), std::nullopt, "Refusé"},
        {"no words: the fallback", std::make_exception_ptr(bare), QStringLiteral("Erreur réseau"),
         "Erreur réseau"},
        {"no words: what()", std::make_exception_ptr(bare), std::nullopt, QString::fromUtf8(bare.what())},
        {"a JSON shape error",
         std::make_exception_ptr(json::JsonShapeError(QStringLiteral("Clé « nom » absente"))), std::nullopt,
         "Clé « nom » absente"},
        {"anything else", std::make_exception_ptr(42), std::nullopt, "Erreur inconnue"},
        {"nothing", nullptr, std::nullopt, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describeException(c.error, c.noWords), c.expected) << c.name;
}
