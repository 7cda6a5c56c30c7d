#pragma once

#include "features/frais/domain/entities/allocation_paiement.h"
#include "features/frais/domain/entities/dossier_financier.h"

#include <QDateTime>

#include <vector>

namespace korvane {

// Spreads an amount taken at the cash desk over a file's open lines, greedily: compulsory lines
// before optional ones; within each, late lines first, then by due date (dated before undated),
// then by `ordre`; ties keep the file's order.
class VentilationAutomatique {
public:
    VentilationAutomatique() = delete;

    // Nothing for an amount below 1. Reads the process clock once.
    static std::vector<AllocationPaiement> ventiler(const DossierFinancier& dossier, Montant montant);
    static std::vector<AllocationPaiement> ventiler(const DossierFinancier& dossier, Montant montant,
                                                    const QDateTime& maintenant);
    // What the allocations leave of the amount.
    static Montant surplus(const std::vector<AllocationPaiement>& allocations, Montant montant);
};

} // namespace korvane
