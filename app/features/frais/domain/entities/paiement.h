#pragma once

#include "core/utils/montant.h"
#include "features/frais/domain/entities/allocation_paiement.h"
#include "features/frais/domain/entities/mode_paiement.h"
#include "features/frais/domain/entities/statut_paiement.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace korvane {

// One payment taken at the cash desk, in whole francs CFA.
struct Paiement {
    // Empty until the repository gives it a local id.
    QString id;
    // Empty until the repository gives it a provisional number; the web service's number replaces it.
    QString numeroRecu;
    QString eleveId;
    QString anneeAcademique;
    QString etablissementId;
    Montant montantTotal;
    ModePaiement mode = ModePaiement::especes;
    StatutPaiement statut = StatutPaiement::enregistre;
    QDateTime datePaiement;
    QString encaissePar;
    std::optional<QString> creePar;
    std::vector<AllocationPaiement> allocations;
    std::optional<QString> referenceTransaction;
    std::optional<QString> numeroTelephoneEmetteur;
    std::optional<QString> observations;
    std::optional<QDateTime> dateValidation;
    std::optional<QString> validePar;
    std::optional<QDateTime> dateAnnulation;
    std::optional<QString> motifAnnulation;

    // The allocations add up to the amount received.
    bool allocationCoherente() const;

    // Whether the payment counts in what was paid (recorded or validated).
    bool compte() const { return statut == StatutPaiement::enregistre || statut == StatutPaiement::valide; }

    // A copy with a new id and/or receipt number; nothing else changes.
    Paiement copyWith(std::optional<QString> id = std::nullopt,
                      std::optional<QString> numeroRecu = std::nullopt) const;

    // The same payment: only the ids are compared.
    friend bool operator==(const Paiement& a, const Paiement& b) { return a.id == b.id; }
    friend size_t qHash(const Paiement& p, size_t seed = 0) { return qHash(p.id, seed); }
};

} // namespace korvane

template <> struct std::hash<korvane::Paiement> {
    std::size_t operator()(const korvane::Paiement& p) const noexcept { return qHash(p.id); }
};
