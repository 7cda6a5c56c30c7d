#include "core/network/api_client.h"

#include "core/network/interceptors/app_logger_interceptor.h"
#include "core/network/interceptors/auth_interceptor.h"
#include "core/network/interceptors/error_interceptor.h"
#include "core/network/interceptors/method_override_interceptor.h"
#include "core/network/interceptors/service_reach_interceptor.h"
#include "core/utils/app_logger.h"

namespace korvane {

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

    client_->addInterceptor(std::make_shared<ServiceReachInterceptor>(reach_));
    client_->addInterceptor(std::make_shared<MethodOverrideInterceptor>());
    client_->addInterceptor(
        std::make_shared<AuthInterceptor>(std::move(tokenStorage), std::move(bareClient), reach_));
    client_->addInterceptor(std::make_shared<AppLoggerInterceptor>());
    client_->addInterceptor(std::make_shared<ErrorInterceptor>());
}

} // namespace korvane
