/*
 * Turns scholarship and discount records, whether received from the web service or read from the
 * local table, into the amount, percentage and fee-kind limits of an aid, and turns received
 * records into table rows. Fee kinds arrive as a list of codes in a record and as one JSON text in
 * a row; both paths end in typesConnus, so they treat unknown codes alike.
 */
#include "features/frais/data/models/bourse_remise_mapper.h"

#include <nlohmann/json.hpp>

namespace korvane {

namespace {

std::vector<TypeFrais> typesConnus(const std::vector<QString>& codes) {
    std::vector<TypeFrais> types;
    for (const QString& code : codes) {
        // Known kinds keep the order of their codes, duplicates included.
        if (const auto type = TypeFrais::fromCode(code))
            types.push_back(*type);
    }
    return types;
}

} // namespace

std::vector<TypeFrais> decodeTypesFrais(const std::optional<QString>& texte) {
    if (!texte || texte->trimmed().isEmpty())
        return {};
    // With exceptions off, a failed parse gives a discarded value, which is not an array, so the
    // next test catches it too.
    const auto json =
        nlohmann::ordered_json::parse(texte->toStdString(), nullptr, /*allow_exceptions=*/false);
    if (!json.is_array())
        return {};
    std::vector<QString> codes;
    for (const auto& element : json) {
        // One element that is not a text empties the whole result, whereas an unknown code loses
        // just its own entry.
        if (!element.is_string())
            return {};
        codes.push_back(QString::fromStdString(element.get<std::string>()));
    }
    return typesConnus(codes);
}

BourseElement BourseRemiseDtoMapper::toBourseEntity(const BourseRemiseDto& dto) {
    return BourseElement{dto.montant, dto.pourcentage, typesConnus(dto.limitesAuxTypes)};
}

RemiseElement BourseRemiseDtoMapper::toRemiseEntity(const BourseRemiseDto& dto) {
    return RemiseElement{dto.montant, dto.pourcentage, typesConnus(dto.limitesAuxTypes)};
}

BoursesRemisesTableCompanion BourseRemiseDtoMapper::toCompanion(const BourseRemiseDto& dto) {
    BoursesRemisesTableCompanion companion;
    companion.id = dto.id;
    companion.categorie = dto.categorie;
    companion.type = dto.type;
    companion.eleveId = dto.eleveId;
    companion.etablissementId = dto.etablissementId;
    companion.anneeAcademique = dto.anneeAcademique;
    companion.libelle = dto.libelle;
    companion.montant = dto.montant;
    companion.pourcentage = dto.pourcentage;
    std::optional<QString> limites;
    // The codes are stored as received, unknown ones included, and filtered when the row is read.
    // An empty list leaves the column null rather than "[]".
    if (!dto.limitesAuxTypes.empty()) {
        nlohmann::ordered_json codes = nlohmann::ordered_json::array();
        for (const QString& code : dto.limitesAuxTypes)
            codes.push_back(code.toStdString());
        limites = QString::fromStdString(codes.dump());
    }
    companion.limitesAuxTypes = limites;
    companion.organismeFinanceur = dto.organismeFinanceur;
    companion.observations = dto.observations;
    companion.actif = dto.actif;
    return companion;
}

BourseElement BourseRemiseRowMapper::toBourseEntity(const BourseRemiseRow& row) {
    return BourseElement{row.montant(), row.pourcentage(), decodeTypesFrais(row.limitesAuxTypes())};
}

RemiseElement BourseRemiseRowMapper::toRemiseEntity(const BourseRemiseRow& row) {
    return RemiseElement{row.montant(), row.pourcentage(), decodeTypesFrais(row.limitesAuxTypes())};
}

} // namespace korvane
