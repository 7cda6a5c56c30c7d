/*
 * Carries a class between the service's DTO, the domain entity, the store's row and the companion
 * written to the store. Both ways of reading end in one conversion, which parses the level and the
 * stream; writing from an entity picks the level's form by destination. A level received as
 * "lycee_2nd" is thus stored as "seconde" by the entity's companion and sent again as "lycee_2nd".
 */
#include "features/classes/data/models/classe_mappers.h"

#include "framework/async/clock.h"

namespace korvane {

Classe ClasseDtoMapper::toEntity(const ClasseDto& dto) {
    return Classe{.id = dto.id,
                  .nom = dto.nom,
                  .niveau = NiveauScolaire::fromString(dto.niveau),
                  .filiere = FiliereClasse::fromStringOrNull(dto.filiere),
                  .anneeAcademique = dto.anneeAcademique,
                  .etablissementId = dto.etablissementId,
                  .effectifMax = dto.effectifMax,
                  .effectifActuel = dto.effectifActuel,
                  .actif = dto.actif};
}

// Leaves updatedAt unset, unlike the companion made from an entity, and keeps the level as the
// service spelled it, so code that reads the column must accept a code as well as a name.
ClassesTableCompanion ClasseDtoMapper::toCompanion(const ClasseDto& dto) {
    ClassesTableCompanion c;
    c.id = dto.id;
    c.nom = dto.nom;
    c.niveau = dto.niveau;
    c.filiere = dto.filiere;
    c.anneeAcademique = dto.anneeAcademique;
    c.etablissementId = dto.etablissementId;
    c.effectifMax = dto.effectifMax;
    c.effectifActuel = dto.effectifActuel;
    c.actif = dto.actif;
    return c;
}

ClasseDto ClasseEntityMapper::toDto(const Classe& classe) {
    std::optional<QString> filiere;
    if (classe.filiere)
        filiere = classe.filiere->name();
    return ClasseDto{.id = classe.id,
                     .nom = classe.nom,
                     .niveau = classe.niveau.code(),
                     .filiere = filiere,
                     .anneeAcademique = classe.anneeAcademique,
                     .etablissementId = classe.etablissementId,
                     .effectifMax = classe.effectifMax,
                     .effectifActuel = classe.effectifActuel,
                     .actif = classe.actif};
}

ClassesTableCompanion ClasseEntityMapper::toCompanion(const Classe& classe) {
    ClassesTableCompanion c;
    c.id = classe.id;
    c.nom = classe.nom;
    c.niveau = classe.niveau.name();
    c.filiere = classe.filiere ? std::optional<QString>(classe.filiere->name()) : std::nullopt;
    c.anneeAcademique = classe.anneeAcademique;
    c.etablissementId = classe.etablissementId;
    c.effectifMax = classe.effectifMax;
    c.effectifActuel = classe.effectifActuel;
    c.actif = classe.actif;
    // Stamped at the time of this call, so converting the same unchanged class twice can give two
    // different companions.
    c.updatedAt = async::clock().nowLocal();
    return c;
}

// Goes through a DTO so that a stored class is parsed by the same code as a received one,
// whichever form of the level its row holds.
Classe ClasseRowMapper::toEntity(const ClasseRow& row) {
    return ClasseDtoMapper::toEntity(ClasseDto{.id = row.id(),
                                               .nom = row.nom(),
                                               .niveau = row.niveau(),
                                               .filiere = row.filiere(),
                                               .anneeAcademique = row.anneeAcademique(),
                                               .etablissementId = row.etablissementId(),
                                               .effectifMax = row.effectifMax(),
                                               .effectifActuel = row.effectifActuel(),
                                               .actif = row.actif()});
}

} // namespace korvane
