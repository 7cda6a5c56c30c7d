/*
 * Converts payments and their allocations between JSON and plain records. PaiementDto delegates
 * each allocation to AllocationPaiementDto in both directions, and the same key names serve for
 * reading and writing, so a renamed key has to change in both methods. Mode and status stay as
 * code texts here; paiement_mapper gives them a meaning.
 */
#include "features/frais/data/models/paiement_dto.h"

#include "framework/json/json_reading.h"

namespace korvane {

using namespace json;

AllocationPaiementDto AllocationPaiementDto::fromJson(const Json& json) {
    // The shape check comes before the keys are read, and its label names the kind of record
    // concerned.
    object(json, "allocation");
    return AllocationPaiementDto{requiredText(json, "ligneTarifaireId"),
                                 requiredInt64(json, "montant", Fraction::Drop)};
}

Json AllocationPaiementDto::toJson() const {
    // Both inner lists are pairs that start with a text, so this becomes a JSON object and not an
    // array of arrays.
    return Json{{"ligneTarifaireId", ligneTarifaireId.toStdString()}, {"montant", montant.francs()}};
}

PaiementDto PaiementDto::fromJson(const Json& json) {
    object(json, "paiement");
    PaiementDto dto;
    dto.id = requiredText(json, "id");
    dto.numeroRecu = requiredText(json, "numeroRecu");
    dto.eleveId = requiredText(json, "eleveId");
    dto.anneeAcademique = requiredText(json, "anneeAcademique");
    dto.etablissementId = requiredText(json, "etablissementId");
    // The total is read as sent and is not compared with the sum of the allocations.
    dto.montantTotal = requiredInt64(json, "montantTotal", Fraction::Drop);
    // An unknown mode or status code is kept as it is, so toJson writes back the same text.
    dto.mode = requiredText(json, "mode");
    dto.statut = requiredText(json, "statut");
    // The payment date is required, while the validation and cancellation dates below may be
    // missing, since a payment need not have reached either step.
    dto.datePaiement = requiredDateTime(json, "datePaiement");
    dto.encaissePar = requiredText(json, "encaissePar");
    dto.creePar = optionalText(json, "creePar");
    dto.allocations = objectList(json, "allocations", AllocationPaiementDto::fromJson);
    dto.referenceTransaction = optionalText(json, "referenceTransaction");
    dto.numeroTelephoneEmetteur = optionalText(json, "numeroTelephoneEmetteur");
    dto.observations = optionalText(json, "observations");
    dto.dateValidation = optionalDateTime(json, "dateValidation");
    dto.validePar = optionalText(json, "validePar");
    dto.dateAnnulation = optionalDateTime(json, "dateAnnulation");
    dto.motifAnnulation = optionalText(json, "motifAnnulation");
    return dto;
}

Json PaiementDto::toJson() const {
    // An explicit array, so that a payment without allocations writes [] and not null.
    Json allocationsJson = Json::array();
    for (const AllocationPaiementDto& allocation : allocations)
        allocationsJson.push_back(allocation.toJson());
    // The order of the entries is the order of the keys in the output. datePaiement is wrapped in
    // an optional just to go through the same date writer as the two optional dates.
    return Json{
        {"id", id.toStdString()},
        {"numeroRecu", numeroRecu.toStdString()},
        {"eleveId", eleveId.toStdString()},
        {"anneeAcademique", anneeAcademique.toStdString()},
        {"etablissementId", etablissementId.toStdString()},
        {"montantTotal", montantTotal.francs()},
        {"mode", mode.toStdString()},
        {"statut", statut.toStdString()},
        {"datePaiement", dateTimeValue(std::optional(datePaiement))},
        {"encaissePar", encaissePar.toStdString()},
        {"creePar", textValue(creePar)},
        {"allocations", std::move(allocationsJson)},
        {"referenceTransaction", textValue(referenceTransaction)},
        {"numeroTelephoneEmetteur", textValue(numeroTelephoneEmetteur)},
        {"observations", textValue(observations)},
        {"dateValidation", dateTimeValue(dateValidation)},
        {"validePar", textValue(validePar)},
        {"dateAnnulation", dateTimeValue(dateAnnulation)},
        {"motifAnnulation", textValue(motifAnnulation)},
    };
}

} // namespace korvane
