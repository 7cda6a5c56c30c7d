// The client's pieces for a benchmark that reads its local store alone: a network that is
// always down and an API client pointed at a port nothing answers on.
#pragma once

#include "core/auth/in_memory_secure_storage.h"
#include "core/auth/token_storage.h"
#include "core/network/api_client.h"
#include "core/network/connectivity_service.h"
#include "core/network/connectivity_source.h"
#include "framework/state/stream.h"

#include <memory>

namespace korvane::bench {

class Offline final : public ConnectivitySource {
public:
    QCoro::Task<ConnectivityKinds> current() override {
        ConnectivityKinds none{ConnectivityKind::none};
        co_return none;
    }
    state::Stream<ConnectivityKinds> changes() override { return changes_.stream(); }

private:
    state::StreamController<ConnectivityKinds> changes_;
};

inline std::shared_ptr<ConnectivityService> offlineConnectivity() {
    return std::make_shared<ConnectivityService>(std::make_shared<Offline>());
}

inline std::shared_ptr<ApiClient> unreachableApi() {
    auto tokens = std::make_shared<TokenStorage>(std::make_shared<InMemorySecureStorage>());
    ApiClientConfig config;
    config.baseUrl = ApiBaseUrl::check(QStringLiteral("http://127.0.0.1:9/"));
    return std::make_shared<ApiClient>(tokens, config);
}

} // namespace korvane::bench
