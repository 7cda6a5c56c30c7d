#pragma once

#include "core/errors/exceptions.h"
#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "framework/async/task_count.h"
#include "framework/http/http_error.h"
#include "support/app_scope.h"

#include <gtest/gtest.h>

#include <memory>

namespace korvane::test {

// ApiClient against the stand-in service, with tokens in memory and a fixed clock.
class ApiFixture : public ::testing::Test, public StandInEdges {
protected:
    ApiFixture() { api = makeApi(); }
    // What a test left running in the background (a retry's hold of a few seconds) ends first.
    ~ApiFixture() override {
        async::settleWithin([] { return async::detachedTasks().running() == 0; }, std::chrono::seconds(5));
    }

    http::HttpClient& client() { return api->client(); }

    // A token that expires `seconds` after the test clock's now.
    QString tokenExpiringIn(qint64 seconds, const char* subject = "u1") const {
        return tokenFor(subject, seconds);
    }
    // The answer the web service gives to a successful refresh.
    static Reply refreshAnswer(const QString& access, const QString& refresh) {
        return Reply::json(
            200,
            {{"tokens", {{"accessToken", access.toStdString()}, {"refreshToken", refresh.toStdString()}}},
             {"user", {{"id", "u1"}}}});
    }

    // Runs a request that must fail and gives its error.
    http::HttpError failure(QCoro::Task<http::Response> task) {
        try {
            run(std::move(task));
        } catch (const http::HttpError& e) {
            return e;
        }
        ADD_FAILURE() << "the request succeeded";
        throw std::runtime_error("no failure");
    }

    std::unique_ptr<ApiClient> api;
};

} // namespace korvane::test
