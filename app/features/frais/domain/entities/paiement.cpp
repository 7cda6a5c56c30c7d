/*
 * Checks a payment's allocations against its total and makes copies with new identifiers.
 */
#include "features/frais/domain/entities/paiement.h"

namespace korvane {

bool Paiement::allocationCoherente() const {
    MontantSum somme;
    for (const AllocationPaiement& allocation : allocations)
        somme += allocation.montant;
    // Exact equality: 200 and 300 match a total of 500, and neither a shortfall nor an excess
    // passes.
    return somme.wide() == montantTotal.francs();
}

Paiement Paiement::copyWith(std::optional<QString> nouvelId, std::optional<QString> nouveauNumeroRecu) const {
    Paiement copie = *this;
    if (nouvelId)
        copie.id = std::move(*nouvelId);
    if (nouveauNumeroRecu)
        copie.numeroRecu = std::move(*nouveauNumeroRecu);
    return copie;
}

} // namespace korvane
