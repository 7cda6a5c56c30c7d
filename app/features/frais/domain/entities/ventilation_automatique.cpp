/*
 * Spreads a payment over a file's unpaid fee lines and works out what is left over. The lines with
 * something due are gathered with their due amount and lateness, sorted by priority, then filled
 * one after another until the money runs out.
 */
#include "features/frais/domain/entities/ventilation_automatique.h"

#include "framework/async/clock.h"

#include <algorithm>

namespace korvane {

namespace {

struct OpenLine {
    const EtatLigneTarifaire* etat;
    Montant due;
    bool late;
};

// True when a is served before b (the stable sort keeps the file's order among equals).
bool servedBefore(const OpenLine& a, const OpenLine& b) {
    const LigneTarifaire& la = a.etat->ligne;
    const LigneTarifaire& lb = b.etat->ligne;
    if (la.obligatoire != lb.obligatoire)
        return la.obligatoire;
    if (a.late != b.late)
        return a.late;
    if (la.dateEcheance && lb.dateEcheance)
        return *la.dateEcheance < *lb.dateEcheance;
    if (la.dateEcheance.has_value() != lb.dateEcheance.has_value())
        return la.dateEcheance.has_value();
    return la.ordre < lb.ordre;
}

} // namespace

std::vector<AllocationPaiement> VentilationAutomatique::ventiler(const DossierFinancier& dossier,
                                                                 Montant montant) {
    // Tested before the clock is read; the other overload repeats the test because it can be
    // called directly.
    if (montant < 1)
        return {};
    return ventiler(dossier, montant, async::clock().nowLocal());
}

std::vector<AllocationPaiement> VentilationAutomatique::ventiler(const DossierFinancier& dossier,
                                                                 Montant montant,
                                                                 const QDateTime& maintenant) {
    if (montant < 1)
        return {};
    std::vector<OpenLine> open;
    open.reserve(dossier.etats().size());
    // Lateness is counted in local days, not hours: a line due on the 10th is still on time all
    // that day and late from the 11th.
    const QDate today = localDay(maintenant);
    for (const EtatLigneTarifaire& etat : dossier.etats()) {
        const Montant due = etat.remainingDue();
        if (due <= 0)
            continue;
        const std::optional<QDateTime>& echeance = etat.ligne.dateEcheance;
        // Open lines are unsettled, so late is only a matter of days (as estEnRetard).
        const bool late = echeance && today > localDay(*echeance);
        open.push_back({&etat, due, late});
    }
    std::stable_sort(open.begin(), open.end(), servedBefore);

    std::vector<AllocationPaiement> allocations;
    Montant reste = montant;
    for (const OpenLine& line : open) {
        if (reste < 1)
            break;
        // The last line served may be paid in part: 50000 over lines due 30000 and 40000 gives
        // 30000, then 20000.
        const Montant part = std::min(reste, line.due);
        allocations.push_back({line.etat->ligne.id, part});
        reste -= part;
    }
    return allocations;
}

Montant VentilationAutomatique::surplus(const std::vector<AllocationPaiement>& allocations, Montant montant) {
    // What exceeds the open lines stays here: 50000 received with 30000 allocated leaves 20000.
    MontantSum reste;
    reste += montant;
    for (const AllocationPaiement& allocation : allocations)
        reste -= allocation.montant;
    return reste.value();
}

} // namespace korvane
