#pragma once

#include "features/frais/domain/entities/bourse_element.h"
#include "features/frais/domain/entities/etat_ligne_tarifaire.h"
#include "features/frais/domain/entities/grille_tarifaire.h"
#include "features/frais/domain/entities/paiement.h"
#include "features/frais/domain/entities/remise_element.h"
#include "features/frais/domain/entities/statut_dossier_financier.h"

#include <QDateTime>

#include <optional>
#include <vector>

namespace korvane {

// A student's financial file for one academic year: the class's schedule, the student's aids and
// payments, and one state per fee line, worked out once at construction. Immutable; a new payment
// or aid means a new file. The date-dependent operations read the process clock unless given an
// instant.
class DossierFinancier {
public:
    DossierFinancier(GrilleTarifaire grille, std::vector<BourseElement> bourses,
                     std::vector<RemiseElement> remises, std::vector<Paiement> paiements);

    const GrilleTarifaire& grille() const { return grille_; }
    const std::vector<BourseElement>& bourses() const { return bourses_; }
    const std::vector<RemiseElement>& remises() const { return remises_; }
    const std::vector<Paiement>& paiements() const { return paiements_; }
    // One per line of the schedule, in the schedule's order.
    const std::vector<EtatLigneTarifaire>& etats() const { return etats_; }

    Montant montantTotalBrut() const { return grille_.montantTotalObligatoire(); }
    Montant totalBourses() const;
    Montant totalRemises() const;
    Montant montantNet() const;
    // Recorded and validated payments, whole amounts, whatever lines they went to.
    Montant montantPaye() const;
    Montant soldeRestant() const;
    // 0 to 100, not rounded; 100 when nothing is owed.
    double pourcentagePaiement() const;

    StatutDossierFinancier statut() const;
    StatutDossierFinancier statut(const QDateTime& maintenant) const;
    // The first open dated line not yet late (a line due today included), by due date; when every
    // one is late, the oldest overdue; nothing without an open dated line.
    std::optional<EtatLigneTarifaire> prochaineEcheance() const;
    std::optional<EtatLigneTarifaire> prochaineEcheance(const QDateTime& maintenant) const;
    std::vector<EtatLigneTarifaire> lignesEnRetard() const;
    std::vector<EtatLigneTarifaire> lignesEnRetard(const QDateTime& maintenant) const;

private:
    GrilleTarifaire grille_;
    std::vector<BourseElement> bourses_;
    std::vector<RemiseElement> remises_;
    std::vector<Paiement> paiements_;
    std::vector<EtatLigneTarifaire> etats_;
};

} // namespace korvane
