#pragma once

// What a run of the synchronisation settled (a change the service took, one it refused and the
// store put back, a record removed with its refused creation) is read again by the pages that show
// it, as after an online save: each feature says once, per entity type, how its readers read
// again, by the same invalidation its form notifiers use. The engine announces each run's settled
// records (SyncEngine::settledRecords); its provider hands them to readAgain.
//
//   const bool paiementReadersAdded = SettledReaders::add(QStringLiteral("paiement"),
//       [](state::Ref& ref, const QStringList&) { invalidatePaymentReaders(ref); });

#include "framework/state/ref.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace korvane {

// One record as the queue names it.
struct SettledRecord {
    QString entityType;
    QString entityId;
    friend bool operator==(const SettledRecord&, const SettledRecord&) = default;
};
using SettledRecords = std::vector<SettledRecord>;

class SettledReaders {
public:
    // `ids`: the settled records of that type, without repeats.
    using ReadAgain = std::function<void(state::Ref& ref, const QStringList& ids)>;

    // From a feature's providers, at static initialisation; true, for a `const bool` to hold.
    static bool add(const QString& entityType, ReadAgain readAgain);
    // Each type's readers once, with that type's ids; a type nobody registered is passed over.
    static void readAgain(state::Ref& ref, const SettledRecords& settled);
};

} // namespace korvane
