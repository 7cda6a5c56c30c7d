/*
 * Wires the programme list to the API client through a data source and a repository, and carries
 * out the creation of a programme. The providers watch one another, so a change of session user
 * rebuilds the repository and then the list, while a successful creation invalidates the list
 * directly.
 */
#include "features/lmd/presentation/providers/lmd_providers.h"

#include "core/auth/session_providers.h"
#include "core/core_providers.h"

namespace korvane {

const state::Provider<std::shared_ptr<LmdRemoteDataSource>>
    lmdRemoteDataSourceProvider([](state::Ref& ref) -> std::shared_ptr<LmdRemoteDataSource> {
        return std::make_shared<LmdRemoteDataSourceImpl>(ref.watch(apiClientProvider));
    });

const state::Provider<std::shared_ptr<LmdRepository>> lmdRepositoryProvider([](state::Ref& ref) {
    // Each user reads the list afresh.
    ref.watch(sessionUserIdProvider);
    return std::make_shared<LmdRepository>(ref.watch(lmdRemoteDataSourceProvider));
});

const state::FutureProvider<Result<std::vector<ProgrammeLmd>>>
    programmesListeProvider([](state::Ref& ref) -> QCoro::Task<Result<std::vector<ProgrammeLmd>>> {
        const auto repository = ref.watch(lmdRepositoryProvider);
        auto appel = repository->listerProgrammes();
        co_return co_await std::move(appel);
    });

QCoro::Task<FailurePtr> LmdActionNotifier::creerProgramme(CreateProgrammePayload payload) {
    setState(LmdSubmitting{});
    const auto repository = ref().read(lmdRepositoryProvider);
    // Copied out now because the payload is moved into the request, and the success message still
    // needs the code.
    const QString code = payload.code.toUpper();
    // Taken before the suspension and tested after it: the notifier may be gone by then, and
    // setState and ref() belong to it.
    const auto vivant = lifeline();
    auto appel = repository->creerProgramme(std::move(payload));
    const Result<QString> resultat = co_await std::move(appel);
    if (resultat.isFailure()) {
        if (vivant)
            setState(LmdIdle{});
        co_return resultat.failure();
    }
    if (!vivant)
        co_return FailurePtr{};
    ref().invalidate(programmesListeProvider);
    setState(LmdSuccess{QStringLiteral("Programme ") + code + QStringLiteral(" créé.")});
    co_return FailurePtr{};
}

} // namespace korvane
