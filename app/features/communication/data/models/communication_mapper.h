#pragma once

#include "features/communication/domain/entities/communication_entities.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace korvane {

// Strict readers: a value of the wrong type fails the whole answer (json::JsonShapeError), and
// integers beyond 64 bits fail rather than wrap.
class CommunicationMapper {
public:
    using Json = nlohmann::ordered_json;

    static Annonce annonceFromJson(const Json& json);
    static TemplateSms templateFromJson(const Json& json);
    static communication::EtablissementLeger etabFromJson(const Json& json);
    static MessageSmsLigne messageFromJson(const Json& json);

    // A bare array; an empty body is an empty list; anything else fails.
    static const Json& liste(const Json& reponse, const char* quoi);
    static PublicationAnnonce publicationFromJson(const Json& reponse);
    static RelanceRetards relanceFromJson(const Json& reponse);
    static QStringList creesFromJson(const Json& reponse);
    static QString templateIdFromJson(const Json& reponse);
    static HistoriqueSms historiqueFromJson(const Json& reponse);

    // An ISO-8601 text; one with a zone designator is held in UTC, one without stays local.
    // Anything else, an empty or unreadable text included, is absent.
    static std::optional<QDateTime> _parseDate(const Json* value);
    // Each element's text form (a number its decimal text, null "null"); not an array: empty.
    static QStringList _toStringList(const Json* value);
};

} // namespace korvane
