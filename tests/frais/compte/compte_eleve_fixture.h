/*
 * Supplies the account tests with a valid account in JSON and a fixture that gets the account data
 * source from the scope. Tests change a key or two of their copy and serve or decode the result,
 * so the base account has to stay valid and its figures consistent.
 */
#pragma once

#include "features/frais/data/compte_eleve_data.h"
#include "support/dashboard_fixture.h"

#include <gtest/gtest.h>

namespace korvane::test {

// An account as the web service sends it: 150 000 due in two instalments, 5 000 of sibling
// discount, 60 000 paid.
inline Json compteJson() {
    // The figures agree with one another: two instalments of 72 500 net make 145 000, and the 60
    // 000 paid sits entirely on the first, leaving 12 500 + 72 500 = 85 000. Tests quote these
    // numbers directly.
    return Json::parse(R"({
      "eleve": {"id": "e1", "etablissementId": "etab-1", "prenoms": "Awa", "nom": "Diallo",
                "matricule": "25-0001", "classeNom": "6e A"},
      "anneeAcademique": "2025-2026",
      "statut": "en_cours",
      "totaux": {"brut": 150000, "reductions": 5000, "net": 145000, "paye": 60000,
                 "reste": 85000, "tropPercu": 0},
      "echeances": [
        {"numeroTranche": 1, "libelle": "Tranche 1", "dateEcheance": "2025-10-15",
         "brut": 75000, "reduction": 2500, "net": 72500, "paye": 60000, "reste": 12500,
         "statut": "partielle"},
        {"numeroTranche": 2, "libelle": "Tranche 2", "dateEcheance": "2026-01-15",
         "brut": 75000, "reduction": 2500, "net": 72500, "paye": 0, "reste": 72500,
         "statut": "a_venir"}
      ],
      "reductions": [
        {"id": "br_1", "categorie": "remise", "type": "fratrie", "montant": 5000,
         "montantCalcule": 5000}
      ],
      "paiements": [
        {"id": "p1", "numeroRecu": "REC-2025-0001", "datePaiement": "2025-09-20T09:00:00Z",
         "montant": 60000, "mode": "especes", "statut": "valide"}
      ],
      "prochaineEcheance": {"numeroTranche": 1, "reste": 12500, "dateEcheance": "2025-10-15"}
    })");
}

class CompteEleveFixture : public ScopeFixture {
protected:
    CompteEleveDataSource& source() { return *scope->read(compteEleveDataSourceProvider); }
};

} // namespace korvane::test
