#include "framework/async/cancellation.h"
#include "framework/async/settle.h"
#include "framework/http/http_client.h"
#include "framework/http/service_unavailable.h"
#include "framework/http/user_retry.h"
#include "core/errors/deferral.h"
#include "core/network/remote_call.h"
#include "framework/log/logger.h"
#include "framework/ui/stale_line.h"

#include <QLabel>
#include <QTcpServer>

#include "http_fixture.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

class ApiClientTest : public ApiFixture {};

TEST_F(ApiClientTest, AnswersAreDecodedByTheirContentType) {
    server.on("GET", "/objet", Reply::json(200, {{"b", 1}, {"a", 12.0}, {"n", 9007199254740993}}));
    server.on("GET", "/liste", Reply::json(200, Json::array({1, 2})));
    server.on("GET", "/texte", Reply::text(200, "bonjour"));
    server.on("GET", "/vide", Reply::empty(204));
    server.on("GET", "/vide-json", Reply::text(200, "", "application/json"));
    server.on("GET", "/problem", Reply::text(200, R"({"x":1})", "application/problem+json"));

    const auto object = run(client().get("/objet"));
    EXPECT_EQ(object.statusCode, 200);
    EXPECT_EQ(object.data.dump(), R"({"b":1,"a":12.0,"n":9007199254740993})");
    EXPECT_EQ(run(client().get("/liste")).data, Json::array({1, 2}));
    EXPECT_EQ(run(client().get("/texte")).data, Json("bonjour"));
    EXPECT_FALSE(run(client().get("/vide")).hasBody());
    EXPECT_FALSE(run(client().get("/vide-json")).hasBody());
    EXPECT_EQ(run(client().get("/problem")).data, Json({{"x", 1}}));
}

TEST_F(ApiClientTest, MainClientSendsJsonHeadersAndBodies) {
    server.on("PUT", "/classes/c1", Reply::json(200, {{"id", "c1"}}));
    server.on("DELETE", "/classes/c1", Reply::empty(204));
    run(client().put("/classes/c1", {{"nom", "6e A"}, {"effectifMax", 40}}));
    run(client().del("/classes/c1"));

    const auto sent = server.requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method, "PUT");
    EXPECT_EQ(sent[0].header("Accept"), "application/json");
    EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
    EXPECT_EQ(sent[0].body, R"({"nom":"6e A","effectifMax":40})");
    EXPECT_EQ(sent[1].method, "DELETE");
    EXPECT_TRUE(sent[1].body.isEmpty());
    EXPECT_FALSE(sent[1].hasHeader("Authorization"));
}

TEST_F(ApiClientTest, ErrorAnswerReachesTheCallerAsAnAppException) {
    server.on(
        "POST", "/eleves",
        Reply::json(422, {{"message", "Données invalides"}, {"errors", {{"matricule", "Déjà utilisé"}}}}));
    const auto error = failure(client().post("/eleves", {{"matricule", "M1"}}));

    EXPECT_EQ(error.kind(), http::ErrorKind::BadResponse);
    EXPECT_EQ(error.statusCode(), 422);
    EXPECT_FALSE(error.message().has_value());
    const auto* validation = error.causeAs<ValidationException>();
    ASSERT_TRUE(validation);
    EXPECT_EQ(validation->message(), "Données invalides");
    EXPECT_EQ(validation->fieldErrors(), (FieldErrors{{"matricule", "Déjà utilisé"}}));
}

TEST_F(ApiClientTest, FaultsOfTheServerBecomeNetworkOrServerErrors) {
    server.on("GET", "/casse", Reply::malformedJson(200));
    server.on("GET", "/casse-500", Reply::malformedJson(500));
    server.once("GET", "/coupe", Reply::dropConnection());
    server.once("GET", "/coupe", Reply::dropConnection());

    const auto broken = failure(client().get("/casse"));
    EXPECT_EQ(broken.kind(), http::ErrorKind::Unknown);
    EXPECT_EQ(appException(broken)->toString(), "NetworkException: Erreur réseau inconnue.");

    // An error answer that is not JSON still maps by its status.
    const auto serverError = failure(client().get("/casse-500"));
    EXPECT_EQ(appException(serverError)->toString(), "ServerException: Erreur serveur");

    const auto dropped = failure(client().get("/coupe"));
    EXPECT_EQ(dropped.kind(), http::ErrorKind::ConnectionError);
    EXPECT_EQ(appException(dropped)->message(), "Impossible de joindre le serveur.");
}

TEST_F(ApiClientTest, SilentServerTimesOut) {
    api = makeApi(150ms);
    server.on("GET", "/lent", Reply::noAnswer());
    server.on("POST", "/lent", Reply::noAnswer());
    log::ScopedLogCapture capture;

    const auto get = failure(client().get("/lent"));
    EXPECT_EQ(appException(get)->message(), "Le serveur met trop de temps à répondre.");
    // The next request would end unsent until a probe finds the service: one has.
    api->reach()->noteAnswered();
    const auto post = failure(client().post("/lent", {{"a", 1}}));
    EXPECT_EQ(appException(post)->message(), "Le serveur met trop de temps à répondre.");
    const auto lines = capture.messages();
    EXPECT_TRUE(lines.contains("❌ --- GET " + server.baseUrl() + "lent — receiveTimeout"));
    EXPECT_TRUE(lines.contains("❌ --- POST " + server.baseUrl() + "lent — receiveTimeout"));
}

TEST_F(ApiClientTest, SlowAnswerWithinTheTimeOutArrives) {
    api = makeApi(2s);
    server.on("GET", "/lent", Reply::json(200, {{"ok", true}}).after(100ms));
    EXPECT_EQ(run(client().get("/lent")).data, Json({{"ok", true}}));
}

TEST_F(ApiClientTest, ClosedPortCannotBeReached) {
    const QString base = server.baseUrl();
    server.close();
    ApiClientConfig config;
    config.baseUrl = ApiBaseUrl::check(base);
    config.network = &network;
    ApiClient closed(tokens, config);

    const auto error = failure(closed.client().get("/health"));
    EXPECT_EQ(error.kind(), http::ErrorKind::ConnectionError);
    EXPECT_EQ(appException(error)->toString(), "NetworkException: Impossible de joindre le serveur.");
}

namespace {

// Records the order in which the chain calls it, and can throw on the way out.
class Probe : public http::Interceptor {
public:
    Probe(QString name, QStringList* trace)
        : name_(std::move(name))
        , trace_(trace) {}
    bool throwOnRequest = false;
    QCoro::Task<http::RequestStep> onRequest(http::RequestOptions o) override {
        *trace_ << name_ + ":request";
        if (throwOnRequest)
            throw std::runtime_error("sonde cassée");
        co_return http::RequestStep::next(std::move(o));
    }
    QCoro::Task<http::ResponseStep> onResponse(http::Response r) override {
        *trace_ << name_ + ":response";
        co_return http::ResponseStep::next(std::move(r));
    }
    QCoro::Task<http::ErrorStep> onError(http::HttpError e) override {
        *trace_ << name_ + ":error";
        co_return http::ErrorStep::next(std::move(e));
    }

private:
    QString name_;
    QStringList* trace_;
};

} // namespace

TEST_F(ApiClientTest, ChainRunsInOrderAndABrokenLinkStillEndsInAnError) {
    server.on("GET", "/ok", Reply::json(200, Json::object()));
    server.on("GET", "/ko", Reply::json(500, Json::object()));
    QStringList trace;
    http::HttpClient plain({.baseUrl = server.baseUrl()}, &network);
    auto first = std::make_shared<Probe>("a", &trace);
    auto second = std::make_shared<Probe>("b", &trace);
    plain.addInterceptor(first);
    plain.addInterceptor(second);

    run(plain.get("/ok"));
    EXPECT_EQ(trace, QStringList({"a:request", "b:request", "a:response", "b:response"}));

    trace.clear();
    EXPECT_THROW(run(plain.get("/ko")), http::HttpError);
    EXPECT_EQ(trace, QStringList({"a:request", "b:request", "a:error", "b:error"}));

    trace.clear();
    first->throwOnRequest = true;
    try {
        run(plain.get("/ok"));
        FAIL() << "a broken interceptor let the request through";
    } catch (const http::HttpError& e) {
        EXPECT_EQ(e.kind(), http::ErrorKind::Unknown);
        EXPECT_EQ(e.detail(), "sonde cassée");
    }
    EXPECT_EQ(trace, QStringList({"a:request", "a:error", "b:error"}));
    EXPECT_EQ(server.count("GET", "/ok"), 1);
}

// The client tells its reach of each outcome: any answer of the service (a 401 its refresh then
// retries included), or a request left without one (no answer in time, a server's or gateway's
// 5xx); a cancelled request tells nothing.
TEST_F(ApiClientTest, ItsReachFollowsTheLatestAnswerOrSilenceOfTheService) {
    api = makeApi(300ms);
    storeSession("t1", "r1", 3600);
    server.on("POST", "/auth/refresh", refreshAnswer(tokenExpiringIn(3600), "r2"));
    struct Cas {
        const char* name;
        Reply reply;
        bool unanswered;
    };
    const Cas cas[] = {
        {"success", Reply::json(200, Json::object()), false},
        {"no answer", Reply::noAnswer(), true},
        {"refused", Reply::json(403, {{"message", "Non"}}), false},
        {"gateway", Reply::json(502, {{"message", "Passerelle"}}), true},
        {"401 retried after a refresh", Reply::json(401, {{"code", "UNAUTHORIZED"}}), false},
        {"server error", Reply::json(500, {{"message", "Panne"}}), true},
        {"not found", Reply::json(404, {{"message", "Introuvable"}}), false},
    };
    const std::uint64_t debut = api->reach()->spell();
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.name);
        // A service out of reach gets no request until a probe finds it again: as one would.
        if (api->reach()->outOfReach())
            api->reach()->noteAnswered();
        server.once("GET", "/x", c.reply);
        // The retry after a refresh meets the rules: a success.
        server.on("GET", "/x", Reply::json(200, Json::object()));
        static_cast<void>(run(async::settle(client().get("/x"))));
        EXPECT_EQ(api->reach()->unanswered(), c.unanswered);
    }
    // Each silence after an answer opens a spell of its own.
    EXPECT_EQ(api->reach()->spell(), debut + 3);

    auto gate = std::make_shared<AnswerGate>();
    server.once("GET", "/lent", Reply::json(200, Json::object()).heldBy(gate));
    auto annulee = std::make_shared<async::Cancellation>();
    auto requete = [&] {
        const async::CancellationScope sous(annulee);
        return start(async::settle(client().get("/lent")));
    }();
    ASSERT_TRUE(spinUntil([&] { return gate->waiting() == 1; }));
    annulee->cancel();
    ASSERT_TRUE(spinUntil([&] { return requete.done(); }));
    EXPECT_FALSE(api->reach()->unanswered());
    gate->release();
}

// A 503, or another 5xx answered at once, is the service saying it cannot serve now: the line over
// pages shown from the store says the service is unavailable, and a silence (no answer, a gateway's
// time-out) that it is slow to answer; each line follows as the service's word changes, and its
// answer ends it.
TEST_F(ApiClientTest, ItsReachTellsTheStoresLineWhetherTheServiceIsUnavailableOrSlow) {
    const QString lent = QStringLiteral("Données enregistrées sur ce poste : le service tarde à répondre.");
    const QString indisponible = QStringLiteral("Données enregistrées sur ce poste : le service est indisponible.");
    ui::StaleLine ligne;
    const auto texte = [&] { return ligne.findChild<QLabel*>(QStringLiteral("texteDonneesLocales"))->text(); };
    struct Cas {
        const char* name;
        Reply reply;
        const QString& texte;
    };
    const Cas cas[] = {
        {"503", Reply::json(503, {{"message", "Maintenance"}}), indisponible},
        {"answer lost", Reply::dropConnection(), lent},
        {"server error", Reply::json(500, {{"message", "Panne"}}), indisponible},
        {"success", Reply::json(200, Json::object()), lent},
        {"bad gateway", Reply::json(502, {{"message", "Passerelle"}}), indisponible},
        {"gateway time-out", Reply::json(504, Json::object()), lent},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.name);
        server.once("GET", "/x", c.reply);
        static_cast<void>(run(async::settle(client().get("/x"))));
        EXPECT_EQ(http::serviceSilence() == http::ServiceSilence::unavailable, c.texte == indisponible);
        EXPECT_EQ(ui::StaleLine::text(), c.texte);
        EXPECT_EQ(texte(), c.texte);
    }
    api->reach()->noteUnanswered(false, 0, http::ServiceSilence::unavailable);
    EXPECT_EQ(texte(), indisponible);
    api->reach()->noteAnswered();
    EXPECT_EQ(texte(), lent);
}

// A refused connection is known not to have carried the request: the line says the service cannot
// be reached, and a save that it did not receive the change, as offline; a silent service is slow,
// and a save left without its answer may have reached it.
TEST_F(ApiClientTest, ARefusedConnectionIsToldOutOfReachAndItsSaveNotReceivedASilenceSlow) {
    const QString lent = QStringLiteral("Données enregistrées sur ce poste : le service tarde à répondre.");
    const QString injoignable = QStringLiteral("Données enregistrées sur ce poste : le service est injoignable.");
    const QString pasRecue = QStringLiteral("Paiement enregistré sur ce poste. Le serveur ne l'a pas reçu : il sera "
                                            "envoyé à la prochaine synchronisation.");
    const QString sansReponse = QStringLiteral("Paiement enregistré sur ce poste. Le serveur n'a pas répondu : la "
                                               "modification sera envoyée de nouveau, à moins qu'elle ne lui soit "
                                               "déjà parvenue.");
    // A port nothing listens on: the service's process stopped.
    quint16 ferme = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        ferme = probe.serverPort();
    }
    struct Cas {
        const char* name;
        bool stopped;
        const QString& ligne;
        const QString& enregistrement;
    };
    const Cas cas[] = {
        {"connection refused", true, injoignable, pasRecue},
        {"no answer", false, lent, sansReponse},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.name);
        ApiClientConfig config = apiConfig(300ms);
        if (c.stopped)
            config.baseUrl = ApiBaseUrl::check(QStringLiteral("http://127.0.0.1:%1/").arg(ferme));
        api = std::make_unique<ApiClient>(tokens, config);
        ui::StaleLine ligne;
        server.once("POST", "/frais/paiements", Reply::noAnswer());
        const http::HttpError e = failure(client().post("/frais/paiements", {{"montantTotal", 10000}}));
        EXPECT_EQ(e.unreached(), c.stopped);
        EXPECT_TRUE(api->reach()->unanswered());
        EXPECT_EQ(ligne.findChild<QLabel*>(QStringLiteral("texteDonneesLocales"))->text(), c.ligne);
        const WriteResult ecrit = writeResultOf(FailureTable{{networkRow()}}, std::make_exception_ptr(e));
        EXPECT_EQ(ecrit.outcome, WriteOutcome::ToQueue);
        const Deferral attente(true, std::nullopt, false, ecrit.mayBeHeld());
        EXPECT_EQ(keptHere(QStringLiteral("Paiement enregistré"), attente, Agreement::masculine), c.enregistrement);
    }
}

// Once the service leaves a request without an answer, every request ends at once as unanswered,
// with nothing sent and no token refreshed: a write is to be queued. A probe, one at a time, on
// the client's timer, finds the service again, and the requests go once more; a user's retry lets
// the requests it makes wait for its probe's answer. A 500 is the service's own answer: the
// requests after it go.
TEST_F(ApiClientTest, WhileTheServiceIsOutOfReachRequestsEndAtOnceUntilAProbeFindsIt) {
    ApiClientConfig config = apiConfig(300ms);
    config.probeInterval = 200ms;
    api = std::make_unique<ApiClient>(tokens, config);
    storeSession("t1", "r1", 3600);
    server.on("GET", "/y", Reply::json(200, Json::object()));
    server.on("POST", "/auth/refresh", refreshAnswer(tokenExpiringIn(3600), "r2"));
    server.on("GET", "/health", Reply::noAnswer());
    server.once("GET", "/x", Reply::noAnswer());
    static_cast<void>(run(async::settle(client().get("/x"))));
    ASSERT_TRUE(api->reach()->outOfReach());

    // Its token expired meanwhile: no refresh is asked either.
    storeSession("t2", "r2", -10);
    const http::HttpError e = failure(client().post("/y", {{"a", 1}}));
    EXPECT_EQ(e.kind(), http::ErrorKind::ConnectionError);
    EXPECT_EQ(causeMessage(e), QStringLiteral("Le service ne répond pas."));
    EXPECT_EQ(writeResultOf(FailureTable{{networkRow()}}, std::make_exception_ptr(e)).outcome,
              WriteOutcome::ToQueue);
    EXPECT_EQ(server.count("POST", "/y"), 0);
    EXPECT_EQ(server.count("POST", "/auth/refresh"), 0);

    // The probes go on the timer, one at a time: each waits its time-out before the next. Once
    // one is answered, the requests go again.
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/health") >= 2; }, 5000));
    EXPECT_TRUE(api->reach()->outOfReach());
    server.on("GET", "/health", Reply::json(200, {{"status", "ok"}}));
    ASSERT_TRUE(spinUntil([&] { return !api->reach()->unanswered(); }, 5000));
    storeSession("t3", "r3", 3600);
    EXPECT_EQ(run(client().get("/y")).statusCode, 200);

    // Without the timer, the user's retry: the request it makes waits for its probe's answer.
    config.probeInterval = std::chrono::minutes(10);
    api = std::make_unique<ApiClient>(tokens, config);
    server.once("GET", "/x", Reply::noAnswer());
    static_cast<void>(run(async::settle(client().get("/x"))));
    ASSERT_TRUE(api->reach()->outOfReach());
    EXPECT_THROW(run(client().get("/y")), http::HttpError);
    http::userRetried();
    EXPECT_EQ(run(client().get("/y")).statusCode, 200);
    EXPECT_FALSE(api->reach()->unanswered());

    // A 500 leaves the request unanswered, but the next one goes.
    server.once("GET", "/z", Reply::json(500, {{"message", "Panne"}}));
    static_cast<void>(run(async::settle(client().get("/z"))));
    EXPECT_TRUE(api->reach()->unanswered());
    EXPECT_FALSE(api->reach()->outOfReach());
    EXPECT_EQ(run(client().get("/y")).statusCode, 200);
    EXPECT_FALSE(api->reach()->unanswered());
}

// A request that left before the service's latest answer says nothing of the service now: one
// slow request among quick ones times out, and the requests after it still go. One that left
// after the latest answer and times out starts the spell.
TEST_F(ApiClientTest, OnlyARequestNewerThanTheLatestAnswerStartsASpellByTimingOut) {
    api = makeApi(300ms);
    server.on("GET", "/y", Reply::json(200, Json::object()));
    server.on("GET", "/lent", Reply::noAnswer());
    auto lente = start(async::settle(client().get("/lent")));
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/lent") == 1; }));
    EXPECT_EQ(run(client().get("/y")).statusCode, 200);
    ASSERT_TRUE(spinUntil([&] { return lente.done(); }));
    EXPECT_FALSE(api->reach()->unanswered());
    EXPECT_EQ(run(client().get("/y")).statusCode, 200);
    EXPECT_EQ(server.count("GET", "/y"), 2);

    static_cast<void>(run(async::settle(client().get("/lent"))));
    EXPECT_TRUE(api->reach()->outOfReach());
}

// The network's return or a user's retry while an earlier probe is still on its way (its time-out
// a whole interval) gets a probe of its own: the request it makes goes as soon as the service
// answers, instead of waiting for the earlier probe and being turned away.
TEST_F(ApiClientTest, ARetryDuringAnEarlierProbeGoesThroughOnceTheServiceAnswers) {
    // The earlier probe waits as long as a request would.
    ApiClientConfig config = apiConfig(1500ms);
    config.probeInterval = std::chrono::minutes(10);
    api = std::make_unique<ApiClient>(tokens, config);
    server.on("GET", "/y", Reply::json(200, Json::object()));
    server.once("GET", "/x", Reply::noAnswer());
    static_cast<void>(run(async::settle(client().get("/x"))));
    ASSERT_TRUE(api->reach()->outOfReach());
    server.once("GET", "/health", Reply::noAnswer());
    api->reach()->probeNow();
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/health") == 1; }));

    server.on("GET", "/health", Reply::json(200, {{"status", "ok"}}));
    http::userRetried();
    EXPECT_EQ(run(client().get("/y")).statusCode, 200);
    EXPECT_EQ(server.count("GET", "/health"), 2);
    EXPECT_FALSE(api->reach()->unanswered());
}
