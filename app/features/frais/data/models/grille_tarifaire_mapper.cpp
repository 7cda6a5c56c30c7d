/*
 * Converts fee schedules between their JSON records, the entities the application works with and
 * their local rows. A schedule holds its lines in the entity and the record, but the local tables
 * keep them apart, so storing one takes a companion for the schedule and one for each line, and
 * reading it back takes the lines converted first. Fee kinds are codes outside the entity and
 * TypeFrais values inside it.
 */
#include "features/frais/data/models/grille_tarifaire_mapper.h"

namespace korvane {

namespace {

// The fallback keeps a line with an unknown kind, and so its amount, in the schedule. The received
// code is not remembered: writing the entity back gives the code of autre.
TypeFrais typeOuAutre(const QString& code) {
    return TypeFrais::fromCode(code).value_or(TypeFrais::autre);
}

} // namespace

LigneTarifaire LigneTarifaireDtoMapper::toEntity(const LigneTarifaireDto& dto) {
    // The values are matched by position, so their order must follow the fields of LigneTarifaire;
    // the row version below relies on the same order.
    return LigneTarifaire{dto.id,           typeOuAutre(dto.type), dto.libelle, dto.montant,
                          dto.dateEcheance, dto.obligatoire,       dto.ordre};
}

LigneTarifaire GrilleLigneRowMapper::toEntity(const GrilleLigneRow& row) {
    return LigneTarifaire{row.id(),           typeOuAutre(row.type()), row.libelle(), row.montant(),
                          row.dateEcheance(), row.obligatoire(),       row.ordre()};
}

GrilleTarifaire GrilleTarifaireDtoMapper::toEntity(const GrilleTarifaireDto& dto) {
    GrilleTarifaire grille;
    grille.id = dto.id;
    grille.classeId = dto.classeId;
    grille.anneeAcademique = dto.anneeAcademique;
    grille.etablissementId = dto.etablissementId;
    grille.lignes.reserve(dto.lignes.size());
    // Lines keep the order of the record; ordre is copied but not used to sort.
    for (const LigneTarifaireDto& ligne : dto.lignes)
        grille.lignes.push_back(LigneTarifaireDtoMapper::toEntity(ligne));
    grille.actif = dto.actif;
    grille.observations = dto.observations;
    return grille;
}

GrilleTarifaireDto GrilleTarifaireEntityMapper::toDto(const GrilleTarifaire& grille) {
    GrilleTarifaireDto dto;
    dto.id = grille.id;
    dto.classeId = grille.classeId;
    dto.anneeAcademique = grille.anneeAcademique;
    dto.etablissementId = grille.etablissementId;
    dto.actif = grille.actif;
    dto.observations = grille.observations;
    dto.lignes.reserve(grille.lignes.size());
    for (const LigneTarifaire& ligne : grille.lignes) {
        // A line entity does not carry its schedule's id, so it is taken from the schedule being
        // written.
        dto.lignes.push_back(LigneTarifaireDto{ligne.id, grille.id, ligne.type.code(), ligne.libelle,
                                               ligne.montant, ligne.dateEcheance, ligne.obligatoire,
                                               ligne.ordre});
    }
    return dto;
}

// The lines are not part of this companion; each needs its own from
// LigneTarifaireEntityMapper::toCompanion.
GrillesTarifairesTableCompanion GrilleTarifaireEntityMapper::toCompanion(const GrilleTarifaire& grille) {
    GrillesTarifairesTableCompanion companion;
    companion.id = grille.id;
    companion.classeId = grille.classeId;
    companion.anneeAcademique = grille.anneeAcademique;
    companion.etablissementId = grille.etablissementId;
    companion.actif = grille.actif;
    companion.observations = grille.observations;
    return companion;
}

// The caller passes the id of the owning schedule, since the line cannot supply it; it becomes the
// link that ties the stored line to its schedule.
GrillesLignesTableCompanion LigneTarifaireEntityMapper::toCompanion(const LigneTarifaire& ligne,
                                                                    const QString& grilleId) {
    GrillesLignesTableCompanion companion;
    companion.id = ligne.id;
    companion.grilleId = grilleId;
    companion.type = ligne.type.code();
    companion.libelle = ligne.libelle;
    companion.montant = ligne.montant;
    companion.dateEcheance = ligne.dateEcheance;
    companion.obligatoire = ligne.obligatoire;
    companion.ordre = ligne.ordre;
    return companion;
}

// The lines are taken as given: they are neither sorted nor matched against the row's id, so the
// caller must pass those of this schedule in the wanted order.
GrilleTarifaire GrilleTarifaireRowMapper::toEntity(const GrilleTarifaireRow& row,
                                                   std::vector<LigneTarifaire> lignes) {
    GrilleTarifaire grille;
    grille.id = row.id();
    grille.classeId = row.classeId();
    grille.anneeAcademique = row.anneeAcademique();
    grille.etablissementId = row.etablissementId();
    grille.lignes = std::move(lignes);
    grille.actif = row.actif();
    grille.observations = row.observations();
    return grille;
}

} // namespace korvane
