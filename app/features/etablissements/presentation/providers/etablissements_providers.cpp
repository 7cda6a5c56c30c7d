/*
 * Connects the establishment calls to the state layer. The source, the repository and the list are
 * providers chained by watch, and the notifier runs its actions through the same repository. An
 * action invalidates what it made stale before publishing its success, so a listener that reacts
 * to the success does not find the old list still held as current.
 */
#include "features/etablissements/presentation/providers/etablissements_providers.h"

#include "core/auth/session_providers.h"
#include "core/core_providers.h"
#include "features/etablissements/presentation/providers/en_tete_etablissement_provider.h"

namespace korvane {

const state::Provider<std::shared_ptr<EtablissementsRemoteDataSource>> etablissementsRemoteDataSourceProvider(
    [](state::Ref& ref) -> std::shared_ptr<EtablissementsRemoteDataSource> {
        return std::make_shared<EtablissementsRemoteDataSourceImpl>(ref.watch(apiClientProvider));
    });

const state::Provider<std::shared_ptr<EtablissementsRepository>>
    etablissementsRepositoryProvider([](state::Ref& ref) {
        // A new repository for each user, so that the establishment list reads again.
        ref.watch(sessionUserIdProvider);
        return std::make_shared<EtablissementsRepository>(ref.watch(etablissementsRemoteDataSourceProvider));
    });

const state::FutureProvider<Result<std::vector<Etablissement>>>
    etablissementsListeProvider([](state::Ref& ref) -> QCoro::Task<Result<std::vector<Etablissement>>> {
        const auto repository = ref.watch(etablissementsRepositoryProvider);
        co_return co_await repository->lister();
    });

QCoro::Task<> EtabActionNotifier::creer(CreateEtablissementPayload payload) {
    setState(EtabSubmitting{});
    const auto repository = ref().read(etablissementsRepositoryProvider);
    // Taken before the await and tested after it: the notifier may be gone by then, and neither
    // its state nor ref() may be used.
    const auto vivant = lifeline();
    const Result<Etablissement> resultat = co_await repository->creer(std::move(payload));
    if (!vivant)
        co_return;
    if (resultat.isFailure()) {
        setState(EtabError{resultat.failure()});
        co_return;
    }
    ref().invalidate(etablissementsListeProvider);
    setState(EtabSuccess{QStringLiteral("Établissement créé : ") + resultat.value().nom});
}

QCoro::Task<FailurePtr> EtabActionNotifier::modifier(QString id, ModifierEtablissementPayload payload) {
    setState(EtabSubmitting{});
    const auto repository = ref().read(etablissementsRepositoryProvider);
    const auto vivant = lifeline();
    const Result<Etablissement> resultat = co_await repository->modifier(std::move(id), std::move(payload));
    if (resultat.isFailure()) {
        // The failure is returned in either case because the caller still awaits it; only the
        // state change needs a living notifier.
        if (vivant)
            setState(EtabIdle{});
        co_return resultat.failure();
    }
    // Null means that the save succeeded, even when there is no notifier left to publish it.
    if (!vivant)
        co_return FailurePtr();
    ref().invalidate(etablissementsListeProvider);
    // The establishment may be the signed-in user's own, whose document header is fetched
    // separately from the list.
    ref().invalidate(enTeteEtablissementProvider);
    setState(EtabSuccess{QStringLiteral("Établissement enregistré : ") + resultat.value().nom});
    co_return FailurePtr();
}

} // namespace korvane
