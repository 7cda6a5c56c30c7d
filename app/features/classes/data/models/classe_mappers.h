#pragma once

#include "core/database/tables/classes_table.h"
#include "core/school_register/classe.h"
#include "features/classes/data/models/classe_dto.h"

namespace korvane {

// Levels travel to the web service by code ("lycee_2nd") and are stored locally by name
// ("seconde"); reading takes either.

namespace ClasseDtoMapper {
Classe toEntity(const ClasseDto& dto);
// The nine data columns exactly as received.
ClassesTableCompanion toCompanion(const ClasseDto& dto);
} // namespace ClasseDtoMapper

namespace ClasseEntityMapper {
ClasseDto toDto(const Classe& classe);
// The level by name, updatedAt = now.
ClassesTableCompanion toCompanion(const Classe& classe);
} // namespace ClasseEntityMapper

namespace ClasseRowMapper {
Classe toEntity(const ClasseRow& row);
} // namespace ClasseRowMapper

} // namespace korvane
