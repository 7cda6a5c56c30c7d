#include "core/network/api_client.h"

#include "core/network/interceptors/app_logger_interceptor.h"
#include "core/network/interceptors/auth_interceptor.h"
#include "core/network/interceptors/error_interceptor.h"
#include "core/network/interceptors/method_override_interceptor.h"
#include "core/network/interceptors/service_reach_interceptor.h"
#include "core/utils/app_logger.h"
#include "framework/http/user_retry.h"

#include <QNetworkAccessManager>

namespace korvane {

namespace {

// Past the chain: the reach would turn it away, and its outcome is the reach's to note. On a
// connection of its own, closed after the answer: one kept from before the network went would
// carry it into the void until its time-out.
QCoro::Task<> askHealth(std::shared_ptr<http::HttpClient> probes, std::chrono::milliseconds timeout) {
    http::RequestParams params;
    params.headers.set(QStringLiteral("Connection"), QStringLiteral("close"));
    http::RequestOptions options = probes->prepare(QStringLiteral("GET"), QStringLiteral("/health"), std::move(params));
    options.connectTimeout = timeout;
    options.sendTimeout = timeout;
    options.receiveTimeout = timeout;
    auto demande = probes->fetch(std::move(options));
    co_await std::move(demande);
}

} // namespace

ApiClient::ApiClient(std::shared_ptr<TokenStorage> tokenStorage, ApiClientConfig config)
    : reach_(std::make_shared<ServiceReach>())
    , sessionEnd_(std::make_shared<SessionEnd>()) {
    if (!config.baseUrl.accepted())
        appLogger().e(config.baseUrl.refusal + QStringLiteral(" Aucune requête ne sera envoyée."));

    http::ClientOptions main;
    main.baseUrl = config.baseUrl.url;
    main.connectTimeout = config.connectTimeout;
    main.sendTimeout = config.sendTimeout;
    main.receiveTimeout = config.receiveTimeout;
    main.headers = {{QStringLiteral("Accept"), QStringLiteral("application/json")},
                    {QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    client_ = std::make_shared<http::HttpClient>(main, config.network);

    http::ClientOptions bare;
    bare.baseUrl = config.baseUrl.url;
    bare.connectTimeout = config.connectTimeout;
    bare.receiveTimeout = config.receiveTimeout;
    auto bareClient = std::make_shared<http::HttpClient>(bare, config.network);

    // Its own connections: a probe never waits behind the requests of the spell, nor rides theirs.
    QNetworkAccessManager* probeNetwork = config.network;
    if (!probeNetwork) {
        probeNetwork_ = std::make_unique<QNetworkAccessManager>();
        probeNetwork = probeNetwork_.get();
    }
    http::ClientOptions probe;
    probe.baseUrl = config.baseUrl.url;
    auto probeClient = std::make_shared<http::HttpClient>(probe, probeNetwork);
    // A probe waits no longer than a request would.
    const std::chrono::milliseconds longest = config.receiveTimeout;
    reach_->setProbe(
        [probeClient, longest](std::chrono::milliseconds timeout) {
            return askHealth(probeClient, std::min(timeout, longest));
        },
        config.probeInterval);
    const std::weak_ptr<ServiceReach> reach = reach_;
    retries_ = http::onUserRetry([reach] {
        if (auto r = reach.lock())
            r->userRetried();
    });

    client_->addInterceptor(std::make_shared<ServiceReachInterceptor>(reach_));
    client_->addInterceptor(std::make_shared<MethodOverrideInterceptor>());
    client_->addInterceptor(
        std::make_shared<AuthInterceptor>(std::move(tokenStorage), std::move(bareClient), reach_, sessionEnd_));
    client_->addInterceptor(std::make_shared<AppLoggerInterceptor>());
    client_->addInterceptor(std::make_shared<ErrorInterceptor>());
}

ApiClient::~ApiClient() = default;

} // namespace korvane
