#pragma once

#include "features/vacataires/domain/entities/quittance_vacation.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace korvane::vacataires {

// Builds the adjunct-teacher records from the web service's answers. A text key holding another
// kind of value, an "etablissement" that is not an object and a list element that is not an
// object raise json::JsonShapeError; a number that cannot be read gives its key's default.
class VacataireMapper {
public:
    using Json = nlohmann::ordered_json;

    static ContratVacation contratFromJson(const Json& json);
    static SeanceVacation seanceFromJson(const Json& json);
    static EnseignantLeger enseignantFromJson(const Json& json);
    static EtablissementLeger etabFromJson(const Json& json);
    static PaiementVacation paiementFromJson(const Json& json);
    static EtatVacation etatFromJson(const Json& json);
    static QuittanceVacation quittanceFromJson(const Json& json);

    // The array itself, or the "items" array of an object; anything else is empty.
    static const Json& liste(const Json& json);
    // Absent or null 0; a number cut toward zero (0 beyond 64 bits); else its text parsed, 0 when
    // that fails.
    static qint64 entier(const Json& object, const char* key);
    // Absent or null 0; a number as itself; else its text with a full stop alone, 0 when it fails.
    static double reel(const Json& object, const char* key);
};

} // namespace korvane::vacataires
