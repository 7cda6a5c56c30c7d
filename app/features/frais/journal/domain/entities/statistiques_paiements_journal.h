#pragma once

#include "core/utils/montant.h"
#include "features/frais/domain/entities/paiement.h"

#include <map>
#include <vector>

namespace korvane::journal {

// The cash journal's totals over the payments it lists, worked out on the client. (The service's
// statistics of a year are another class of the same name.)
struct StatistiquesPaiements {
    // Recorded and validated payments only.
    Montant total;
    // The same split by mode; a mode without such payment is absent.
    std::map<ModePaiement::Value, Montant> parMode;
    qint64 annules = 0;

    // One pass: a cancelled payment is counted, a recorded or validated one summed; a refunded
    // one counts nowhere.
    static StatistiquesPaiements depuis(const std::vector<Paiement>& paiements);

    Montant montantMode(ModePaiement mode) const;
};

} // namespace korvane::journal
