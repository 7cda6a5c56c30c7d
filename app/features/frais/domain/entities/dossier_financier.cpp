/*
 * Works out the state of each fee line once, at construction, then answers questions about totals,
 * status and due dates. The constructor spreads aids and payments over the lines, while the totals
 * go back to the aids and payments themselves and are summed again on each call. The status draws
 * on both: totals tell whether anything is owed, line states tell whether something is late.
 * Overloads without an instant read the process clock and pass it on.
 */
#include "features/frais/domain/entities/dossier_financier.h"

#include "framework/async/clock.h"

#include <algorithm>

namespace korvane {

DossierFinancier::DossierFinancier(GrilleTarifaire grille, std::vector<BourseElement> bourses,
                                   std::vector<RemiseElement> remises, std::vector<Paiement> paiements)
    : grille_(std::move(grille))
    , bourses_(std::move(bourses))
    , remises_(std::move(remises))
    , paiements_(std::move(paiements)) {
    // Counted on the member, because the parameter of nearly the same name has been moved from by
    // now.
    const std::size_t n = grille_.lignes.size();
    std::vector<qint64> partsBourses(n, 0);
    std::vector<qint64> partsRemises(n, 0);
    for (const BourseElement& bourse : bourses_)
        bourse.addSharesOn(grille_, partsBourses);
    for (const RemiseElement& remise : remises_)
        remise.addSharesOn(grille_, partsRemises);

    std::vector<Montant> payes(n);
    // Few lines: a scan in line order (the first line of an id takes its payments) costs less
    // than building a hash for each file.
    for (const Paiement& paiement : paiements_) {
        if (!paiement.compte())
            continue;
        // An allocation whose id matches no line of the schedule reaches no line state, though
        // montantPaye still counts the payment's whole amount.
        for (const AllocationPaiement& allocation : paiement.allocations) {
            for (std::size_t i = 0; i < n; ++i) {
                if (grille_.lignes[i].id == allocation.ligneTarifaireId) {
                    payes[i] += allocation.montant;
                    break;
                }
            }
        }
    }

    etats_.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const LigneTarifaire& ligne = grille_.lignes[i];
        etats_.push_back(
            EtatLigneTarifaire{ligne, ligne.montant, partsBourses[i], partsRemises[i], payes[i]});
    }
}

Montant DossierFinancier::totalBourses() const {
    MontantSum total;
    for (const BourseElement& bourse : bourses_)
        total += bourse.montantEffectifSur(grille_);
    return total.value();
}

Montant DossierFinancier::totalRemises() const {
    MontantSum total;
    for (const RemiseElement& remise : remises_)
        total += remise.montantEffectifSur(grille_);
    return total.value();
}

// Aids may exceed the gross amount: 100000 less 70000 and 40000 gives 0, not -10000.
Montant DossierFinancier::montantNet() const {
    MontantSum net;
    net += montantTotalBrut();
    net -= totalBourses();
    net -= totalRemises();
    return std::max(Montant{0}, net.value());
}

Montant DossierFinancier::montantPaye() const {
    MontantSum total;
    for (const Paiement& paiement : paiements_) {
        if (paiement.compte())
            total += paiement.montantTotal;
    }
    return total.value();
}

// An overpayment is not shown as a credit: a net of 50000 with 60000 paid leaves 0.
Montant DossierFinancier::soldeRestant() const {
    return std::max(Montant{0}, montantNet() - montantPaye());
}

double DossierFinancier::pourcentagePaiement() const {
    const Montant net = montantNet();
    // Also keeps the division below away from a zero divisor. With a net of 50000, 20000 paid
    // gives 40.0, and 60000 is clamped to 100.0.
    if (net == 0)
        return 100.0;
    return std::clamp(static_cast<double>(montantPaye()) / static_cast<double>(net) * 100.0, 0.0, 100.0);
}

StatutDossierFinancier DossierFinancier::statut() const {
    return statut(async::clock().nowLocal());
}

StatutDossierFinancier DossierFinancier::statut(const QDateTime& maintenant) const {
    // Tested before the balance, since a net of 0 makes the balance 0 as well and would otherwise
    // come out as aJour.
    if (montantNet() == 0)
        return StatutDossierFinancier::exonere;
    // The totals win over the lines: once the whole net is paid the file is aJour, even if the
    // allocations leave one line open past its due date.
    if (soldeRestant() == 0)
        return StatutDossierFinancier::aJour;
    for (const EtatLigneTarifaire& etat : etats_) {
        if (etat.estEnRetard(maintenant))
            return StatutDossierFinancier::enRetard;
    }
    // Covers a file with no payment at all too, as long as no line is late.
    return StatutDossierFinancier::partiel;
}

std::optional<EtatLigneTarifaire> DossierFinancier::prochaineEcheance() const {
    return prochaineEcheance(async::clock().nowLocal());
}

std::optional<EtatLigneTarifaire> DossierFinancier::prochaineEcheance(const QDateTime& maintenant) const {
    std::vector<const EtatLigneTarifaire*> dates;
    for (const EtatLigneTarifaire& etat : etats_) {
        // Only lines with a date may enter the list, because the sort dereferences it. The
        // pointers stay valid as etats_ does not change here.
        if (!etat.estSolde() && etat.ligne.dateEcheance)
            dates.push_back(&etat);
    }
    if (dates.empty())
        return std::nullopt;
    // Stable, so lines due at the same instant keep the schedule's order.
    std::stable_sort(dates.begin(), dates.end(),
                     [](const EtatLigneTarifaire* a, const EtatLigneTarifaire* b) {
                         return *a->ligne.dateEcheance < *b->ligne.dateEcheance;
                     });
    // With open lines due on 1 October and 5 January, 10 November gives the January line; on 10
    // February both are late and the October line is returned below.
    for (const EtatLigneTarifaire* etat : dates) {
        if (!etat->estEnRetard(maintenant))
            return *etat;
    }
    return *dates.front();
}

std::vector<EtatLigneTarifaire> DossierFinancier::lignesEnRetard() const {
    return lignesEnRetard(async::clock().nowLocal());
}

// The late lines come in the schedule's order, not by due date.
std::vector<EtatLigneTarifaire> DossierFinancier::lignesEnRetard(const QDateTime& maintenant) const {
    std::vector<EtatLigneTarifaire> enRetard;
    for (const EtatLigneTarifaire& etat : etats_) {
        if (etat.estEnRetard(maintenant))
            enRetard.push_back(etat);
    }
    return enRetard;
}

} // namespace korvane
