#pragma once

#include "core/core_providers.h"
#include "features/auth/domain/repositories/auth_repository.h"
#include "features/auth/presentation/providers/auth_notifier.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "framework/state/provider.h"
#include "support/app_scope.h"
#include "support/fake_auth_repository.h"

#include <memory>
#include <optional>

namespace korvane::test {

inline User utilisateur(const QString& id, UserRole role = UserRole::directeurEtablissement,
                        std::optional<QString> etablissementId = QStringLiteral("etab-1")) {
    User u;
    u.id = id;
    u.email = id + QStringLiteral("@ecole.ne");
    u.prenom = QStringLiteral("Aïcha");
    u.nom = QStringLiteral("Moussa");
    u.role = role;
    u.etablissementId = std::move(etablissementId);
    return u;
}

// The application's provider scope over the stand-in service, whose session comes from a
// FakeAuthRepository.
class ScopeFixture : public AppScopeFixture {
protected:
    explicit ScopeFixture(std::vector<state::Override> autres = {})
        : AppScopeFixture(withSession(this, std::move(autres))) {}

    // Starts the session as the start-up check would find it.
    void demarrer(std::optional<User> user) {
        auth->session = std::move(user);
        scope->read(authNotifierProvider);
        ASSERT_TRUE(spinUntil([&] { return !scope->read(authNotifierProvider).is<AuthChecking>(); }));
    }
    void seConnecter(const User& user) {
        auth->next = user;
        run(scope->read(authNotifierProvider.notifier()).login(QStringLiteral("x"), QStringLiteral("y")));
    }

    std::shared_ptr<FakeAuthRepository> auth = std::make_shared<FakeAuthRepository>();
    std::shared_ptr<ApiClient> sharedApi = api();

private:
    // The repository is a member: the recipe reads it once the fixture is built.
    static std::vector<state::Override> withSession(ScopeFixture* self, std::vector<state::Override> autres) {
        autres.push_back(authRepositoryProvider.overrideWith(
            [self](state::Ref&) -> std::shared_ptr<AuthRepository> { return self->auth; }));
        return autres;
    }
};

} // namespace korvane::test
