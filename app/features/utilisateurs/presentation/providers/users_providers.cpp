/*
 * Wires the accounts feature together and runs the account actions. The session's user id feeds
 * the repository, and the repository and the filter feed the account list, so a change in either
 * makes the list be read again. The form notifier's coroutines reach the same repository and
 * report through UserFormState rather than a return value: submitting first, then an error or a
 * success state.
 */
#include "features/utilisateurs/presentation/providers/users_providers.h"

#include "core/auth/session_providers.h"
#include "core/core_providers.h"

namespace korvane {

const state::Provider<std::shared_ptr<UsersRemoteDataSource>>
    usersRemoteDataSourceProvider([](state::Ref& ref) -> std::shared_ptr<UsersRemoteDataSource> {
        return std::make_shared<UsersRemoteDataSourceImpl>(ref.watch(apiClientProvider));
    });

const state::Provider<std::chrono::milliseconds> delaiPressePapiersProvider([](state::Ref&) {
    return std::chrono::milliseconds(std::chrono::seconds(30));
});

const state::Provider<std::shared_ptr<UsersRepository>> usersRepositoryProvider([](state::Ref& ref) {
    // A new repository for each user, so that the account list reads again.
    ref.watch(sessionUserIdProvider);
    return std::make_shared<UsersRepository>(ref.watch(usersRemoteDataSourceProvider));
});

const state::FutureProvider<Result<std::vector<AppUser>>>
    usersListeProvider([](state::Ref& ref) -> QCoro::Task<Result<std::vector<AppUser>>> {
        // Both watches run before the co_await, so the dependencies are registered before the
        // coroutine suspends. The local repository pointer keeps the object alive until the answer
        // comes.
        UserSearchQuery filtre = ref.watch(filtreUsersProvider);
        const auto repository = ref.watch(usersRepositoryProvider);
        co_return co_await repository->lister(std::move(filtre));
    });

QCoro::Task<> UserFormNotifier::creer(CreateUserPayload payload) {
    setState(UserFormSubmitting{});
    const auto repository = ref().read(usersRepositoryProvider);
    // Taken before the co_await and tested after it: the notifier can be gone by the time the
    // answer arrives, and ref() or setState() would then touch a destroyed object.
    const auto vivant = lifeline();
    const Result<UserAvecMotDePasse> resultat = co_await repository->creer(std::move(payload));
    if (!vivant)
        co_return;
    if (resultat.isFailure()) {
        setState(UserFormError{resultat.failure()});
        co_return;
    }
    // Invalidated before the final state is set, so whoever reacts to that state already finds the
    // old list discarded. A failure returns earlier and leaves the list alone.
    ref().invalidate(usersListeProvider);
    setState(UserFormPasswordShown{resultat.value().motDePasseInitial});
}

QCoro::Task<> UserFormNotifier::modifier(QString id, UpdateUserPayload payload) {
    setState(UserFormSubmitting{});
    const auto repository = ref().read(usersRepositoryProvider);
    const auto vivant = lifeline();
    const Result<AppUser> resultat = co_await repository->modifier(std::move(id), std::move(payload));
    if (!vivant)
        co_return;
    if (resultat.isFailure()) {
        setState(UserFormError{resultat.failure()});
        co_return;
    }
    ref().invalidate(usersListeProvider);
    setState(UserFormSuccess{});
}

QCoro::Task<> UserFormNotifier::reinitialiserMotDePasse(AppUser user) {
    setState(UserFormSubmitting{});
    const auto repository = ref().read(usersRepositoryProvider);
    const auto vivant = lifeline();
    // Only the id is used. No field of AppUser shown in the list changes here as far as this
    // action knows, so it goes straight to the password state.
    const Result<QString> resultat = co_await repository->reinitialiserMotDePasse(user.id);
    if (!vivant)
        co_return;
    if (resultat.isFailure()) {
        setState(UserFormError{resultat.failure()});
        co_return;
    }
    setState(UserFormPasswordShown{resultat.value()});
}

} // namespace korvane
