#pragma once

#include "core/utils/montant.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace korvane {

struct AllocationPaiementDto {
    QString ligneTarifaireId;
    Montant montant;

    static AllocationPaiementDto fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
};

// A payment as the web service sends it, also the payload of its queue entries; "mode" and
// "statut" are codes.
struct PaiementDto {
    QString id;
    QString numeroRecu;
    QString eleveId;
    QString anneeAcademique;
    QString etablissementId;
    Montant montantTotal;
    QString mode;
    QString statut;
    QDateTime datePaiement;
    QString encaissePar;
    std::optional<QString> creePar;
    std::vector<AllocationPaiementDto> allocations;
    std::optional<QString> referenceTransaction;
    std::optional<QString> numeroTelephoneEmetteur;
    std::optional<QString> observations;
    std::optional<QDateTime> dateValidation;
    std::optional<QString> validePar;
    std::optional<QDateTime> dateAnnulation;
    std::optional<QString> motifAnnulation;

    static PaiementDto fromJson(const nlohmann::ordered_json& json);
    // All nineteen keys, in order, null for an absent value.
    nlohmann::ordered_json toJson() const;
};

} // namespace korvane
