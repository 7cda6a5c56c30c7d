/*
 * Reads typed values out of a JSON object by key, and writes optional dates and texts back as
 * JSON. The keyed readers look the value up through find or require, then check its JSON type;
 * null counts as absent. The optional readers forgive an absent value but still throw on one of
 * the wrong type, so bad data is not mistaken for missing data. No state is kept between calls.
 */
#include "features/frais/data/models/frais_json.h"

#include <cmath>
#include <limits>

namespace korvane::frais_json {

namespace {

// Being noreturn lets callers use it as the last statement of a branch without returning a value
// after it.
[[noreturn]] void shapeError(const char* key, const char* expected) {
    throw json::JsonShapeError(
        QStringLiteral("Clé « %1 » : %2").arg(QString::fromUtf8(key), QString::fromUtf8(expected)));
}

// The value under `key`, or nullptr when it is absent or null.
const Json* find(const Json& object, const char* key) {
    // On a value that is not an object, this lookup gives end(), so the key reads as absent;
    // object is the check that reports the wrong shape itself.
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

const Json& require(const Json& object, const char* key) {
    const Json* value = find(object, key);
    if (!value)
        shapeError(key, "valeur absente");
    return *value;
}

QString text(const Json& value, const char* key) {
    if (!value.is_string())
        shapeError(key, "texte attendu");
    return QString::fromStdString(value.get_ref<const std::string&>());
}

qint64 int64(const Json& value, const char* key) {
    // An unsigned number also answers true to is_number_integer, so this test must come first: in
    // the other order, a value above the qint64 maximum would be converted without the range
    // check.
    if (value.is_number_unsigned()) {
        const auto u = value.get<quint64>();
        if (u <= quint64(std::numeric_limits<qint64>::max()))
            return qint64(u);
    } else if (value.is_number_integer()) {
        return value.get<qint64>();
    } else if (value.is_number_float()) {
        // Truncation goes toward zero: 12.9 gives 12 and -12.9 gives -12.
        const double d = std::trunc(value.get<double>());
        // The upper bound is strict because 2^63 is exact as a double but one more than qint64 can
        // hold, while -2^63 fits. NaN fails both comparisons and ends in the error below.
        if (d >= -9.223372036854775808e18 && d < 9.223372036854775808e18)
            return qint64(d);
    } else {
        shapeError(key, "nombre attendu");
    }
    // Reached by numbers of a valid type whose value does not fit in qint64.
    shapeError(key, "nombre hors limites");
}

QDateTime dateTime(const Json& value, const char* key) {
    const QDateTime when = QDateTime::fromString(text(value, key), Qt::ISODateWithMs);
    if (!when.isValid())
        shapeError(key, "date illisible");
    return when;
}

} // namespace

const Json& object(const Json& json, const char* what) {
    // The argument itself is returned, not a copy, so the reference lives no longer than the value
    // passed in.
    if (!json.is_object())
        throw json::JsonShapeError(QStringLiteral("%1 : objet JSON attendu").arg(QString::fromUtf8(what)));
    return json;
}

QString requiredText(const Json& object, const char* key) {
    return text(require(object, key), key);
}

std::optional<QString> optionalText(const Json& object, const char* key) {
    const Json* value = find(object, key);
    return value ? std::optional(text(*value, key)) : std::nullopt;
}

qint64 requiredInt64(const Json& object, const char* key) {
    return int64(require(object, key), key);
}

std::optional<qint64> optionalInt64(const Json& object, const char* key) {
    const Json* value = find(object, key);
    return value ? std::optional(int64(*value, key)) : std::nullopt;
}

std::optional<double> optionalReal(const Json& object, const char* key) {
    const Json* value = find(object, key);
    if (!value)
        return std::nullopt;
    // Integers are accepted as well: 50 reads as 50.0.
    if (!value->is_number())
        shapeError(key, "nombre attendu");
    return value->get<double>();
}

std::optional<bool> optionalBool(const Json& object, const char* key) {
    const Json* value = find(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean())
        shapeError(key, "booléen attendu");
    return value->get<bool>();
}

QDateTime requiredDateTime(const Json& object, const char* key) {
    return dateTime(require(object, key), key);
}

std::optional<QDateTime> optionalDateTime(const Json& object, const char* key) {
    const Json* value = find(object, key);
    return value ? std::optional(dateTime(*value, key)) : std::nullopt;
}

std::vector<Json> objectList(const Json& object, const char* key) {
    const Json* value = find(object, key);
    if (!value)
        return {};
    if (!value->is_array())
        shapeError(key, "liste attendue");
    std::vector<Json> items;
    items.reserve(value->size());
    for (const Json& item : *value) {
        if (!item.is_object())
            shapeError(key, "liste d'objets attendue");
        // Elements are copied, so the list stays valid after the source JSON is gone.
        items.push_back(item);
    }
    return items;
}

std::vector<QString> textList(const Json& object, const char* key) {
    const Json* value = find(object, key);
    if (!value)
        return {};
    if (!value->is_array())
        shapeError(key, "liste attendue");
    std::vector<QString> items;
    items.reserve(value->size());
    for (const Json& item : *value) {
        if (!item.is_string())
            shapeError(key, "liste de textes attendue");
        items.push_back(QString::fromStdString(item.get_ref<const std::string&>()));
    }
    return items;
}

Json writeDateTime(const std::optional<QDateTime>& when) {
    // An empty value is written as an explicit null, which find reads back as absent.
    return when ? Json(when->toString(Qt::ISODateWithMs).toStdString()) : Json(nullptr);
}

Json writeText(const std::optional<QString>& value) {
    return value ? Json(value->toStdString()) : Json(nullptr);
}

} // namespace korvane::frais_json
