/*
 * Copies grades, subjects, evaluation periods and class assignments field by field between
 * transfer objects, entities, table companions and local rows, without checking values. The entity
 * is the hub: service data goes from DTO to entity to companion, stored data from row to entity,
 * and nothing here goes straight from a DTO to a companion. Periods alone change form on the way,
 * since their type and status are text outside the entity and enumerations inside it. No state is
 * kept between calls; companions also depend on the clock, through updatedAt.
 */
#include "features/bulletins/data/models/bulletins_mappers.h"

#include "framework/async/clock.h"

namespace korvane {

// An unknown name does not stop the record from loading, but its text is lost: the entity then
// carries trimestre, and that is the name toDto and toCompanion write out afterwards.
TypePeriode _decoderType(const QString& name) {
    return TypePeriode::fromName(name).value_or(TypePeriode::trimestre);
}

StatutPeriode _decoderStatut(const QString& name) {
    // A missing status in service data has already become "ouverte" in
    // PeriodeEvaluationDto::fromJson, so for DTOs this fallback deals with text that is present
    // but not recognised. Such a period is treated as open.
    return StatutPeriode::fromName(name).value_or(StatutPeriode::ouverte);
}

namespace {

// Single source of the updatedAt stamps, so all four companion builders follow the framework's
// clock and agree on local time.
QDateTime maintenant() {
    return async::clock().nowLocal();
}

} // namespace

// ---- grades ----

Note NoteDtoMapper::toEntity(const NoteDto& dto) {
    // Designated initialisers must follow the declaration order of Note. A field left out still
    // compiles and silently takes its default, so a field added to the entity has to be added in
    // each of these mappers by hand.
    return Note{.id = dto.id,
                .eleveId = dto.eleveId,
                .matiereClasseId = dto.matiereClasseId,
                .periodeId = dto.periodeId,
                .valeur = dto.valeur,
                .dateAttribution = dto.dateAttribution,
                .encodeePar = dto.encodeePar,
                .observation = dto.observation,
                .absent = dto.absent};
}

// The date is handed over whole here, whereas toCompanion keeps its when part alone.
NoteDto NoteEntityMapper::toDto(const Note& note) {
    return NoteDto{.id = note.id,
                   .eleveId = note.eleveId,
                   .matiereClasseId = note.matiereClasseId,
                   .periodeId = note.periodeId,
                   .valeur = note.valeur,
                   .dateAttribution = note.dateAttribution,
                   .encodeePar = note.encodeePar,
                   .observation = note.observation,
                   .absent = note.absent};
}

NotesTableCompanion NoteEntityMapper::toCompanion(const Note& note) {
    NotesTableCompanion c;
    c.id = note.id;
    c.eleveId = note.eleveId;
    c.matiereClasseId = note.matiereClasseId;
    c.periodeId = note.periodeId;
    c.valeur = note.valeur;
    // The column takes a plain date-time. Anything else the precise value carries is not stored,
    // so a grade sent after being read back from its row has a date rebuilt from that column.
    c.dateAttribution = note.dateAttribution.when;
    c.encodeePar = note.encodeePar;
    c.observation = note.observation;
    c.absent = note.absent;
    // Read anew for each companion, so the rows of one batch can carry slightly different stamps.
    c.updatedAt = maintenant();
    return c;
}

// ---- subjects ----

Matiere MatiereDtoMapper::toEntity(const MatiereDto& dto) {
    return Matiere{.id = dto.id,
                   .code = dto.code,
                   .libelle = dto.libelle,
                   .etablissementId = dto.etablissementId,
                   .actif = dto.actif,
                   .observations = dto.observations};
}

// Exact inverse of MatiereDtoMapper::toEntity: the six fields survive a round trip unchanged, an
// absent observations included.
MatiereDto MatiereEntityMapper::toDto(const Matiere& matiere) {
    return MatiereDto{.id = matiere.id,
                      .code = matiere.code,
                      .libelle = matiere.libelle,
                      .etablissementId = matiere.etablissementId,
                      .actif = matiere.actif,
                      .observations = matiere.observations};
}

MatieresTableCompanion MatiereEntityMapper::toCompanion(const Matiere& matiere) {
    MatieresTableCompanion c;
    c.id = matiere.id;
    c.code = matiere.code;
    c.libelle = matiere.libelle;
    c.etablissementId = matiere.etablissementId;
    c.actif = matiere.actif;
    c.observations = matiere.observations;
    c.updatedAt = maintenant();
    return c;
}

// ---- periods ----

PeriodeEvaluation PeriodeDtoMapper::toEntity(const PeriodeEvaluationDto& dto) {
    // No order is imposed on the dates: a dateFin earlier than dateDebut passes through as
    // received.
    return PeriodeEvaluation{.id = dto.id,
                             .type = _decoderType(dto.type),
                             .ordre = dto.ordre,
                             .libelle = dto.libelle,
                             .dateDebut = dto.dateDebut,
                             .dateFin = dto.dateFin,
                             .anneeAcademique = dto.anneeAcademique,
                             .etablissementId = dto.etablissementId,
                             .statut = _decoderStatut(dto.statut)};
}

// Writes the enumeration names that the two decoders read back. A recognised type or status
// therefore returns as it came, while an unrecognised one leaves as the fallback's name.
PeriodeEvaluationDto PeriodeEntityMapper::toDto(const PeriodeEvaluation& periode) {
    return PeriodeEvaluationDto{.id = periode.id,
                                .type = periode.type.name(),
                                .ordre = periode.ordre,
                                .libelle = periode.libelle,
                                .dateDebut = periode.dateDebut,
                                .dateFin = periode.dateFin,
                                .anneeAcademique = periode.anneeAcademique,
                                .etablissementId = periode.etablissementId,
                                .statut = periode.statut.name()};
}

PeriodesEvaluationTableCompanion PeriodeEntityMapper::toCompanion(const PeriodeEvaluation& periode) {
    PeriodesEvaluationTableCompanion c;
    c.id = periode.id;
    // Stored as the name, not as a number. Renaming an enumeration value would make existing rows
    // decode to the fallback.
    c.type = periode.type.name();
    c.ordre = periode.ordre;
    c.libelle = periode.libelle;
    c.dateDebut = periode.dateDebut.when;
    c.dateFin = periode.dateFin.when;
    c.anneeAcademique = periode.anneeAcademique;
    c.etablissementId = periode.etablissementId;
    c.statut = periode.statut.name();
    c.updatedAt = maintenant();
    return c;
}

// ---- subject assignments ----

MatiereClasse MatiereClasseDtoMapper::toEntity(const MatiereClasseDto& dto) {
    // Assignments have no toDto: they are listed from the service and stored locally, and the data
    // source offers no call to create or change them.
    return MatiereClasse{.id = dto.id,
                         .matiereId = dto.matiereId,
                         .classeId = dto.classeId,
                         .coefficient = dto.coefficient,
                         .anneeAcademique = dto.anneeAcademique,
                         .enseignantId = dto.enseignantId,
                         .actif = dto.actif};
}

MatieresClassesTableCompanion MatiereClasseEntityMapper::toCompanion(const MatiereClasse& affectation) {
    MatieresClassesTableCompanion c;
    c.id = affectation.id;
    c.matiereId = affectation.matiereId;
    c.classeId = affectation.classeId;
    c.coefficient = affectation.coefficient;
    c.anneeAcademique = affectation.anneeAcademique;
    c.enseignantId = affectation.enseignantId;
    c.actif = affectation.actif;
    c.updatedAt = maintenant();
    return c;
}

// ---- local rows ----

Matiere BulletinsRowMapper::toEntity(const MatiereRow& row) {
    // The overload is picked by the row type. updatedAt is not carried into the entity, so storing
    // the same entity again gives it a fresh stamp.
    return Matiere{.id = row.id(),
                   .code = row.code(),
                   .libelle = row.libelle(),
                   .etablissementId = row.etablissementId(),
                   .actif = row.actif(),
                   .observations = row.observations()};
}

MatiereClasse BulletinsRowMapper::toEntity(const MatiereClasseRow& row) {
    return MatiereClasse{.id = row.id(),
                         .matiereId = row.matiereId(),
                         .classeId = row.classeId(),
                         .coefficient = row.coefficient(),
                         .anneeAcademique = row.anneeAcademique(),
                         .enseignantId = row.enseignantId(),
                         .actif = row.actif()};
}

PeriodeEvaluation BulletinsRowMapper::toEntity(const PeriodeEvaluationRow& row) {
    // Stored text goes through the same decoders as service text, so a period reads alike from
    // either source.
    return PeriodeEvaluation{.id = row.id(),
                             .type = _decoderType(row.type()),
                             .ordre = row.ordre(),
                             .libelle = row.libelle(),
                             .dateDebut = row.dateDebut(),
                             .dateFin = row.dateFin(),
                             .anneeAcademique = row.anneeAcademique(),
                             .etablissementId = row.etablissementId(),
                             .statut = _decoderStatut(row.statut())};
}

Note BulletinsRowMapper::toEntity(const NoteRow& row) {
    // valeur and absent are copied independently. An absent pupil's grade still has a number, for
    // instance 0.0, and absent is what tells it from a real zero.
    return Note{.id = row.id(),
                .eleveId = row.eleveId(),
                .matiereClasseId = row.matiereClasseId(),
                .periodeId = row.periodeId(),
                .valeur = row.valeur(),
                .dateAttribution = row.dateAttribution(),
                .encodeePar = row.encodeePar(),
                .observation = row.observation(),
                .absent = row.absent()};
}

} // namespace korvane
