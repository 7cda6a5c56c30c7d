#pragma once

#include "core/auth/session_end.h"
#include "core/auth/token_storage.h"
#include "core/network/api_base_url.h"
#include "core/network/service_reach.h"
#include "framework/http/http_client.h"

#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace korvane {

// How ApiClient is built; the defaults are production's, tests inject the rest.
struct ApiClientConfig {
    ApiBaseUrl baseUrl = ApiBaseUrl::fromEnvironment();
    // Null: the process's one network access manager.
    QNetworkAccessManager* network = nullptr;
    std::chrono::milliseconds connectTimeout{60'000};
    std::chrono::milliseconds sendTimeout{60'000};
    std::chrono::milliseconds receiveTimeout{60'000};
    // While the service leaves requests unanswered, how often it is asked whether it answers (and
    // how long each such probe waits for its answer).
    std::chrono::milliseconds probeInterval{20'000};
};

// The one configured client through which the system talks to the web service: JSON headers,
// time-outs, and the chain reach → method override → authentication → logging → error mapping.
// While the service leaves requests unanswered, its reach turns every request away at once and
// asks "/health" every `probeInterval` and at each user's retry (ServiceReach), on connections of
// its own.
// Its errors are http::HttpError whose cause is an AppException (see appException()).
//
//   auto answer = co_await api.client().get("/classes", {.query = {{"anneeAcademique", annee}}});
//   co_await api.client().post("/frais/paiements", paiement.toJson());
//   co_await api.client().del("/eleves/" + http::pathSegment(id));
class ApiClient {
public:
    explicit ApiClient(std::shared_ptr<TokenStorage> tokenStorage, ApiClientConfig config = {});
    ~ApiClient();

    http::HttpClient& client() const { return *client_; }
    // Whether the service answers this client's requests (the token refreshes included).
    const std::shared_ptr<ServiceReach>& reach() const { return reach_; }
    // Told when the service ends the session of the stored tokens (AuthInterceptor).
    const std::shared_ptr<SessionEnd>& sessionEnd() const { return sessionEnd_; }

private:
    std::unique_ptr<QNetworkAccessManager> probeNetwork_;
    std::shared_ptr<ServiceReach> reach_;
    std::shared_ptr<SessionEnd> sessionEnd_;
    std::shared_ptr<http::HttpClient> client_;
    std::shared_ptr<void> retries_;
};

} // namespace korvane
