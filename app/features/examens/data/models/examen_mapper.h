#pragma once

#include "features/examens/domain/entities/examen_entities.h"

#include <nlohmann/json.hpp>

namespace korvane {

// Builds the exam records from the web service's answers, strictly: a value of the wrong type
// throws json::JsonShapeError, so a malformed answer fails as a whole.
class ExamenMapper {
public:
    using Json = nlohmann::ordered_json;

    static Examen fromJson(const Json& json);
    static Surveillance surveillanceFromJson(const Json& json);
    static ConvocationExamen convocationFromJson(const Json& json);
    static examens::EtablissementLeger etabFromJson(const Json& json);
    static examens::ClasseLegere classeFromJson(const Json& json);
    static examens::MatiereLegere matiereFromJson(const Json& json);
    static examens::PeriodeLegere periodeFromJson(const Json& json);
    static examens::SalleLegere salleFromJson(const Json& json);
    // No body gives zeros; a missing total is the count generated.
    static ConvocationRun convocationRunFromJson(const Json& json);

    // The text form of each element of an array (numbers in decimal); anything else is empty.
    static QStringList _stringList(const Json* value);
    // Absent stays absent; a number as itself; a text read with a full stop alone, anything
    // else unreadable throws.
    static std::optional<double> _toDouble(const Json& object, const char* key);
    // The array itself, or the "items" array of an object; anything else is empty.
    static const Json& _asList(const Json& json);
};

} // namespace korvane
