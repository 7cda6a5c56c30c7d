/*
 * Supplies the state behind the communication screens: read providers that fetch lists through a
 * shared repository, and a notifier that runs the write actions. A read hands its Result on as a
 * value, failures included, except the unread count, which falls back to zero. Each notifier
 * action publishes a submitting state, then gives its repository call to a common runner that sets
 * the outcome and, on success, invalidates the providers concerned. The repository depends on the
 * session's user id, so a change of user renews it and the reads built on it.
 */
#include "features/communication/presentation/providers/communication_providers.h"

#include "core/auth/session_providers.h"
#include "core/core_providers.h"
#include "framework/state/provider_scope.h"

namespace korvane {

namespace {

// Builds a read provider from a pointer to a repository method without arguments. T is deduced
// from that pointer, so a new list needs only its declaration and one line here.
template <typename T>
state::FutureProvider<Result<T>> lecture(QCoro::Task<Result<T>> (CommunicationRepository::*lire)()) {
    return state::FutureProvider<Result<T>>([lire](state::Ref& ref) -> QCoro::Task<Result<T>> {
        // The local shared_ptr keeps this repository alive until the call ends, even if the
        // provider is rebuilt meanwhile.
        const auto repository = ref.watch(communicationRepositoryProvider);
        auto appel = ((*repository).*lire)();
        co_return co_await std::move(appel);
    });
}

} // namespace

const state::Provider<std::shared_ptr<CommunicationRemoteDataSource>>
    communicationRemoteDsProvider([](state::Ref& ref) -> std::shared_ptr<CommunicationRemoteDataSource> {
        return std::make_shared<CommunicationRemoteDataSourceImpl>(ref.watch(apiClientProvider));
    });

const state::Provider<std::shared_ptr<CommunicationRepository>>
    communicationRepositoryProvider([](state::Ref& ref) {
        // The value is dropped on purpose: the watch alone ties the repository to the user id.
        // Without it, one user's lists would still be held for the next.
        ref.watch(sessionUserIdProvider);
        return std::make_shared<CommunicationRepository>(ref.watch(communicationRemoteDsProvider));
    });

const state::FutureProvider<Result<std::vector<Annonce>>> annoncesListeProvider =
    lecture(&CommunicationRepository::listerAnnonces);
const state::FutureProvider<Result<std::vector<Annonce>>> mesAnnoncesProvider =
    lecture(&CommunicationRepository::listerMesAnnonces);
const state::FutureProvider<Result<std::vector<TemplateSms>>> templatesListeProvider =
    lecture(&CommunicationRepository::listerTemplates);
const state::FutureProvider<Result<HistoriqueSms>> historiqueSmsProvider =
    lecture(&CommunicationRepository::historiqueSms);
namespace communication {
const state::FutureProvider<Result<std::vector<EtablissementLeger>>> etablissementsProvider =
    lecture(&CommunicationRepository::listerEtablissements);
} // namespace communication

const state::FutureProvider<qint64> annoncesNonLuesProvider([](state::Ref& ref) -> QCoro::Task<qint64> {
    // The count belongs to the user who loaded it; nobody signed in has nothing to read.
    const auto user = ref.watch(currentUserProvider);
    // Watched before the early return, so the same dependencies are registered whether or not a
    // user is signed in.
    const auto repository = ref.watch(communicationRepositoryProvider);
    if (!user)
        co_return 0;
    auto appel = repository->nombreNonLues();
    const Result<qint64> nombre = co_await std::move(appel);
    co_return nombre.valueOrNull().value_or(0);
});

const state::NotifierProvider<CommActionNotifier> commActionProvider;
const state::NotifierProvider<AnnouncementReadsNotifier> announcementReadsProvider;

// The SMS part appears only from one SMS up: 12 accounts and 0 SMS give "Annonce publiée : 12
// compte(s) notifié(s)."
QString messagePublication(const PublicationAnnonce& p) {
    QString message = QStringLiteral("Annonce publiée : %1 compte(s) notifié(s)").arg(p.destinataires);
    if (p.sms >= 1)
        message += QStringLiteral(", %1 SMS en file d'attente").arg(p.sms);
    return message + QLatin1Char('.');
}

QString messageRelances(const RelanceRetards& r) {
    // Zero late pupils decides the text alone; the other counters are not looked at.
    if (r.enRetard == 0)
        return QStringLiteral("Aucun élève en retard de paiement.");
    QString message = QStringLiteral("%1 élève(s) en retard : %2 SMS préparé(s)").arg(r.enRetard).arg(r.smsCrees);
    if (r.dejaRelances >= 1)
        message += QStringLiteral(", %1 déjà relancé(s) cette semaine").arg(r.dejaRelances);
    if (r.sansNumero >= 1)
        message += QStringLiteral(", %1 sans numéro de parent").arg(r.sansNumero);
    return message + QLatin1Char('.');
}

// The common course of the actions: await the call, run `avantIssue`, then publish either the
// error or the success. The caller has already set CommSubmitting. Being a template defined in
// this source file, it can be instantiated only here.
template <typename T>
QCoro::Task<> CommActionNotifier::_executer(QCoro::Task<Result<T>> appel, std::function<QString(const T&)> message,
                                            std::function<void(state::Ref&)> invalider,
                                            std::function<void()> avantIssue) {
    // Taken before the await, because the notifier may be destroyed while the request runs. Once
    // it tests false, no member may be touched, which is why the check precedes `avantIssue`,
    // `ref()` and `setState`.
    const auto vivant = lifeline();
    const Result<T> resultat = co_await std::move(appel);
    if (!vivant)
        co_return;
    // Runs for a failure as well as a success, so what an action reserved at its start is released
    // in both cases.
    if (avantIssue)
        avantIssue();
    if (resultat.isFailure()) {
        setState(CommError{resultat.failure()});
        co_return;
    }
    const QString texte = message(resultat.value());
    // Invalidated before the success is published, so whoever reacts to CommSuccess finds the old
    // lists already discarded. `invalider` is called without a test, and an empty std::function
    // would throw: an action with nothing to reload must still pass a lambda.
    invalider(ref());
    setState(CommSuccess{texte});
}

QCoro::Task<> CommActionNotifier::creerAnnonce(CreateAnnoncePayload payload) {
    setState(CommSubmitting{});
    const auto repository = ref().read(communicationRepositoryProvider);
    auto execution = _executer<Annonce>(
        repository->creerAnnonce(std::move(payload)),
        [](const Annonce&) { return QStringLiteral("Annonce créée (brouillon)."); },
        [](state::Ref& ref) { ref.invalidate(annoncesListeProvider); });
    co_await std::move(execution);
}

QCoro::Task<> CommActionNotifier::publierAnnonce(QString id) {
    // The insertion is both test and reservation: `second` is false when the id is already there,
    // and the repeated call then returns without altering the state. Two different announcements
    // may be published at the same time.
    if (!publications_.insert(id).second)
        co_return;
    setState(CommSubmitting{});
    const auto repository = ref().read(communicationRepositoryProvider);
    // Publishing touches three reads: the full list, the user's own list and the unread count. The
    // id leaves `publications_` before the outcome is set, so a listener that asks
    // `publicationEnCours` on that change gets false and can offer the action again.
    auto execution = _executer<PublicationAnnonce>(
        repository->publierAnnonce(id), messagePublication,
        [](state::Ref& ref) {
            ref.invalidate(annoncesListeProvider);
            ref.invalidate(mesAnnoncesProvider);
            ref.invalidate(annoncesNonLuesProvider);
        },
        [this, id] { publications_.erase(id); });
    co_await std::move(execution);
}

QCoro::Task<> CommActionNotifier::creerTemplate(CreateTemplatePayload payload) {
    setState(CommSubmitting{});
    const auto repository = ref().read(communicationRepositoryProvider);
    auto execution = _executer<QString>(
        repository->creerTemplate(std::move(payload)), [](const QString&) { return QStringLiteral("Modèle SMS créé."); },
        [](state::Ref& ref) { ref.invalidate(templatesListeProvider); });
    co_await std::move(execution);
}

QCoro::Task<> CommActionNotifier::basculerTemplate(TemplateSms modele, bool actif) {
    setState(CommSubmitting{});
    const auto repository = ref().read(communicationRepositoryProvider);
    const QString libelle = modele.libelle;
    auto execution = _executer<Unit>(
        repository->modifierTemplate(modele.id, actif),
        [libelle, actif](const Unit&) {
            // The two-argument form of `arg` replaces both markers in one pass, so a label that
            // itself contains "%2" is shown unchanged. Chained calls would substitute inside the
            // label.
            return QStringLiteral("« %1 » %2.").arg(libelle, actif ? QStringLiteral("activé") : QStringLiteral("désactivé"));
        },
        [](state::Ref& ref) { ref.invalidate(templatesListeProvider); });
    co_await std::move(execution);
}

QCoro::Task<> CommActionNotifier::activerSmsAuto() {
    setState(CommSubmitting{});
    const auto repository = ref().read(communicationRepositoryProvider);
    auto execution = _executer<QStringList>(
        repository->activerSmsAuto(),
        [](const QStringList& crees) {
            // An empty list of created templates is a success too, with its own wording.
            if (crees.isEmpty())
                return QStringLiteral("Les SMS automatiques étaient déjà en place.");
            return QStringLiteral("SMS automatiques activés (%1 modèles).").arg(crees.size());
        },
        [](state::Ref& ref) { ref.invalidate(templatesListeProvider); });
    co_await std::move(execution);
}

QCoro::Task<> CommActionNotifier::envoyerSms(EnvoyerSmsPayload payload) {
    setState(CommSubmitting{});
    const auto repository = ref().read(communicationRepositoryProvider);
    auto execution = _executer<Unit>(
        repository->envoyerSms(std::move(payload)),
        [](const Unit&) { return QStringLiteral("SMS mis en file d'attente (envoi réel à brancher sur un opérateur)."); },
        [](state::Ref&) {});
    co_await std::move(execution);
}

QCoro::Task<> CommActionNotifier::relancerRetards() {
    setState(CommSubmitting{});
    const auto repository = ref().read(communicationRepositoryProvider);
    // Only the SMS history is read again, as the reminders are reported there and change no
    // announcement or template.
    auto execution = _executer<RelanceRetards>(repository->relancerRetards(), messageRelances,
                                               [](state::Ref& ref) { ref.invalidate(historiqueSmsProvider); });
    co_await std::move(execution);
}

// `scope` is held by reference and used after the await, so it must outlive the task.
QCoro::Task<> marquerAnnonceLue(state::ProviderScope& scope, Annonce annonce) {
    if (!annonce.estNonLue())
        co_return;
    const auto repository = scope.read(communicationRepositoryProvider);
    auto marque = repository->marquerLue(annonce.id);
    // The result is not examined, so the reloads below follow a failure reported in it as well.
    co_await std::move(marque);
    scope.invalidate(annoncesNonLuesProvider);
    scope.invalidate(mesAnnoncesProvider);
    // Raises a counter rather than setting a flag, so two marks in a row (0, 1, 2) are two
    // distinct changes for the listeners.
    scope.read(announcementReadsProvider.notifier()).signal();
}

} // namespace korvane
