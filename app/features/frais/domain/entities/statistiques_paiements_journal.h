#pragma once

#include "features/frais/domain/entities/paiement.h"

#include <map>
#include <vector>

namespace korvane::journal {

// The cash journal's totals over the payments it lists, worked out on the client. (The service's
// statistics of a year are another class of the same name.)
struct StatistiquesPaiements {
    // Recorded and validated payments only.
    qint64 total = 0;
    // The same split by mode; a mode without such payment is absent.
    std::map<ModePaiement::Value, qint64> parMode;
    qint64 annules = 0;

    // One pass: a cancelled payment is counted, a recorded or validated one summed; a refunded
    // one counts nowhere.
    static StatistiquesPaiements depuis(const std::vector<Paiement>& paiements);

    qint64 montantMode(ModePaiement mode) const;
};

} // namespace korvane::journal
