/*
 * Builds the sign-in stack for a test, with the concrete data sources and repository standing on
 * the edges inherited from StandInEdges. The api and the database are created once per test, while
 * rebuild() replaces just the local data source and the repository on top of them. A test can
 * therefore cache rows, sign in, call rebuild() and see what survives in storage rather than in
 * memory.
 */
#pragma once

#include "core/database/app_database.h"
#include "core/network/api_client.h"
#include "core/network/connectivity_service.h"
#include "features/auth/data/datasources/auth_local_data_source.h"
#include "features/auth/data/datasources/auth_remote_data_source.h"
#include "features/auth/data/repositories/auth_repository_impl.h"
#include "features/auth/domain/usecases/get_current_user_use_case.h"
#include "features/auth/domain/usecases/login_use_case.h"
#include "features/auth/domain/usecases/logout_use_case.h"
#include "support/app_scope.h"

#include <gtest/gtest.h>

#include <memory>

namespace korvane::test {

// The sign-in stack over the stand-in service, tokens in memory, a database in a temporary
// folder and a fixed clock.
class SessionTest : public ::testing::Test, public StandInEdges {
protected:
    // The member initialisers below have already run at this point, so rebuild() finds the api and
    // the database ready.
    SessionTest() { rebuild(); }
    ~SessionTest() override { database->close(); }

    // A new repository over the same storage: what the next start of the application sees.
    void rebuild() {
        local = std::make_shared<AuthLocalDataSourceImpl>(database);
        repository =
            std::make_shared<AuthRepositoryImpl>(std::make_shared<AuthRemoteDataSourceImpl>(api), local,
                                                 tokens, std::make_shared<ConnectivityService>(connectivity));
    }

    static Json loginAnswer(const QString& access, const QString& refresh, const Json& user) {
        return {{"tokens", {{"accessToken", access.toStdString()}, {"refreshToken", refresh.toStdString()}}},
                {"user", user}};
    }
    void cache(const Json& user) { run(local->cacheUser(UserDto::fromJson(user))); }
    QStringList cachedIds() {
        QStringList ids;
        // The explicit order lets a test compare the ids with a fixed list.
        for (const auto& row : run(database->query(QStringLiteral("SELECT id FROM users ORDER BY id"))))
            ids << row.at(0).text();
        return ids;
    }
    std::optional<QString> secret(const QString& key) const { return secure->value(key); }

    // tokens belongs to the StandInEdges base, which is constructed before the members of this
    // class.
    std::shared_ptr<ApiClient> api = std::make_shared<ApiClient>(tokens, apiConfig());
    std::shared_ptr<AppDatabase> database = std::make_shared<AppDatabase>(documentsFolder());
    std::shared_ptr<AuthLocalDataSourceImpl> local;
    std::shared_ptr<AuthRepositoryImpl> repository;
};

} // namespace korvane::test
