/*
 * Reads typed values out of JSON objects and writes values back. The keyed readers look their key
 * up through valueOf, which treats a missing key and an explicit null alike: required readers then
 * throw, optional ones return nullopt. A value that is present with the wrong type throws in both
 * cases. Dates are read as text first and parsed afterwards, so they follow the same rules.
 */
#include "features/eleves/data/models/dto_json.h"

#include "core/utils/json_entier.h"

namespace korvane::dto_json {

namespace {

[[noreturn]] void refuse(const char* key, const char* expected) {
    throw json::JsonShapeError(
        QStringLiteral("Clé « %1 » : %2 attendu").arg(QLatin1String(key), QString::fromUtf8(expected)));
}

// The pointer leads into the given object and is valid only while that object lives unchanged. On
// a value that is not an object, find gives end(), so every key reads as absent.
const Json* valueOf(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

QDateTime parseDateTime(const QString& text, const char* key) {
    QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!when.isValid()) {
        // Tried only when the text does not parse as a date-time; startOfDay gives the first local
        // moment of that day.
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (date.isValid())
            when = date.startOfDay();
    }
    if (!when.isValid())
        throw json::JsonShapeError(QStringLiteral("Clé « %1 » : date illisible").arg(QLatin1String(key)));
    return when;
}

} // namespace

const Json& object(const Json& json, const char* what) {
    if (!json.is_object())
        throw json::JsonShapeError(QStringLiteral("%1 : objet JSON attendu").arg(QString::fromUtf8(what)));
    return json;
}

// An empty string passes: only absence, null or another type is refused.
QString requiredText(const Json& object, const char* key) {
    const Json* value = valueOf(object, key);
    if (!value)
        throw json::JsonShapeError(QStringLiteral("Clé « %1 » absente").arg(QLatin1String(key)));
    if (!value->is_string())
        refuse(key, "texte");
    return QString::fromStdString(value->get<std::string>());
}

std::optional<QString> optionalText(const Json& object, const char* key) {
    const Json* value = valueOf(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        refuse(key, "texte");
    return QString::fromStdString(value->get<std::string>());
}

std::optional<bool> optionalBool(const Json& object, const char* key) {
    const Json* value = valueOf(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean())
        refuse(key, "booléen");
    return value->get<bool>();
}

std::optional<qint64> optionalInt64Dropping(const Json& object, const char* key) {
    const Json* value = valueOf(object, key);
    if (!value)
        return std::nullopt;
    // Integers and decimals both pass is_number, so 45.9 goes on to the conversion, while "45" in
    // quotes is refused.
    if (!value->is_number())
        refuse(key, "nombre");
    return entierJson(*value, "classe", key);
}

QDateTime requiredDateTime(const Json& object, const char* key) {
    return parseDateTime(requiredText(object, key), key);
}

// Only absence or null gives nullopt; a text that is present but unreadable, the empty string
// included, throws.
std::optional<QDateTime> optionalDateTime(const Json& object, const char* key) {
    const auto text = optionalText(object, key);
    if (!text)
        return std::nullopt;
    return parseDateTime(*text, key);
}

QString writeDateTime(const QDateTime& when) {
    QString text = when.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    switch (when.timeSpec()) {
    case Qt::UTC:
        return text + QLatin1Char('Z');
    case Qt::OffsetFromUTC: {
        const int offset = when.offsetFromUtc();
        // The sign is taken off before dividing and written apart: -12600 seconds gives 210
        // minutes, then "-03:30".
        const int minutes = std::abs(offset) / 60;
        return text + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
               QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
    }
    // Local time gets no suffix, and parseDateTime reads a text without one as local time again.
    default:
        return text;
    }
}

Json text(const QString& value) {
    return value.toStdString();
}

// No value is written as null, which optionalText reads back as nullopt; an empty string stays "".
Json textOrNull(const std::optional<QString>& value) {
    return value ? Json(value->toStdString()) : Json(nullptr);
}

} // namespace korvane::dto_json
