/*
 * Reads typed values out of parsed JSON and writes a few back. The strict readers find a key
 * through requiredKey or optionalKey, then give its value to a converter of the unnamed namespace,
 * which throws JsonShapeError with a French message naming the key. For the optional ones a
 * missing key and a null are both absence, but a value of the wrong type still throws. The lenient
 * readers instead give nothing for a value they cannot use.
 */
#include "framework/json/json_reading.h"

#include "framework/text/decimal_text.h"

#include <cmath>
#include <limits>
#include <string>

namespace korvane::json {

namespace {

QString keyName(const char* key) {
    return QStringLiteral("Clé « %1 »").arg(QString::fromUtf8(key));
}

// Names the JSON type that was found, such as "string" or "array", and leaves the value itself out
// of the message.
[[noreturn]] void refuse(const char* key, const char* expected, const Json& found) {
    throw JsonShapeError(
        QStringLiteral("%1 : %2, reçu %3")
            .arg(keyName(key), QString::fromUtf8(expected), QString::fromUtf8(found.type_name())));
}

QString text(const Json& value, const char* key) {
    if (!value.is_string())
        refuse(key, "texte attendu", value);
    return QString::fromStdString(value.get<std::string>());
}

qint64 int64(const Json& value, const char* key, Fraction fraction) {
    // Unsigned comes first because is_number_integer is also true for unsigned values:
    // 9223372036854775808 would go through the signed branch and wrap to a negative number. Here
    // it fails the limit and reaches the last throw.
    if (value.is_number_unsigned()) {
        const auto u = value.get<quint64>();
        if (u <= quint64(std::numeric_limits<qint64>::max()))
            return qint64(u);
    } else if (value.is_number_integer()) {
        return value.get<qint64>();
    } else if (value.is_number_float()) {
        const double d = value.get<double>();
        // Round takes halves away from zero, so 2.5 gives 3 and -2.5 gives -3; truncation gives 2
        // and -2. Under Refuse the truncated value only serves to detect a fraction: 2.0 passes
        // and 2.5 throws, while RefuseAnyReal throws for both. NaN and infinity pass the Refuse
        // test and end as out of range.
        const double whole = fraction == Fraction::Round ? std::round(d) : std::trunc(d);
        if (fraction == Fraction::RefuseAnyReal ||
            (whole != d && std::isfinite(d) && fraction == Fraction::Refuse))
            throw JsonShapeError(QStringLiteral("%1 : entier attendu, reçu %2")
                                     .arg(keyName(key), QString::fromStdString(value.dump())));
        // Beyond the 64-bit range a real has no integer value.
        if (whole >= -9.223372036854775808e18 && whole < 9.223372036854775808e18)
            return qint64(whole);
    } else {
        refuse(key, "entier attendu", value);
    }
    throw JsonShapeError(QStringLiteral("%1 : entier hors limites").arg(keyName(key)));
}

double real(const Json& value, const char* key) {
    if (!value.is_number())
        refuse(key, "nombre attendu", value);
    return value.get<double>();
}

bool boolean(const Json& value, const char* key) {
    if (!value.is_boolean())
        refuse(key, "booléen attendu", value);
    return value.get<bool>();
}

QDateTime dateTime(const Json& value, const char* key) {
    if (!value.is_string())
        refuse(key, "date ISO-8601 attendue", value);
    const QString written = QString::fromStdString(value.get<std::string>());
    QDateTime when;
    // Ten characters are the length of a bare day: "2024-03-05" becomes the first moment of that
    // day in local time, which is later than midnight where a clock change skips it. Any other
    // length must parse as an ISO date and time.
    if (written.size() == 10) {
        const QDate day = QDate::fromString(written, Qt::ISODate);
        if (day.isValid())
            when = day.startOfDay();
    } else {
        when = QDateTime::fromString(written, Qt::ISODateWithMs);
    }
    if (!when.isValid())
        throw JsonShapeError(QStringLiteral("%1 : date illisible").arg(keyName(key)));
    return when;
}

PreciseDateTime preciseDateTime(const Json& value, const char* key) {
    if (!value.is_string())
        refuse(key, "date ISO-8601 attendue", value);
    // The parsing is left to readIsoDateTime; an empty result becomes the same unreadable-date
    // error as in dateTime.
    const auto when = readIsoDateTime(QString::fromStdString(value.get<std::string>()));
    if (!when)
        throw JsonShapeError(QStringLiteral("%1 : date illisible").arg(keyName(key)));
    return *when;
}

} // namespace

// Hands back its own argument, so a caller can check and use it in one expression; the reference
// lives no longer than the document passed in.
const Json& object(const Json& json, const char* what) {
    if (!json.is_object())
        throw JsonShapeError(QStringLiteral("%1 : objet JSON attendu, reçu %2")
                                 .arg(QString::fromUtf8(what), QString::fromUtf8(json.type_name())));
    return json;
}

const Json& array(const Json& json, const char* what) {
    if (!json.is_array())
        throw JsonShapeError(QStringLiteral("%1 : tableau JSON (array) attendu, reçu %2")
                                 .arg(QString::fromUtf8(what), QString::fromUtf8(json.type_name())));
    return json;
}

const Json* optionalKey(const Json& json, const char* key) {
    // On a value that is not an object, find gives end(), so an array or a number reads as lacking
    // the key instead of throwing. The pointer returned leads into the document and must not
    // outlive it.
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return nullptr;
    return &*it;
}

const Json& requiredKey(const Json& json, const char* key) {
    const Json* value = optionalKey(json, key);
    if (!value)
        throw JsonShapeError(QStringLiteral("%1 absente").arg(keyName(key)));
    return *value;
}

QString requiredText(const Json& json, const char* key) {
    return text(requiredKey(json, key), key);
}

std::optional<QString> optionalText(const Json& json, const char* key) {
    if (const Json* value = optionalKey(json, key))
        return text(*value, key);
    return std::nullopt;
}

// The fallback stands in for a missing key or a null only; a number under the key still throws.
QString textOr(const Json& json, const char* key, const QString& fallback) {
    return optionalText(json, key).value_or(fallback);
}

qint64 requiredInt64(const Json& json, const char* key, Fraction fraction) {
    return int64(requiredKey(json, key), key, fraction);
}

std::optional<qint64> optionalInt64(const Json& json, const char* key, Fraction fraction) {
    if (const Json* value = optionalKey(json, key))
        return int64(*value, key, fraction);
    return std::nullopt;
}

double requiredReal(const Json& json, const char* key) {
    return real(requiredKey(json, key), key);
}

std::optional<double> optionalReal(const Json& json, const char* key) {
    if (const Json* value = optionalKey(json, key))
        return real(*value, key);
    return std::nullopt;
}

bool requiredBool(const Json& json, const char* key) {
    return boolean(requiredKey(json, key), key);
}

std::optional<bool> optionalBool(const Json& json, const char* key) {
    if (const Json* value = optionalKey(json, key))
        return boolean(*value, key);
    return std::nullopt;
}

QDateTime requiredDateTime(const Json& json, const char* key) {
    return dateTime(requiredKey(json, key), key);
}

std::optional<QDateTime> optionalDateTime(const Json& json, const char* key) {
    if (const Json* value = optionalKey(json, key))
        return dateTime(*value, key);
    return std::nullopt;
}

// A local time is written without an offset, and dateTime reads such text as local again; a UTC
// time gets a "Z". An invalid date gives an empty text, which dateTime refuses.
QString writeDateTime(const QDateTime& when) {
    return when.toString(Qt::ISODateWithMs);
}

// Absence is written as an explicit null, which optionalDateTime reads back as absence.
Json dateTimeValue(const std::optional<QDateTime>& when) {
    return when ? Json(writeDateTime(*when).toStdString()) : Json(nullptr);
}

PreciseDateTime requiredPreciseDateTime(const Json& json, const char* key) {
    return preciseDateTime(requiredKey(json, key), key);
}

std::optional<PreciseDateTime> optionalPreciseDateTime(const Json& json, const char* key) {
    if (const Json* value = optionalKey(json, key))
        return preciseDateTime(*value, key);
    return std::nullopt;
}

Json preciseDateTimeValue(const PreciseDateTime& when) {
    return writeIsoDateTime(when).toStdString();
}

Json textValue(const std::optional<QString>& text) {
    return text ? Json(text->toStdString()) : Json(nullptr);
}

// A missing key or a null gives an empty list, but anything else that is not an array throws, and
// one element that is not text fails the whole list.
std::vector<QString> textList(const Json& json, const char* key) {
    std::vector<QString> texts;
    const Json* list = optionalKey(json, key);
    if (!list)
        return texts;
    const QByteArray what = QByteArray("Clé « ") + key + " »";
    for (const Json& element : array(*list, what.constData())) {
        if (!element.is_string())
            throw JsonShapeError(
                QStringLiteral("%1 : liste de textes attendue").arg(QString::fromUtf8(what)));
        texts.push_back(QString::fromStdString(element.get<std::string>()));
    }
    return texts;
}

// Absence and a wrong type look the same to the caller: both give nothing, as does a document that
// is not an object.
std::optional<QString> lenientText(const Json& json, const char* key) {
    if (!json.is_object())
        return std::nullopt;
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// Accepts a bare array or one wrapped under "items": [1,2] and {"items":[1,2]} give the same
// elements, and {"items":null} gives none. The result refers into the argument, which must outlive
// it, except for the shared empty array, static so that its reference stays valid.
const Json& arrayOrItems(const Json& value) {
    static const Json empty = Json::array();
    if (value.is_array())
        return value;
    if (value.is_object()) {
        const auto items = value.find("items");
        if (items != value.end() && items->is_array())
            return *items;
    }
    return empty;
}

// Unlike int64, it drops a fraction without complaint, 2.9 giving 2 and -2.9 giving -2, and also
// takes numbers written as text. A value outside the signed 64-bit range gives nothing.
std::optional<qint64> lenientInt64(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto u = value.get<quint64>();
        if (u <= quint64(std::numeric_limits<qint64>::max()))
            return qint64(u);
        return std::nullopt;
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float()) {
        // NaN fails both comparisons.
        const double whole = std::trunc(value.get<double>());
        // The upper bound is strict because the largest qint64, 2^63 - 1, has no exact double: the
        // nearest is 2^63, which would overflow the cast. -2^63 is exact and fits.
        if (whole >= -9.223372036854775808e18 && whole < 9.223372036854775808e18)
            return qint64(whole);
        return std::nullopt;
    }
    if (value.is_string())
        return text::readWholeNumber(QString::fromStdString(value.get_ref<const std::string&>()));
    return std::nullopt;
}

std::optional<double> lenientReal(const Json& value) {
    if (value.is_number()) {
        // A real can hold infinity or NaN, which are turned away here so that a number read this
        // way is finite.
        const double number = value.get<double>();
        if (!std::isfinite(number))
            return std::nullopt;
        return number;
    }
    if (value.is_string())
        return text::readDecimal(QString::fromStdString(value.get_ref<const std::string&>()),
                                 text::DecimalSeparator::PointOnly);
    return std::nullopt;
}

// A string comes out bare, without quotes or escapes; anything else comes out as compact JSON, so
// null gives the text "null" and an array keeps its brackets.
QString textForm(const Json& value) {
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string&>());
    // Text that is not UTF-8 inside an array or object is written with U+FFFD rather than thrown on.
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

} // namespace korvane::json
