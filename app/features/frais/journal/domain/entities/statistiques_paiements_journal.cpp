/*
 * Folds a list of payments into takings, whole and split by mode, and counts the cancelled ones
 * apart.
 */
#include "features/frais/journal/domain/entities/statistiques_paiements_journal.h"

namespace korvane::journal {

StatistiquesPaiements StatistiquesPaiements::depuis(const std::vector<Paiement>& paiements) {
    StatistiquesPaiements stats;
    for (const Paiement& p : paiements) {
        if (p.statut == StatutPaiement::annule) {
            ++stats.annules;
        } else if (p.compte()) {
            stats.total += p.montantTotal;
            stats.parMode[p.mode.value()] += p.montantTotal;
        }
    }
    return stats;
}

// Uses find because operator[] would insert an entry, so a mode without takings reads as a default
// amount.
Montant StatistiquesPaiements::montantMode(ModePaiement mode) const {
    const auto it = parMode.find(mode.value());
    return it == parMode.end() ? Montant{} : it->second;
}

} // namespace korvane::journal
