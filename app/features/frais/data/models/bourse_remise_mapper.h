#pragma once

// From scholarship and discount records, and their local rows, to the aids of a financial file.
// Their kind code is not kept: the file only needs what they are worth and where.

#include "core/database/tables/paiements_tables.h"
#include "features/frais/data/models/bourse_remise_dto.h"
#include "features/frais/domain/entities/bourse_element.h"
#include "features/frais/domain/entities/remise_element.h"

#include <optional>
#include <vector>

namespace korvane {

// The fee kinds of an aid as the local table stores them (one JSON text). Blank, unreadable or
// not an array of texts gives no limit; unknown codes are dropped. Never fails.
std::vector<TypeFrais> decodeTypesFrais(const std::optional<QString>& texte);

namespace BourseRemiseDtoMapper {
BourseElement toBourseEntity(const BourseRemiseDto& dto);
RemiseElement toRemiseEntity(const BourseRemiseDto& dto);
// The local row of a received aid; its fee kinds as the JSON text decodeTypesFrais reads.
BoursesRemisesTableCompanion toCompanion(const BourseRemiseDto& dto);
} // namespace BourseRemiseDtoMapper

namespace BourseRemiseRowMapper {
BourseElement toBourseEntity(const BourseRemiseRow& row);
RemiseElement toRemiseEntity(const BourseRemiseRow& row);
} // namespace BourseRemiseRowMapper

} // namespace korvane
