/*
 * Rewrites an outgoing PATCH request, however its method name is cased, and hands every other
 * request on with its method and headers unchanged.
 */
#include "core/network/interceptors/method_override_interceptor.h"

namespace korvane {

QCoro::Task<http::RequestStep> MethodOverrideInterceptor::onRequest(http::RequestOptions options) {
    if (options.method.toUpper() == QLatin1String("PATCH")) {
        options.method = QStringLiteral("POST");
        options.headers.set(QStringLiteral("X-HTTP-Method-Override"), QStringLiteral("PATCH"));
    }
    co_return http::RequestStep::next(std::move(options));
}

} // namespace korvane
