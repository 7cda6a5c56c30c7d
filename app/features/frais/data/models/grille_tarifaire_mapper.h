#pragma once

// Between fee schedules, their JSON records and their local rows.

#include "core/database/tables/grilles_tables.h"
#include "features/frais/data/models/grille_tarifaire_dto.h"
#include "features/frais/domain/entities/grille_tarifaire.h"

#include <vector>

namespace korvane {

namespace LigneTarifaireDtoMapper {
// An unknown fee kind reads as autre; the schedule id is dropped.
LigneTarifaire toEntity(const LigneTarifaireDto& dto);
} // namespace LigneTarifaireDtoMapper

namespace GrilleLigneRowMapper {
LigneTarifaire toEntity(const GrilleLigneRow& row);
} // namespace GrilleLigneRowMapper

namespace GrilleTarifaireDtoMapper {
GrilleTarifaire toEntity(const GrilleTarifaireDto& dto);
} // namespace GrilleTarifaireDtoMapper

namespace GrilleTarifaireEntityMapper {
GrilleTarifaireDto toDto(const GrilleTarifaire& grille);
// The record's own columns; the store fills or keeps the times and the local version.
GrillesTarifairesTableCompanion toCompanion(const GrilleTarifaire& grille);
} // namespace GrilleTarifaireEntityMapper

namespace LigneTarifaireEntityMapper {
GrillesLignesTableCompanion toCompanion(const LigneTarifaire& ligne, const QString& grilleId);
} // namespace LigneTarifaireEntityMapper

namespace GrilleTarifaireRowMapper {
GrilleTarifaire toEntity(const GrilleTarifaireRow& row, std::vector<LigneTarifaire> lignes);
} // namespace GrilleTarifaireRowMapper

} // namespace korvane
