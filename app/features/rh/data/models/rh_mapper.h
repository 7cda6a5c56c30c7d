#pragma once

#include "features/rh/domain/entities/rh_entities.h"

#include <nlohmann/json.hpp>

namespace korvane {

// Builds the payroll records from the web service's answers. Text keys must hold text (a
// json::JsonShapeError otherwise); numbers are read leniently, a value that cannot be read
// giving the key's default, so one odd figure never loses the rest of the answer.
class RhMapper {
public:
    using Json = nlohmann::ordered_json;

    static Employe employe(const Json& json);
    static ContratEmploi contrat(const Json& json);
    static FichePaie fiche(const Json& json);
    static LignePaie lignePaie(const Json& json);
    static EtablissementPaie etablissement(const Json& json);
    static LivrePaie livre(const Json& json);
    static LigneLivre ligneLivre(const Json& json);
    // "id" (empty when absent) and "nom", else the id.
    static EtablissementLeger etablissementLeger(const Json& json);
    // The batch answer; no body gives zeros and nobody.
    static PayslipBatch lot(const Json& json);

    // A whole number under `key`: absent or null 0; a number rounded half away from zero, 0
    // beyond 64 bits; a text parsed as a whole number, else 0; anything else 0.
    static qint64 _toInt(const Json& object, const char* key);
    // A real under `key`: a number as itself; a text with a full stop alone; else `defaut`.
    static double _toDouble(const Json& object, const char* key, double defaut = 0);
    // The array itself, or the "items" array of an object; anything else is empty.
    static const Json& _asList(const Json& json);
    // Each numeric entry of an object, rounded; other entries are skipped.
    static MontantsParCle _entiers(const Json& json);
};

} // namespace korvane
