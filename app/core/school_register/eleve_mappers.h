#pragma once

#include "core/database/tables/eleves_tables.h"
#include "core/school_register/eleve.h"
#include "core/school_register/eleve_dto.h"

namespace korvane {

namespace EleveDtoMapper {
Eleve toEntity(const EleveDto& dto);
// Every data column, derniereSynchronisation = now. An empty matricule (a student the web service
// has not numbered yet) is stored as its placeholder, see matriculeProvisoire.
ElevesTableCompanion toCompanion(const EleveDto& dto);
} // namespace EleveDtoMapper

namespace ParentDtoMapper {
ParentEleve toEntity(const ParentDto& dto);
// The parent's own columns; kinship and main-parent flag live on the link row.
ParentsTableCompanion toCompanion(const ParentDto& dto);
} // namespace ParentDtoMapper

namespace EleveEntityMapper {
EleveDto toDto(const Eleve& eleve);
} // namespace EleveEntityMapper

namespace ParentEntityMapper {
ParentDto toDto(const ParentEleve& parent);
} // namespace ParentEntityMapper

namespace EleveRowMapper {
// The placeholder matricule reads back as "".
Eleve toEntityWithoutParents(const EleveRow& row);
} // namespace EleveRowMapper

namespace ParentRowMapper {
ParentEleve toEntity(const ParentRow& row, bool estPrincipal, LienParente lien);
} // namespace ParentRowMapper

// The stored matricule of a student without one: the store needs a unique, non-empty value.
// It is U+E000 followed by each character of the id shifted into the private-use area, cut to 50
// characters, so no typed search text can match it.
QString matriculeProvisoire(const QString& eleveId);
bool estMatriculeProvisoire(const QString& matricule);

} // namespace korvane
