#pragma once

#include "framework/http/interceptor.h"

namespace korvane {

// Sends PATCH as POST with "X-HTTP-Method-Override": "PATCH", for networks that block PATCH.
class MethodOverrideInterceptor : public http::Interceptor {
public:
    QCoro::Task<http::RequestStep> onRequest(http::RequestOptions options) override;
};

} // namespace korvane
