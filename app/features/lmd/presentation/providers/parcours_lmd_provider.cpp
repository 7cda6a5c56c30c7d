#include "features/lmd/presentation/providers/parcours_lmd_provider.h"

namespace korvane {

const state::FutureProvider<QHash<QString, QString>> parcoursLmdProvider(
    [](state::Ref&) -> QCoro::Task<QHash<QString, QString>> { co_return QHash<QString, QString>{}; },
    state::Lifetime::AutoDispose);

} // namespace korvane
