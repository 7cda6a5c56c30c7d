#pragma once

// Typed reads of JSON objects. Every mismatch throws json::JsonShapeError with a French message
// that names the key: "Clé « nom » : texte attendu, reçu number".
//
// Required readers refuse an absent key and a JSON null ("Clé « nom » absente"); optional readers
// give nothing for both. A value of another JSON type is refused by both.

#include "framework/json/json_error.h"
#include "framework/json/precise_date_time.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <type_traits>
#include <vector>

namespace korvane::json {

using Json = nlohmann::ordered_json;

// What an integer reader does with a JSON real. Refuse and Drop read a real without a fractional
// part (3.0) as the integer; RefuseAnyReal is for keys the wire types as integers, where 5.0 is a
// writer's mistake.
enum class Fraction {
    Refuse,        // a fractional part (2.5) is a JsonShapeError
    Drop,          // a fractional part is cut toward zero
    RefuseAnyReal, // every real is a JsonShapeError, 3.0 included
    Round,         // rounded to the nearest integer, halves away from zero (2.5 → 3, -2.5 → -3)
};

// `json` itself when it is an object; otherwise "<what> : objet JSON attendu, reçu <type>".
const Json& object(const Json& json, const char* what);
// `json` itself when it is an array; otherwise "<what> : tableau JSON (array) attendu, reçu <type>".
const Json& array(const Json& json, const char* what);

// The value under `key`, neither absent nor null.
const Json& requiredKey(const Json& object, const char* key);
// The value under `key`, or nullptr when it is absent or null.
const Json* optionalKey(const Json& object, const char* key);

QString requiredText(const Json& object, const char* key);
std::optional<QString> optionalText(const Json& object, const char* key);
// The text under `key`, or `fallback` when it is absent or null.
QString textOr(const Json& object, const char* key, const QString& fallback = {});

// A 64-bit integer; a number beyond that range is refused ("hors limites").
qint64 requiredInt64(const Json& object, const char* key, Fraction fraction = Fraction::Refuse);
std::optional<qint64> optionalInt64(const Json& object, const char* key,
                                    Fraction fraction = Fraction::Refuse);

double requiredReal(const Json& object, const char* key);
std::optional<double> optionalReal(const Json& object, const char* key);

bool requiredBool(const Json& object, const char* key);
std::optional<bool> optionalBool(const Json& object, const char* key);

// ISO-8601 text: "2025-09-01T08:30:00.250Z", with or without the milliseconds; a zone designator
// ("Z", "+01:00") is kept, without one the time is local; a date alone is midnight local time.
// Text that is no such date is refused ("date illisible").
QDateTime requiredDateTime(const Json& object, const char* key);
std::optional<QDateTime> optionalDateTime(const Json& object, const char* key);
// The text the readers accept back: milliseconds always, "Z" for UTC, the offset for a fixed
// offset, nothing for local time.
QString writeDateTime(const QDateTime& when);
// The same as a JSON value; nothing gives null.
Json dateTimeValue(const std::optional<QDateTime>& when);

// The same readings to the microsecond (readIsoDateTime): a time with an offset is held in UTC
// and written back with "Z" (writeIsoDateTime).
PreciseDateTime requiredPreciseDateTime(const Json& object, const char* key);
std::optional<PreciseDateTime> optionalPreciseDateTime(const Json& object, const char* key);
Json preciseDateTimeValue(const PreciseDateTime& when);

// A text as a JSON value; nothing gives null.
Json textValue(const std::optional<QString>& text);

// The texts under `key`, an array whose every element is a text ("Clé « x » : liste de textes
// attendue"); absent or null is an empty list.
std::vector<QString> textList(const Json& json, const char* key);

// The text under `key`, or nothing for anything else: not an object, absent, null, another type.
// For bodies read only in passing (error answers, token answers), where a stray type counts as absent.
std::optional<QString> lenientText(const Json& json, const char* key);

// Lenient readings of a value in hand (present or not), for answers read by the rule "a number
// truncated toward zero, a text parsed, anything else the default". None of them throws, and no
// value reaches an out-of-range conversion; callers apply their own default to nothing.
//
// An integer number within 64 bits is itself; a real is cut toward zero when that lies in
// [-2^63, 2^63) (NaN, ±1e300 and 2^63 give nothing); a text is read by text::readWholeNumber;
// anything else, an unsigned number above 2^63-1 included, gives nothing.
std::optional<qint64> lenientInt64(const Json& value);
// A number as itself (a NaN or ∞ built in code gives nothing); a text by text::readDecimal with a
// full stop alone ("22,5" gives nothing); anything else nothing.
std::optional<double> lenientReal(const Json& value);
// A text as itself, anything else in its compact JSON writing: 12 "12", 12.5 "12.5", true "true".
QString textForm(const Json& value);
// A list answer given bare or under "items": the array itself, the "items" array of an object, else
// an empty array (never throws).
const Json& arrayOrItems(const Json& value);

// Each element of `array` (which must be one, see array()) mapped by `read`; every element must be
// an object ("<what>[i] : objet JSON attendu").
template <typename Read> auto mapObjects(const Json& list, const char* what, Read&& read) {
    using T = std::decay_t<std::invoke_result_t<Read&, const Json&>>;
    std::vector<T> values;
    values.reserve(array(list, what).size());
    int index = 0;
    for (const Json& element : list) {
        const QByteArray name = QByteArray(what) + '[' + QByteArray::number(index++) + ']';
        values.push_back(read(object(element, name.constData())));
    }
    return values;
}

// The list of objects under `key`, each mapped by `read`; absent or null is an empty list.
template <typename Read> auto objectList(const Json& json, const char* key, Read&& read) {
    using T = std::decay_t<std::invoke_result_t<Read&, const Json&>>;
    const Json* list = optionalKey(json, key);
    if (!list)
        return std::vector<T>();
    const QByteArray what = QByteArray("Clé « ") + key + " »";
    return mapObjects(*list, what.constData(), std::forward<Read>(read));
}

} // namespace korvane::json
