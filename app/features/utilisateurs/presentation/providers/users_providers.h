#pragma once

#include "core/errors/result.h"
#include "features/utilisateurs/data/datasources/users_remote_data_source.h"
#include "features/utilisateurs/data/repositories/users_repository.h"
#include "features/utilisateurs/presentation/providers/user_form_state.h"
#include "framework/state/provider.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <vector>

namespace korvane {

extern const state::Provider<std::shared_ptr<UsersRemoteDataSource>> usersRemoteDataSourceProvider;

// How long a copied password stays on the clipboard (30 s); tests shorten it.
extern const state::Provider<std::chrono::milliseconds> delaiPressePapiersProvider;
extern const state::Provider<std::shared_ptr<UsersRepository>> usersRepositoryProvider;

// Holds the account list's filter; nothing changes it.
class FiltreUsersNotifier : public state::Notifier<UserSearchQuery> {
public:
    UserSearchQuery build() override { return {}; }
    void set(UserSearchQuery query) { setState(std::move(query)); }
};
inline const state::NotifierProvider<FiltreUsersNotifier> filtreUsersProvider;

// Every account the signed-in user may administer, in the service's order. Kept until invalidated.
extern const state::FutureProvider<Result<std::vector<AppUser>>> usersListeProvider;

// Creates, modifies and resets the password of accounts for the account dialog. Each action
// goes through UserFormSubmitting to its final state; the dialog consumes that with reset().
class UserFormNotifier : public state::Notifier<UserFormState> {
public:
    UserFormState build() override { return UserFormIdle{}; }

    // UserFormError, or UserFormPasswordShown once the list was invalidated.
    QCoro::Task<> creer(CreateUserPayload payload);
    // UserFormError, or UserFormSuccess once the list was invalidated.
    QCoro::Task<> modifier(QString id, UpdateUserPayload payload);
    // UserFormError, or UserFormPasswordShown; the list is left as it is.
    QCoro::Task<> reinitialiserMotDePasse(AppUser user);
    void reset() { setState(UserFormIdle{}); }
};

inline const state::NotifierProvider<UserFormNotifier> userFormProvider;

} // namespace korvane
