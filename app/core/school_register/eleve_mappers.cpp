/*
 * Carries students and parents between the web-service records, the domain types and the database
 * rows. Codes and names become typed values on the way to an entity and text again on the way
 * back. A student without a matricule is empty in the record and the entity but has a placeholder
 * in the store, so toCompanion and toEntityWithoutParents must stay a matching pair. Kinship and
 * the main-parent flag belong to the link between parent and student, so the parent's row goes
 * without them.
 */
#include "core/school_register/eleve_mappers.h"

#include "framework/async/clock.h"

namespace korvane {

namespace {

// This value is both the placeholder's leading mark and the offset added to the id's characters.
// Rows already stored depend on it: with another value, estMatriculeProvisoire would no longer
// recognise them.
constexpr char16_t privateUseBase = 0xE000;
constexpr char16_t privateUseLast = 0xF8FF;
constexpr int matriculeMaxLength = 50;

} // namespace

// For the id "e1" the result is U+E000, U+E065, U+E031: the mark, then 0x65 and 0x31 shifted by
// 0xE000. The mark counts towards the 50, so at most 49 characters of the id are used, and ids
// must differ within those to get different placeholders.
QString matriculeProvisoire(const QString& eleveId) {
    QString text(1, QChar(privateUseBase));
    for (const QChar c : eleveId) {
        if (text.size() >= matriculeMaxLength)
            break;
        const char16_t code = c.unicode();
        // Ids are ASCII; anything beyond the private-use range is kept as it is.
        text += code <= privateUseLast - privateUseBase ? QChar(char16_t(privateUseBase + code)) : c;
    }
    return text;
}

// Looks at the first character only, so an empty matricule is not a placeholder, while any text
// starting with U+E000 is.
bool estMatriculeProvisoire(const QString& matricule) {
    return matricule.startsWith(QChar(privateUseBase));
}

// An empty matricule stays empty here; only the stored form gets the placeholder. The designated
// initialisers must follow the order in which Eleve declares its fields.
Eleve EleveDtoMapper::toEntity(const EleveDto& dto) {
    std::vector<ParentEleve> parents;
    parents.reserve(dto.parents.size());
    for (const ParentDto& p : dto.parents)
        parents.push_back(ParentDtoMapper::toEntity(p));
    return Eleve{.id = dto.id,
                 .matricule = dto.matricule,
                 .nom = dto.nom,
                 .prenoms = dto.prenoms,
                 .dateNaissance = dto.dateNaissance,
                 .sexe = Sexe::fromCode(dto.sexe),
                 .lieuNaissance = dto.lieuNaissance,
                 .nationalite = dto.nationalite,
                 .etablissementId = dto.etablissementId,
                 .classeId = dto.classeId,
                 .statut = StatutEleve::fromString(dto.statut),
                 .dateInscription = dto.dateInscription,
                 .parentPrincipalId = dto.parentPrincipalId,
                 .parents = std::move(parents),
                 .photoUrl = dto.photoUrl,
                 .observations = dto.observations};
}

// The companion covers the student's row alone. The parents in `dto` are left out, and
// writeServiceStudent stores them and their links separately.
ElevesTableCompanion EleveDtoMapper::toCompanion(const EleveDto& dto) {
    ElevesTableCompanion c;
    c.id = dto.id;
    c.matricule = dto.matricule.isEmpty() ? matriculeProvisoire(dto.id) : dto.matricule;
    c.nom = dto.nom;
    c.prenoms = dto.prenoms;
    c.dateNaissance = dto.dateNaissance;
    c.sexe = dto.sexe;
    c.lieuNaissance = dto.lieuNaissance;
    c.nationalite = dto.nationalite;
    c.etablissementId = dto.etablissementId;
    c.classeId = dto.classeId;
    c.statut = dto.statut;
    c.dateInscription = dto.dateInscription;
    c.parentPrincipalId = dto.parentPrincipalId;
    c.photoUrl = dto.photoUrl;
    c.observations = dto.observations;
    c.derniereSynchronisation = std::optional<QDateTime>(async::clock().nowLocal());
    return c;
}

ParentEleve ParentDtoMapper::toEntity(const ParentDto& dto) {
    return ParentEleve{.id = dto.id,
                       .nom = dto.nom,
                       .prenoms = dto.prenoms,
                       .lien = LienParente::fromString(dto.lien),
                       .telephone = dto.telephone,
                       .email = dto.email,
                       .profession = dto.profession,
                       .adresse = dto.adresse,
                       .numeroPiece = dto.numeroPiece,
                       .estPrincipal = dto.estPrincipal};
}

ParentsTableCompanion ParentDtoMapper::toCompanion(const ParentDto& dto) {
    ParentsTableCompanion c;
    c.id = dto.id;
    c.nom = dto.nom;
    c.prenoms = dto.prenoms;
    c.telephone = dto.telephone;
    c.email = dto.email;
    c.profession = dto.profession;
    c.adresse = dto.adresse;
    c.numeroPiece = dto.numeroPiece;
    return c;
}

// Reverse of EleveDtoMapper::toEntity: sex goes back to its code and status to its name, the forms
// that fromCode and fromString read.
EleveDto EleveEntityMapper::toDto(const Eleve& eleve) {
    std::vector<ParentDto> parents;
    parents.reserve(eleve.parents.size());
    for (const ParentEleve& p : eleve.parents)
        parents.push_back(ParentEntityMapper::toDto(p));
    return EleveDto{.id = eleve.id,
                    .matricule = eleve.matricule,
                    .nom = eleve.nom,
                    .prenoms = eleve.prenoms,
                    .dateNaissance = eleve.dateNaissance,
                    .sexe = eleve.sexe.code(),
                    .lieuNaissance = eleve.lieuNaissance,
                    .nationalite = eleve.nationalite,
                    .etablissementId = eleve.etablissementId,
                    .classeId = eleve.classeId,
                    .statut = eleve.statut.name(),
                    .dateInscription = eleve.dateInscription,
                    .parentPrincipalId = eleve.parentPrincipalId,
                    .parents = std::move(parents),
                    .photoUrl = eleve.photoUrl,
                    .observations = eleve.observations};
}

ParentDto ParentEntityMapper::toDto(const ParentEleve& parent) {
    return ParentDto{.id = parent.id,
                     .nom = parent.nom,
                     .prenoms = parent.prenoms,
                     .lien = parent.lien.name(),
                     .telephone = parent.telephone,
                     .email = parent.email,
                     .profession = parent.profession,
                     .adresse = parent.adresse,
                     .numeroPiece = parent.numeroPiece,
                     .estPrincipal = parent.estPrincipal};
}

// Turning the placeholder back into "" keeps it out of the interface and out of any record later
// made by toDto. The parents are left empty for the caller to add, for instance with
// Eleve::copyWith.
Eleve EleveRowMapper::toEntityWithoutParents(const EleveRow& row) {
    return Eleve{.id = row.id(),
                 .matricule = estMatriculeProvisoire(row.matricule()) ? QString() : row.matricule(),
                 .nom = row.nom(),
                 .prenoms = row.prenoms(),
                 .dateNaissance = row.dateNaissance(),
                 .sexe = Sexe::fromCode(row.sexe()),
                 .lieuNaissance = row.lieuNaissance(),
                 .nationalite = row.nationalite(),
                 .etablissementId = row.etablissementId(),
                 .classeId = row.classeId(),
                 .statut = StatutEleve::fromString(row.statut()),
                 .dateInscription = row.dateInscription(),
                 .parentPrincipalId = row.parentPrincipalId(),
                 .parents = {},
                 .photoUrl = row.photoUrl(),
                 .observations = row.observations()};
}

// Kinship and the flag come from the caller because they depend on the student: one parent row can
// serve several students with a different link to each.
ParentEleve ParentRowMapper::toEntity(const ParentRow& row, bool estPrincipal, LienParente lien) {
    return ParentEleve{.id = row.id(),
                       .nom = row.nom(),
                       .prenoms = row.prenoms(),
                       .lien = lien,
                       .telephone = row.telephone(),
                       .email = row.email(),
                       .profession = row.profession(),
                       .adresse = row.adresse(),
                       .numeroPiece = row.numeroPiece(),
                       .estPrincipal = estPrincipal};
}

} // namespace korvane
