/*
 * Wires the certificates feature together: the API client feeds the data source, the data source
 * the repository, and the repository the lists and the notifiers. The list providers watch the
 * repository, so a change of user, which rebuilds it, makes them load again. The notifiers only
 * read it at the moment of a request and watch the user id themselves, which takes them back to
 * idle. Each request publishes a waiting state, awaits the repository, checks that its answer is
 * still wanted, and then publishes the outcome.
 */
#include "features/certificats/presentation/providers/certificats_providers.h"

#include "core/auth/session_providers.h"
#include "core/core_providers.h"

namespace korvane {

namespace {

const state::Provider<std::shared_ptr<CertificatsRemoteDataSource>>
    _certificatsRemoteDsProvider([](state::Ref& ref) -> std::shared_ptr<CertificatsRemoteDataSource> {
        return std::make_shared<CertificatsRemoteDataSourceImpl>(ref.watch(apiClientProvider));
    });

} // namespace

const state::Provider<std::shared_ptr<CertificatsRepository>> certificatsRepositoryProvider([](state::Ref& ref) {
    // A new repository for each user, so that every list of the former user is read again.
    ref.watch(sessionUserIdProvider);
    return std::make_shared<CertificatsRepository>(ref.watch(_certificatsRemoteDsProvider));
});

const state::FutureProvider<Result<std::vector<Certificat>>>
    certificatsListeProvider([](state::Ref& ref) -> QCoro::Task<Result<std::vector<Certificat>>> {
        const auto repository = ref.watch(certificatsRepositoryProvider);
        auto appel = repository->lister();
        co_return co_await std::move(appel);
    });

namespace certificats {

const state::FutureProvider<Result<std::vector<EtablissementLeger>>>
    etablissementsProvider([](state::Ref& ref) -> QCoro::Task<Result<std::vector<EtablissementLeger>>> {
        const auto repository = ref.watch(certificatsRepositoryProvider);
        auto appel = repository->listerEtablissements();
        co_return co_await std::move(appel);
    });

const state::Family<state::FutureProvider<Result<std::vector<EleveLeger>>>, QString> elevesParEtabProvider(
    [](state::Ref& ref, const QString& id) -> QCoro::Task<Result<std::vector<EleveLeger>>> {
        // Copied into the coroutine's frame, because `id` is a reference that need not outlive a
        // suspension.
        const QString etablissementId = id;
        const auto repository = ref.watch(certificatsRepositoryProvider);
        auto appel = repository->listerEleves(etablissementId);
        co_return co_await std::move(appel);
    });

} // namespace certificats

const state::NotifierProvider<CertActionNotifier> certActionProvider;
const state::NotifierProvider<VerifNotifier> verifProvider;

CertActionState CertActionNotifier::build() {
    ref().watch(sessionUserIdProvider);
    return CertIdle{};
}

QCoro::Task<> CertActionNotifier::creer(CreateCertificatPayload payload) {
    setState(CertSubmitting{});
    // Taken before the wait, since the notifier may be gone when the answer comes.
    const auto vivant = lifeline();
    const auto repository = ref().read(certificatsRepositoryProvider);
    auto requete = repository->creer(std::move(payload));
    const Result<Certificat> resultat = co_await std::move(requete);
    // Must precede any use of `ref()` or `setState`, both of which belong to the notifier.
    if (!vivant)
        co_return;
    if (resultat.isFailure()) {
        setState(CertError{resultat.failure()});
        co_return;
    }
    // Only after a success, as a failed issue adds nothing to the list; and before the success is
    // published, so that whoever hears of it finds the list already marked for reloading.
    ref().invalidate(certificatsListeProvider);
    setState(CertSuccess{QStringLiteral("Certificat émis : ") + resultat.value().numero});
}

// Follows the same steps as `creer`. The returned certificate is not used: the revoked state
// reaches the page through the reloaded list.
QCoro::Task<> CertActionNotifier::revoquer(QString id, QString motif) {
    setState(CertSubmitting{});
    const auto vivant = lifeline();
    const auto repository = ref().read(certificatsRepositoryProvider);
    auto requete = repository->revoquer(std::move(id), std::move(motif));
    const Result<Certificat> resultat = co_await std::move(requete);
    if (!vivant)
        co_return;
    if (resultat.isFailure()) {
        setState(CertError{resultat.failure()});
        co_return;
    }
    ref().invalidate(certificatsListeProvider);
    setState(CertSuccess{QStringLiteral("Certificat révoqué.")});
}

VerifState VerifNotifier::build() {
    ref().watch(sessionUserIdProvider);
    return VerifIdle{};
}

void VerifNotifier::effacer() {
    // Moving the counter on is what makes a running request's answer stale; setting idle alone
    // would let that answer overwrite it.
    ++demande_;
    setState(VerifIdle{});
}

QCoro::Task<> VerifNotifier::verifier(QString numero) {
    // Each request keeps its own number: if a first takes 1 and a second 2, the first answer
    // compares 1 with 2 and is dropped, whichever arrives first.
    const std::uint64_t demande = ++demande_;
    setState(VerifLoading{});
    const auto vivant = lifeline();
    const auto repository = ref().read(certificatsRepositoryProvider);
    auto requete = repository->verifier(numero.trimmed());
    const Result<VerificationCertificat> resultat = co_await std::move(requete);
    // `vivant` is tested first because `demande_` is a member, not to be read once the notifier is
    // gone.
    if (!vivant || demande != demande_)
        co_return;
    if (resultat.isFailure())
        setState(VerifErreur{resultat.failure()});
    else
        setState(VerifDone{resultat.value()});
}

} // namespace korvane
