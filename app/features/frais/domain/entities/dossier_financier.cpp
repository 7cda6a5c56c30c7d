#include "features/frais/domain/entities/dossier_financier.h"

#include "features/frais/domain/entities/saturating_amount.h"
#include "framework/async/clock.h"

#include <algorithm>

namespace korvane {

DossierFinancier::DossierFinancier(GrilleTarifaire grille, std::vector<BourseElement> bourses,
                                   std::vector<RemiseElement> remises, std::vector<Paiement> paiements)
    : grille_(std::move(grille))
    , bourses_(std::move(bourses))
    , remises_(std::move(remises))
    , paiements_(std::move(paiements)) {
    const std::size_t n = grille_.lignes.size();
    std::vector<qint64> partsBourses(n, 0);
    std::vector<qint64> partsRemises(n, 0);
    for (const BourseElement& bourse : bourses_)
        bourse.addSharesOn(grille_, partsBourses);
    for (const RemiseElement& remise : remises_)
        remise.addSharesOn(grille_, partsRemises);

    std::vector<qint64> payes(n, 0);
    // Few lines: a scan in line order (the first line of an id takes its payments) costs less
    // than building a hash for each file.
    for (const Paiement& paiement : paiements_) {
        if (!paiement.compte())
            continue;
        for (const AllocationPaiement& allocation : paiement.allocations) {
            for (std::size_t i = 0; i < n; ++i) {
                if (grille_.lignes[i].id == allocation.ligneTarifaireId) {
                    payes[i] = saturate(__int128(payes[i]) + allocation.montant);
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

qint64 DossierFinancier::totalBourses() const {
    __int128 total = 0;
    for (const BourseElement& bourse : bourses_)
        total += bourse.montantEffectifSur(grille_);
    return saturate(total);
}

qint64 DossierFinancier::totalRemises() const {
    __int128 total = 0;
    for (const RemiseElement& remise : remises_)
        total += remise.montantEffectifSur(grille_);
    return saturate(total);
}

qint64 DossierFinancier::montantNet() const {
    return std::max<qint64>(0, saturate(__int128(montantTotalBrut()) - totalBourses() - totalRemises()));
}

qint64 DossierFinancier::montantPaye() const {
    __int128 total = 0;
    for (const Paiement& paiement : paiements_) {
        if (paiement.compte())
            total += paiement.montantTotal;
    }
    return saturate(total);
}

qint64 DossierFinancier::soldeRestant() const {
    return std::max<qint64>(0, saturate(__int128(montantNet()) - montantPaye()));
}

double DossierFinancier::pourcentagePaiement() const {
    const qint64 net = montantNet();
    if (net == 0)
        return 100.0;
    return std::clamp(static_cast<double>(montantPaye()) / static_cast<double>(net) * 100.0, 0.0, 100.0);
}

StatutDossierFinancier DossierFinancier::statut() const {
    return statut(async::clock().nowLocal());
}

StatutDossierFinancier DossierFinancier::statut(const QDateTime& maintenant) const {
    if (montantNet() == 0)
        return StatutDossierFinancier::exonere;
    if (soldeRestant() == 0)
        return StatutDossierFinancier::aJour;
    for (const EtatLigneTarifaire& etat : etats_) {
        if (etat.estEnRetard(maintenant))
            return StatutDossierFinancier::enRetard;
    }
    return StatutDossierFinancier::partiel;
}

std::optional<EtatLigneTarifaire> DossierFinancier::prochaineEcheance() const {
    return prochaineEcheance(async::clock().nowLocal());
}

std::optional<EtatLigneTarifaire> DossierFinancier::prochaineEcheance(const QDateTime& maintenant) const {
    std::vector<const EtatLigneTarifaire*> dates;
    for (const EtatLigneTarifaire& etat : etats_) {
        if (!etat.estSolde() && etat.ligne.dateEcheance)
            dates.push_back(&etat);
    }
    if (dates.empty())
        return std::nullopt;
    std::stable_sort(dates.begin(), dates.end(),
                     [](const EtatLigneTarifaire* a, const EtatLigneTarifaire* b) {
                         return *a->ligne.dateEcheance < *b->ligne.dateEcheance;
                     });
    for (const EtatLigneTarifaire* etat : dates) {
        if (!etat->estEnRetard(maintenant))
            return *etat;
    }
    return *dates.front();
}

std::vector<EtatLigneTarifaire> DossierFinancier::lignesEnRetard() const {
    return lignesEnRetard(async::clock().nowLocal());
}

std::vector<EtatLigneTarifaire> DossierFinancier::lignesEnRetard(const QDateTime& maintenant) const {
    std::vector<EtatLigneTarifaire> enRetard;
    for (const EtatLigneTarifaire& etat : etats_) {
        if (etat.estEnRetard(maintenant))
            enRetard.push_back(etat);
    }
    return enRetard;
}

} // namespace korvane
