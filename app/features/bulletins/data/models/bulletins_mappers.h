#pragma once

// Between the grades' entities, transfer objects and local rows. A companion sets every data
// column and updatedAt (now, local time), and leaves createdAt, versionLocale and
// derniereSynchronisation unset: an insert takes their defaults, an update keeps them.

#include "core/database/tables/notes_tables.h"
#include "features/bulletins/data/models/matiere_classe_dto.h"
#include "features/bulletins/data/models/matiere_dto.h"
#include "features/bulletins/data/models/note_dto.h"
#include "features/bulletins/data/models/periode_evaluation_dto.h"
#include "features/bulletins/domain/entities/matiere.h"
#include "features/bulletins/domain/entities/matiere_classe.h"
#include "features/bulletins/domain/entities/note.h"
#include "features/bulletins/domain/entities/periode_evaluation.h"

namespace korvane {

// The type of that exact name (case counts), else trimestre.
TypePeriode _decoderType(const QString& name);
// The status of that exact name, else ouverte.
StatutPeriode _decoderStatut(const QString& name);

namespace NoteDtoMapper {
Note toEntity(const NoteDto& dto);
} // namespace NoteDtoMapper

namespace NoteEntityMapper {
NoteDto toDto(const Note& note);
NotesTableCompanion toCompanion(const Note& note);
} // namespace NoteEntityMapper

namespace MatiereDtoMapper {
Matiere toEntity(const MatiereDto& dto);
} // namespace MatiereDtoMapper

namespace MatiereEntityMapper {
MatiereDto toDto(const Matiere& matiere);
MatieresTableCompanion toCompanion(const Matiere& matiere);
} // namespace MatiereEntityMapper

namespace PeriodeDtoMapper {
PeriodeEvaluation toEntity(const PeriodeEvaluationDto& dto);
} // namespace PeriodeDtoMapper

namespace PeriodeEntityMapper {
PeriodeEvaluationDto toDto(const PeriodeEvaluation& periode);
PeriodesEvaluationTableCompanion toCompanion(const PeriodeEvaluation& periode);
} // namespace PeriodeEntityMapper

namespace MatiereClasseDtoMapper {
MatiereClasse toEntity(const MatiereClasseDto& dto);
} // namespace MatiereClasseDtoMapper

namespace MatiereClasseEntityMapper {
MatieresClassesTableCompanion toCompanion(const MatiereClasse& affectation);
} // namespace MatiereClasseEntityMapper

// Local rows, field by field; a period's type and status through the two decoders.
namespace BulletinsRowMapper {
Matiere toEntity(const MatiereRow& row);
MatiereClasse toEntity(const MatiereClasseRow& row);
PeriodeEvaluation toEntity(const PeriodeEvaluationRow& row);
Note toEntity(const NoteRow& row);
} // namespace BulletinsRowMapper

} // namespace korvane
