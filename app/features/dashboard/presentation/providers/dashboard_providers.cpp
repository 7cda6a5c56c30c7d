/*
 * Supplies the dashboard's figures for an academic year as an asynchronous state. The first load
 * and the later reloads both go through charger(), which asks the data source for the year's
 * snapshot with the current user's establishment. build() watches its inputs, so a change in one
 * runs it again, while rafraichir() only reads them and publishes the loading state and the result
 * itself. A lifetime token and a reload counter decide whether a late answer may still be
 * published.
 */
#include "features/dashboard/presentation/providers/dashboard_providers.h"

#include "core/auth/session_providers.h"
#include "core/core_providers.h"
#include "core/network/api_client.h"
#include "core/network/service_reach.h"
#include "core/sync/sync_providers.h"
#include "features/communication/presentation/providers/communication_providers.h"
#include "framework/async/fire_and_forget.h"

namespace korvane {

namespace {

// The parameters are taken by value because a coroutine moves them into its own frame: they stay
// valid while the request is suspended, even if the notifier goes away.
QCoro::Task<DashboardSnapshot> charger(std::shared_ptr<DashboardRemoteDataSource> source, QString annee,
                                       std::optional<User> user) {
    // Left empty when nobody is signed in; the request is made all the same.
    std::optional<QString> etablissementId;
    if (user)
        etablissementId = user->etablissementId;
    co_return co_await source->obtenirSnapshot(std::move(annee), std::move(etablissementId));
}

// Figures the service left without an answer (silent, turned away, a 5xx).
bool laisseesSansReponse(const state::AsyncValue<DashboardSnapshot>& etat) {
    return etat.hasError() && leftUnanswered(etat.error());
}

} // namespace

const state::Provider<std::shared_ptr<DashboardRemoteDataSource>>
    dashboardRemoteDataSourceProvider([](state::Ref& ref) -> std::shared_ptr<DashboardRemoteDataSource> {
        return std::make_shared<DashboardRemoteDataSourceImpl>(ref.watch(apiClientProvider));
    });

DashboardNotifier::DashboardNotifier(QString anneeAcademique)
    : annee_(std::move(anneeAcademique)) {}

QCoro::Task<DashboardSnapshot> DashboardNotifier::build() {
    // An announcement read lowers the unread figure the snapshot carries.
    ref().watch(announcementReadsProvider);
    auto user = ref().watch(currentUserProvider);
    auto source = ref().watch(dashboardRemoteDataSourceProvider);
    // The handle goes into a member, so a rebuild replaces the previous one.
    if (const auto api = ref().watch(apiClientProvider))
        retourDuService_ = api->reach()->onSpellEnded([this, vivant = lifeline()] {
            // vivant is tested first because mounted() and state() go through this. Figures
            // already shown, or an error the service did answer with, are not fetched again here.
            if (vivant && mounted() && laisseesSansReponse(state()))
                async::fireAndForget(rafraichir(), QStringLiteral("Tableau de bord relu au retour du service"));
        });
    return charger(std::move(source), annee_, std::move(user));
}

QCoro::Task<> DashboardNotifier::rafraichir() {
    if (!mounted())
        co_return;
    const auto vivant = lifeline();
    // Numbers this reload. If reload 2 starts while reload 1 waits, the answer to 1 finds the
    // counter at 2 and is dropped.
    const quint64 numero = ++rechargements_;
    setState(state::AsyncValue<DashboardSnapshot>::loading());
    auto tache =
        charger(ref().read(dashboardRemoteDataSourceProvider), annee_, ref().read(currentUserProvider));
    // guard() hands back a failure as an error value, so both outcomes reach the setState() below.
    auto resultat = co_await state::AsyncValue<DashboardSnapshot>::guard(std::move(tache));
    // Dropped when the notifier was replaced meanwhile, or a later reload started.
    if (!vivant || numero != rechargements_)
        co_return;
    setState(std::move(resultat));
}

const state::Family<state::NotifierProvider<DashboardNotifier>, QString> dashboardProvider;

// The engine itself is not used: watching it is what gives a new, empty set when it changes.
// Readers share one set through the pointer, so a row one of them inserts is seen by the others.
const state::Provider<std::shared_ptr<std::set<qint64>>> refusalsToldProvider([](state::Ref& ref) {
    ref.watch(syncEngineProvider);
    return std::make_shared<std::set<qint64>>();
});

} // namespace korvane
