#include "features/frais/domain/entities/paiement.h"

namespace korvane {

bool Paiement::allocationCoherente() const {
    qint64 somme = 0;
    for (const AllocationPaiement& allocation : allocations)
        somme += allocation.montant;
    return somme == montantTotal;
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
