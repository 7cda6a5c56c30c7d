#pragma once

// The client's session over its own store, signed in through a relay in front of the
// demonstration service that refuses changes in the service's stead when asked (AnswerRelay), as a
// service whose rules refuse them would; its providers built as a sign-in builds them, the
// account's synchronisation engine included.

#include "demo_app_fixture.h"

#include "core/auth/session_providers.h"
#include "core/core_providers.h"
#include "core/sync/sync_providers.h"
#include "features/auth/data/models/user_dto.h"
#include "features/auth/data/models/user_dto_mapper.h"
#include "framework/async/task_count.h"
#include "framework/state/scope_work.h"
#include "support/answer_relay.h"

namespace korvane::test {

using namespace std::chrono_literals;

inline const QString kEtablissement = QStringLiteral("etab_lespalmiers");

class DemoRefusalFixture : public DemoStoreFixture {
protected:
    using Mode = AnswerRelay::Mode;

    ~DemoRefusalFixture() override { signOut(); }

    void signOut() {
        engine.reset();
        if (scope) {
            state::settleWork(*scope, 10s);
            scope.reset();
        }
        async::settleWithin([] { return async::detachedTasks().running() == 0; }, 10s);
        drainEvents();
    }

    // Signs in through the relay and builds the account's session over the store, as a sign-in does.
    void signInAs(const char* email) {
        signOut();
        const Mode mode = relay.mode();
        relay.setMode(Mode::Pass);
        const auto reponse =
            run(viaRelay->client().post("/auth/login", {{"email", email}, {"motDePasse", "demo2026"}}));
        relay.setMode(mode);
        const Json answer = reponse.data;
        const QString access = QString::fromStdString(answer["tokens"]["accessToken"].get<std::string>());
        const QString refresh = QString::fromStdString(answer["tokens"]["refreshToken"].get<std::string>());
        run(tokens->save(access, JwtUtils::extractExpiry(access).value_or(clock.nowUtc().addSecs(900)),
                         refresh));
        const User user = UserDtoMapper::toEntity(UserDto::fromJson(answer["user"]));
        RecordReader reader{.userId = user.id, .etablissementId = user.etablissementId, .signIn = ++signIns};
        scope = std::make_unique<state::ProviderScope>(std::vector<state::Override>{
            apiClientProvider.overrideWithValue(viaRelay), databaseProvider.overrideWithValue(db),
            connectivityServiceProvider.overrideWithValue(connectivity),
            currentUserProvider.overrideWithValue(std::optional<User>(user)),
            sessionUserIdProvider.overrideWithValue(std::optional<QString>(user.id)),
            signInProvider.overrideWithValue(signIns), recordReaderProvider.overrideWithValue(reader),
            syncScopeIdProvider.overrideWithValue(std::optional<QString>(kEtablissement))});
        engine = scope->read(syncEngineProvider);
        settle();
    }
    void settle() {
        state::settleWork(*scope, 10s);
        drainEvents();
    }
    SyncReport synchronize() {
        const SyncReport report = run(engine->synchronize());
        settle();
        return report;
    }

    AnswerRelay relay{service().port()};
    std::shared_ptr<ApiClient> viaRelay = clientThrough(relay.baseUrl());
    std::unique_ptr<state::ProviderScope> scope;
    std::shared_ptr<SyncEngine> engine;
    std::uint64_t signIns = 0;
};

} // namespace korvane::test
