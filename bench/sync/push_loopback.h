#pragma once

// A stand-in service on loopback that applies every pushed change and has nothing new to give,
// with a client pointed at it and a network always up: what a run costs without a real
// service's work.

#include "core/auth/in_memory_secure_storage.h"
#include "core/auth/token_storage.h"
#include "core/network/api_client.h"
#include "core/network/connectivity_source.h"
#include "support/stand_in_server.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <memory>

namespace korvane::bench {

// A network always up, as the runs measured take it.
class AlwaysUp final : public ConnectivitySource {
public:
    QCoro::Task<ConnectivityKinds> current() override {
        co_return ConnectivityKinds{ConnectivityKind::ethernet};
    }
    state::Stream<ConnectivityKinds> changes() override { return {}; }
};

struct PushLoopback {
    QTemporaryDir dir;
    test::StandInServer server;
    QNetworkAccessManager network;
    std::shared_ptr<TokenStorage> tokens =
        std::make_shared<TokenStorage>(std::make_shared<InMemorySecureStorage>());
    std::shared_ptr<ApiClient> api;

    PushLoopback() {
        server.on("GET", "/sync/changes", test::Reply::json(200, nlohmann::ordered_json::object()));
        server.applyEveryPush();
        ApiClientConfig config;
        config.baseUrl = ApiBaseUrl::check(server.baseUrl());
        config.network = &network;
        api = std::make_shared<ApiClient>(tokens, config);
    }
};

} // namespace korvane::bench
