#pragma once

#include "features/etablissements/domain/entities/etablissement.h"

#include <nlohmann/json.hpp>

namespace korvane {

struct EtablissementMapper {
    // Strict types: "id", "nom", "code" and "region" text (absent or null: empty), the fourteen
    // others text or null, "logoUrl" text or null and dropped. Throws json::JsonShapeError.
    static Etablissement fromJson(const nlohmann::ordered_json& json);
};

} // namespace korvane
