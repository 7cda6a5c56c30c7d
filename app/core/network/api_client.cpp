#include "core/network/api_client.h"

#include "core/network/interceptors/app_logger_interceptor.h"
#include "core/network/interceptors/auth_interceptor.h"
#include "core/network/interceptors/error_interceptor.h"
#include "core/network/interceptors/method_override_interceptor.h"
#include "core/network/interceptors/service_reach_interceptor.h"
#include "core/utils/app_logger.h"
#include "framework/http/user_retry.h"

namespace korvane {

namespace {

// Past the chain: the reach would turn it away, and its outcome is the reach's to note.
QCoro::Task<> askHealth(std::shared_ptr<http::HttpClient> bare) {
    auto demande = bare->get(QStringLiteral("/health"));
    co_await std::move(demande);
}

} // namespace

ApiClient::ApiClient(std::shared_ptr<TokenStorage> tokenStorage, ApiClientConfig config) {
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

    reach_->setProbe([bareClient] { return askHealth(bareClient); }, config.probeInterval);
    const std::weak_ptr<ServiceReach> reach = reach_;
    retries_ = http::onUserRetry([reach] {
        if (auto r = reach.lock())
            r->userRetried();
    });

    client_->addInterceptor(std::make_shared<ServiceReachInterceptor>(reach_));
    client_->addInterceptor(std::make_shared<MethodOverrideInterceptor>());
    client_->addInterceptor(
        std::make_shared<AuthInterceptor>(std::move(tokenStorage), std::move(bareClient), reach_));
    client_->addInterceptor(std::make_shared<AppLoggerInterceptor>());
    client_->addInterceptor(std::make_shared<ErrorInterceptor>());
}

} // namespace korvane
