#pragma once

// Between payments, their JSON records and their local rows.

#include "core/database/tables/paiements_tables.h"
#include "features/frais/data/models/paiement_dto.h"
#include "features/frais/domain/entities/paiement.h"

#include <vector>

namespace korvane {

namespace PaiementDtoMapper {
// An unknown mode reads as especes, an unknown status as enregistre.
Paiement toEntity(const PaiementDto& dto);
} // namespace PaiementDtoMapper

namespace PaiementEntityMapper {
PaiementDto toDto(const Paiement& paiement);
// Every data column present; the store fills or keeps the times and the local version.
PaiementsTableCompanion toCompanion(const Paiement& paiement);
// One per allocation i: id "<payment id>_imp_<i>", ordre i.
std::vector<ImputationsPaiementsTableCompanion> imputationsCompanions(const Paiement& paiement);
} // namespace PaiementEntityMapper

namespace PaiementRowMapper {
Paiement toEntity(const PaiementRow& row, std::vector<AllocationPaiement> allocations);
} // namespace PaiementRowMapper

namespace ImputationRowMapper {
AllocationPaiement toEntity(const ImputationPaiementRow& row);
} // namespace ImputationRowMapper

} // namespace korvane
