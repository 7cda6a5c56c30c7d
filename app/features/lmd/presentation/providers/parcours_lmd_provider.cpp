/*
 * Reads all the enrolments and reduces them to a map from student to track, falling back to an
 * empty map when the request fails or its answer cannot be read.
 */
#include "features/lmd/presentation/providers/parcours_lmd_provider.h"

#include "features/lmd/data/lmd_suivi_service.h"
#include "framework/async/settle.h"

namespace korvane {

namespace {

// Takes the shared pointer by value so that the coroutine's own frame keeps the service alive
// while the request is pending.
QCoro::Task<QHash<QString, QString>> lireParcours(std::shared_ptr<LmdSuiviService> service) {
    auto appel = async::settle(service->toutesInscriptions());
    async::Settled<nlohmann::ordered_json> fin = co_await std::move(appel);
    // A failed request arrives here as a settled value, so it is tested rather than caught.
    if (fin.error || !fin.value)
        co_return QHash<QString, QString>{};
    try {
        co_return parcoursDepuisInscriptions(*fin.value);
    } catch (const std::exception&) {
        // The track is a hint beside each student; an unreadable answer shows none.
        co_return QHash<QString, QString>{};
    }
}

} // namespace

const state::FutureProvider<QHash<QString, QString>> parcoursLmdProvider(
    [](state::Ref& ref) -> QCoro::Task<QHash<QString, QString>> {
        auto appel = lireParcours(ref.watch(lmdSuiviProvider));
        co_return co_await std::move(appel);
    },
    state::Lifetime::AutoDispose);

} // namespace korvane
