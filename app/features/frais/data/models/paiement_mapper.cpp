/*
 * Converts payments between their JSON records, the entities the application works with and their
 * local rows. A payment holds its allocations in the entity and the record, but locally they are
 * rows of a separate table: toCompanion and imputationsCompanions together cover what is stored,
 * and reading back converts the allocation rows first, then hands them to
 * PaiementRowMapper::toEntity. Mode and status are codes outside the entity and typed values
 * inside it.
 */
#include "features/frais/data/models/paiement_mapper.h"

namespace korvane {

namespace {

// Used for records and rows alike, so both read an unknown code the same way. The received text is
// not kept: writing the payment back gives the code of especes.
ModePaiement modeOuEspeces(const QString& code) {
    return ModePaiement::fromCode(code).value_or(ModePaiement::especes);
}

// An unknown status falls back the same way, and enregistre is then what toDto and toCompanion
// write.
StatutPaiement statutOuEnregistre(const QString& code) {
    return StatutPaiement::fromCode(code).value_or(StatutPaiement::enregistre);
}

} // namespace

// Apart from mode and status, the values are carried over unchanged. The dates and authors of
// validation and cancellation are not checked against the status.
Paiement PaiementDtoMapper::toEntity(const PaiementDto& dto) {
    Paiement paiement;
    paiement.id = dto.id;
    paiement.numeroRecu = dto.numeroRecu;
    paiement.eleveId = dto.eleveId;
    paiement.anneeAcademique = dto.anneeAcademique;
    paiement.etablissementId = dto.etablissementId;
    paiement.montantTotal = dto.montantTotal;
    paiement.mode = modeOuEspeces(dto.mode);
    paiement.statut = statutOuEnregistre(dto.statut);
    paiement.datePaiement = dto.datePaiement;
    paiement.encaissePar = dto.encaissePar;
    paiement.creePar = dto.creePar;
    paiement.allocations.reserve(dto.allocations.size());
    // Allocations keep the record's order, which matters later because imputationsCompanions
    // builds ids from positions.
    for (const AllocationPaiementDto& allocation : dto.allocations)
        paiement.allocations.push_back(AllocationPaiement{allocation.ligneTarifaireId, allocation.montant});
    paiement.referenceTransaction = dto.referenceTransaction;
    paiement.numeroTelephoneEmetteur = dto.numeroTelephoneEmetteur;
    paiement.observations = dto.observations;
    paiement.dateValidation = dto.dateValidation;
    paiement.validePar = dto.validePar;
    paiement.dateAnnulation = dto.dateAnnulation;
    paiement.motifAnnulation = dto.motifAnnulation;
    return paiement;
}

// The reverse of PaiementDtoMapper::toEntity, field for field; a field added to the payment has to
// be added in both, and in the two row conversions if it is stored.
PaiementDto PaiementEntityMapper::toDto(const Paiement& paiement) {
    PaiementDto dto;
    dto.id = paiement.id;
    dto.numeroRecu = paiement.numeroRecu;
    dto.eleveId = paiement.eleveId;
    dto.anneeAcademique = paiement.anneeAcademique;
    dto.etablissementId = paiement.etablissementId;
    dto.montantTotal = paiement.montantTotal;
    dto.mode = paiement.mode.code();
    dto.statut = paiement.statut.code();
    dto.datePaiement = paiement.datePaiement;
    dto.encaissePar = paiement.encaissePar;
    dto.creePar = paiement.creePar;
    dto.allocations.reserve(paiement.allocations.size());
    for (const AllocationPaiement& allocation : paiement.allocations)
        dto.allocations.push_back(AllocationPaiementDto{allocation.ligneTarifaireId, allocation.montant});
    dto.referenceTransaction = paiement.referenceTransaction;
    dto.numeroTelephoneEmetteur = paiement.numeroTelephoneEmetteur;
    dto.observations = paiement.observations;
    dto.dateValidation = paiement.dateValidation;
    dto.validePar = paiement.validePar;
    dto.dateAnnulation = paiement.dateAnnulation;
    dto.motifAnnulation = paiement.motifAnnulation;
    return dto;
}

// The allocations are left out, so a caller that stores a payment also needs
// imputationsCompanions.
PaiementsTableCompanion PaiementEntityMapper::toCompanion(const Paiement& paiement) {
    PaiementsTableCompanion companion;
    companion.id = paiement.id;
    companion.numeroRecu = paiement.numeroRecu;
    companion.eleveId = paiement.eleveId;
    companion.etablissementId = paiement.etablissementId;
    companion.anneeAcademique = paiement.anneeAcademique;
    companion.montantTotal = paiement.montantTotal;
    companion.mode = paiement.mode.code();
    companion.statut = paiement.statut.code();
    companion.datePaiement = paiement.datePaiement;
    companion.encaissePar = paiement.encaissePar;
    companion.creePar = paiement.creePar;
    companion.referenceTransaction = paiement.referenceTransaction;
    companion.numeroTelephoneEmetteur = paiement.numeroTelephoneEmetteur;
    companion.observations = paiement.observations;
    companion.dateValidation = paiement.dateValidation;
    companion.validePar = paiement.validePar;
    companion.dateAnnulation = paiement.dateAnnulation;
    companion.motifAnnulation = paiement.motifAnnulation;
    return companion;
}

// Gives an empty list for a payment without allocations.
std::vector<ImputationsPaiementsTableCompanion>
PaiementEntityMapper::imputationsCompanions(const Paiement& paiement) {
    std::vector<ImputationsPaiementsTableCompanion> companions;
    companions.reserve(paiement.allocations.size());
    for (std::size_t i = 0; i < paiement.allocations.size(); ++i) {
        const AllocationPaiement& allocation = paiement.allocations[i];
        ImputationsPaiementsTableCompanion companion;
        // The id comes from the payment id and the position, so the same payment gives the same
        // ids each time. For a payment "p7" with two allocations they are "p7_imp_0" and
        // "p7_imp_1". Reordering the allocations moves the ids to other fee lines, and going from
        // three to two simply yields no "_imp_2", without signalling that an earlier one existed.
        companion.id = paiement.id + QStringLiteral("_imp_") + QString::number(i);
        companion.paiementId = paiement.id;
        companion.grilleLigneId = allocation.ligneTarifaireId;
        companion.montantImpute = allocation.montant;
        // The position is stored as well, so that the order of the allocations can be restored
        // from the rows.
        companion.ordre = static_cast<qint64>(i);
        companions.push_back(std::move(companion));
    }
    return companions;
}

// The allocations are moved in as given, with no sorting and no check against the row's id, so the
// caller must pass those of this payment, already in order.
Paiement PaiementRowMapper::toEntity(const PaiementRow& row, std::vector<AllocationPaiement> allocations) {
    Paiement paiement;
    paiement.id = row.id();
    paiement.numeroRecu = row.numeroRecu();
    paiement.eleveId = row.eleveId();
    paiement.anneeAcademique = row.anneeAcademique();
    paiement.etablissementId = row.etablissementId();
    paiement.montantTotal = row.montantTotal();
    paiement.mode = modeOuEspeces(row.mode());
    paiement.statut = statutOuEnregistre(row.statut());
    paiement.datePaiement = row.datePaiement();
    paiement.encaissePar = row.encaissePar();
    paiement.creePar = row.creePar();
    paiement.allocations = std::move(allocations);
    paiement.referenceTransaction = row.referenceTransaction();
    paiement.numeroTelephoneEmetteur = row.numeroTelephoneEmetteur();
    paiement.observations = row.observations();
    paiement.dateValidation = row.dateValidation();
    paiement.validePar = row.validePar();
    paiement.dateAnnulation = row.dateAnnulation();
    paiement.motifAnnulation = row.motifAnnulation();
    return paiement;
}

// The row's ordre and payment id are not carried into the entity, so any sorting or grouping by
// payment has to happen before this conversion.
AllocationPaiement ImputationRowMapper::toEntity(const ImputationPaiementRow& row) {
    return AllocationPaiement{row.grilleLigneId(), row.montantImpute()};
}

} // namespace korvane
