/*
 * Checks the JSON readers by turning each result into text, so that values, missing values and
 * error messages can sit in one table column. A case's value is stored under "k" in a fresh
 * object, a reader takes it out, show() writes it, and outcome() turns a shape error into "!" plus
 * its message. Scalars and dates go through these tables; objects, lists and lenient text use
 * local lambdas that build on outcome() or compare values directly. The expected messages are
 * matched in full, so a change of wording in a reader breaks these tests.
 */
#include "framework/json/json_reading.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace korvane;
using json::Json;

namespace {

// What a reader gave: its value as text, "-" for nothing, or "!" and the error's message.
using Reader = std::function<QString(const Json&)>;

// Only JsonShapeError becomes text. Another exception type leaves this function and fails the
// test, so a reader cannot pass by throwing the wrong kind of error.
QString outcome(const Reader& read, const Json& object) {
    try {
        return read(object);
    } catch (const json::JsonShapeError& e) {
        return QStringLiteral("!") + QString::fromUtf8(e.what());
    }
}

template <typename T> QString show(const std::optional<T>& value);
// The quotes keep empty text, shown as «», apart from a missing value, shown as "-".
QString show(const QString& v) {
    return QStringLiteral("«%1»").arg(v);
}
QString show(qint64 v) {
    return QString::number(v);
}
// Seventeen significant digits tell any two different doubles apart, which is why 0.853 appears as
// 0.85299999999999998 in the table.
QString show(double v) {
    return QString::number(v, 'g', 17);
}
QString show(bool v) {
    return v ? QStringLiteral("true") : QStringLiteral("false");
}
QString show(const QDateTime& v) {
    return json::writeDateTime(v);
}
// Must be defined after the plain overloads. For qint64, double and bool there is no
// argument-dependent lookup, so show(*value) sees just the overloads declared above this point.
template <typename T> QString show(const std::optional<T>& value) {
    return value ? show(*value) : QStringLiteral("-");
}

// The return type of f picks the show() overload at compile time. The key is kept as a bare
// pointer, so it has to outlive the reader; the callers pass literals.
template <typename F> Reader reader(F f, const char* key) {
    return [f, key](const Json& o) { return show(f(o, key)); };
}

struct Case {
    const char* name;
    Reader read;
    Json value; // under "k"; discarded: "k" absent
    const char* expected;
};

void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        Json object = Json::object();
        // A discarded value leaves the key out, while a null is stored under it. That lets the
        // tables test "absent" and "null" as two separate inputs.
        if (!c.value.is_discarded())
            object["k"] = c.value;
        EXPECT_EQ(outcome(c.read, object), QString::fromUtf8(c.expected)) << c.name;
    }
}

const Json absent = Json(Json::value_t::discarded);

} // namespace

TEST(JsonReading, TextIntegerRealAndBoolReaders) {
    const auto reqText = reader(json::requiredText, "k");
    const auto optText = reader(json::optionalText, "k");
    // Wrapped in a lambda because a default argument is lost when a function is passed as a
    // pointer, and this call relies on the default for the fraction mode.
    const auto reqInt = reader([](const Json& o, const char* k) { return json::requiredInt64(o, k); }, "k");
    const auto optInt = reader([](const Json& o, const char* k) { return json::optionalInt64(o, k); }, "k");
    // Drop cuts toward zero: 3.7 gives 3 and -3.7 gives -3, where rounding down would give -4.
    const auto dropInt = reader(
        [](const Json& o, const char* k) { return json::optionalInt64(o, k, json::Fraction::Drop); }, "k");
    // Round takes halves away from zero, so 2.5 gives 3 and -2.5 gives -3. The range check must
    // work on the real before it is converted: -2^63 fits, 2^63 does not, and the largest double
    // below 2^63 is 2^63 - 1024, or 9223372036854774784.
    const auto roundInt = reader(
        [](const Json& o, const char* k) { return json::optionalInt64(o, k, json::Fraction::Round); }, "k");
    // This mode goes by how the number is held and not by its value: 5 passes, 5.0 is refused.
    const auto strictInt = reader(
        [](const Json& o, const char* k) { return json::requiredInt64(o, k, json::Fraction::RefuseAnyReal); },
        "k");
    const auto reqReal = reader(json::requiredReal, "k");
    const auto optReal = reader(json::optionalReal, "k");
    const auto reqBool = reader(json::requiredBool, "k");
    const auto optBool = reader(json::optionalBool, "k");
    // Required and optional readers part ways just on absent and null: the first raise "absente",
    // the second give nothing. A value of the wrong type is an error for both, so an optional
    // field does not hide bad data. With the default mode a whole real such as 3.0 still reads as
    // 3, while 2.5 is refused.
    check({
        {"text", reqText, "Awa", "«Awa»"},
        {"empty text", reqText, "", "«»"},
        {"text: number", reqText, 3, "!Clé « k » : texte attendu, reçu number"},
        {"text: absent", reqText, absent, "!Clé « k » absente"},
        {"text: null", reqText, nullptr, "!Clé « k » absente"},
        {"optional text", optText, "Awa", "«Awa»"},
        {"optional text: bool", optText, true, "!Clé « k » : texte attendu, reçu boolean"},
        {"optional text: absent", optText, absent, "-"},
        {"optional text: null", optText, nullptr, "-"},

        {"integer", reqInt, -42, "-42"},
        {"integer: largest", reqInt, std::numeric_limits<qint64>::max(), "9223372036854775807"},
        {"integer: beyond 64 bits", reqInt, std::numeric_limits<quint64>::max(),
         "!Clé « k » : entier hors limites"},
        {"integer: whole real", reqInt, 3.0, "3"},
        {"integer: fraction refused", reqInt, 2.5, "!Clé « k » : entier attendu, reçu 2.5"},
        {"integer: text", reqInt, "3", "!Clé « k » : entier attendu, reçu string"},
        {"integer: absent", reqInt, absent, "!Clé « k » absente"},
        {"integer: null", reqInt, nullptr, "!Clé « k » absente"},
        {"optional integer: fraction refused", optInt, -2.5, "!Clé « k » : entier attendu, reçu -2.5"},
        {"optional integer: absent", optInt, absent, "-"},
        {"optional integer: null", optInt, nullptr, "-"},
        {"fraction dropped", dropInt, 3.7, "3"},
        {"fraction dropped toward zero", dropInt, -3.7, "-3"},
        {"fraction dropped: huge real", dropInt, 1e19, "!Clé « k » : entier hors limites"},
        {"fraction dropped: bool", dropInt, false, "!Clé « k » : entier attendu, reçu boolean"},
        {"rounded: half away from zero", roundInt, 2.5, "3"},
        {"rounded: negative half away from zero", roundInt, -2.5, "-3"},
        {"rounded: up", roundInt, 150.6, "151"},
        {"rounded: lowest bound", roundInt, -9.223372036854775808e18, "-9223372036854775808"},
        {"rounded: 2^63", roundInt, 9.223372036854775808e18, "!Clé « k » : entier hors limites"},
        {"rounded: huge negative", roundInt, -1e300, "!Clé « k » : entier hors limites"},
        {"rounded: largest real below 2^63", roundInt, 9.2233720368547748e18, "9223372036854774784"},
        {"any real refused: whole", strictInt, 5.0, "!Clé « k » : entier attendu, reçu 5.0"},
        {"any real refused: fraction", strictInt, 2.5, "!Clé « k » : entier attendu, reçu 2.5"},
        {"any real refused: integer", strictInt, 5, "5"},
        {"any real refused: text", strictInt, "5", "!Clé « k » : entier attendu, reçu string"},

        {"real", reqReal, 0.853, "0.85299999999999998"},
        {"real: integer", reqReal, 12, "12"},
        {"real: text", reqReal, "0.8", "!Clé « k » : nombre attendu, reçu string"},
        {"real: absent", reqReal, absent, "!Clé « k » absente"},
        {"real: null", reqReal, nullptr, "!Clé « k » absente"},
        {"optional real", optReal, -1.5, "-1.5"},
        {"optional real: object", optReal, Json::object(), "!Clé « k » : nombre attendu, reçu object"},
        {"optional real: absent", optReal, absent, "-"},
        {"optional real: null", optReal, nullptr, "-"},

        {"bool", reqBool, false, "false"},
        {"bool: number", reqBool, 1, "!Clé « k » : booléen attendu, reçu number"},
        {"bool: absent", reqBool, absent, "!Clé « k » absente"},
        {"bool: null", reqBool, nullptr, "!Clé « k » absente"},
        {"optional bool", optBool, true, "true"},
        {"optional bool: text", optBool, "true", "!Clé « k » : booléen attendu, reçu string"},
        {"optional bool: absent", optBool, absent, "-"},
        {"optional bool: null", optBool, nullptr, "-"},
    });
}

TEST(JsonReading, DateTimesWithAndWithoutFractionAndZone) {
    const auto req = reader(json::requiredDateTime, "k");
    const auto opt = reader(json::optionalDateTime, "k");
    // These readers keep the zone they were given: +01:00 is written back as +01:00, and text
    // without a zone comes back without one. Fractions are written with three digits, so ".5"
    // returns as ".500".
    check({
        {"UTC with milliseconds", req, "2025-09-01T08:30:00.250Z", "2025-09-01T08:30:00.250Z"},
        {"UTC without fraction", req, "2025-09-01T08:30:00Z", "2025-09-01T08:30:00.000Z"},
        {"offset", req, "2025-09-01T08:30:00.5+01:00", "2025-09-01T08:30:00.500+01:00"},
        {"no zone is local time", req, "2025-09-01T08:30:00", "2025-09-01T08:30:00.000"},
        {"a date alone is local midnight", req, "2025-09-01", "2025-09-01T00:00:00.000"},
        {"not a date", req, "1er septembre", "!Clé « k » : date illisible"},
        {"no such day", req, "2025-02-30", "!Clé « k » : date illisible"},
        {"number", req, 1756715400, "!Clé « k » : date ISO-8601 attendue, reçu number"},
        {"absent", req, absent, "!Clé « k » absente"},
        {"null", req, nullptr, "!Clé « k » absente"},
        {"optional", opt, "2026-07-31T00:00:00.000Z", "2026-07-31T00:00:00.000Z"},
        {"optional: bad text", opt, "demain", "!Clé « k » : date illisible"},
        {"optional: absent", opt, absent, "-"},
        {"optional: null", opt, nullptr, "-"},
    });

    const QDateTime utc(QDate(2025, 9, 1), QTime(8, 30, 0, 250), Qt::UTC);
    EXPECT_EQ(json::requiredDateTime({{"k", "2025-09-01T08:30:00.250Z"}}, "k"), utc);
    // QDateTime equality compares instants, so a local time for the same moment would pass the
    // check above. The time spec needs its own check.
    EXPECT_EQ(json::requiredDateTime({{"k", "2025-09-01T08:30:00.250Z"}}, "k").timeSpec(), Qt::UTC);
    EXPECT_EQ(json::requiredDateTime({{"k", "2025-09-01"}}, "k"), QDate(2025, 9, 1).startOfDay());
    EXPECT_EQ(json::dateTimeValue(utc), Json("2025-09-01T08:30:00.250Z"));
    // A missing date is written as an explicit null.
    EXPECT_EQ(json::dateTimeValue(std::nullopt), Json(nullptr));
}

TEST(JsonReading, PreciseDateTimesKeepMicrosecondsAndHoldOffsetsInUtc) {
    // Reads and then writes back, so each row covers both directions. reader() does not serve here
    // because show() has no overload for the precise type.
    const auto req = [](const Json& o) {
        return QString::fromStdString(
            json::preciseDateTimeValue(json::requiredPreciseDateTime(o, "k")).get<std::string>());
    };
    const auto opt = [](const Json& o) {
        const auto when = json::optionalPreciseDateTime(o, "k");
        if (!when)
            return QStringLiteral("-");
        return QString::fromStdString(json::preciseDateTimeValue(*when).get<std::string>());
    };
    // An offset is folded into UTC and may change the day: 00:30 at +02:00 becomes 22:30Z the day
    // before. Digits past the sixth are cut, not rounded, so .9999999 stays in the same second as
    // .999999. Six digits are written if there are microseconds below the millisecond, otherwise
    // three.
    check({
        {"offset to UTC", req, "2025-10-02T08:00:00+01:00", "2025-10-02T07:00:00.000Z"},
        {"microseconds kept", req, "2025-10-02T08:00:00.123456Z", "2025-10-02T08:00:00.123456Z"},
        {"microseconds, local", req, "2025-10-02T08:00:00.000001", "2025-10-02T08:00:00.000001"},
        {"beyond the sixth digit dropped", req, "2025-10-02T08:00:00.9999999Z",
         "2025-10-02T08:00:00.999999Z"},
        {"tenths", req, "2025-10-02T08:00:00.5", "2025-10-02T08:00:00.500"},
        {"offset across midnight", req, "2025-10-02T00:30:00.250001+02:00", "2025-10-01T22:30:00.250001Z"},
        {"a date alone is local midnight", req, "2025-10-02", "2025-10-02T00:00:00.000"},
        {"not a date", req, "2025-10-02T25:00:00", "!Clé « k » : date illisible"},
        {"fraction without digits", req, "2025-10-02T08:00:00.Z", "!Clé « k » : date illisible"},
        {"number", req, 20251002, "!Clé « k » : date ISO-8601 attendue, reçu number"},
        {"null", req, nullptr, "!Clé « k » absente"},
        {"optional: absent", opt, absent, "-"},
        {"optional: offset", opt, "2025-10-02T08:00:00-00:30", "2025-10-02T08:30:00.000Z"},
    });
    // The fraction .123456 is split in two: when holds the 123 ms, and microseconds holds the 456
    // left over, not the full 123456.
    const auto lu = json::requiredPreciseDateTime({{"k", "2025-10-02T08:00:00.123456+01:00"}}, "k");
    EXPECT_EQ(lu.when, QDateTime(QDate(2025, 10, 2), QTime(7, 0, 0, 123), Qt::UTC));
    EXPECT_EQ(lu.when.timeSpec(), Qt::UTC);
    EXPECT_EQ(lu.microseconds, 456);
}

TEST(JsonReading, ObjectsListsAndLenientText) {
    // json::object() takes the value itself and a label, and the label opens the message where the
    // other readers name a key.
    const auto objectOutcome = [](const Json& j) {
        return outcome(
            [](const Json& v) { return show(QString::fromUtf8(json::object(v, "Élève").type_name())); }, j);
    };
    EXPECT_EQ(objectOutcome(Json::object()), "«object»");
    EXPECT_EQ(objectOutcome(Json::array()), "!Élève : objet JSON attendu, reçu array");
    EXPECT_EQ(objectOutcome(nullptr), "!Élève : objet JSON attendu, reçu null");

    const auto names = [](const Json& j) {
        return outcome(
            [](const Json& o) {
                QStringList names;
                for (const QString& name : json::objectList(
                         o, "eleves", [](const Json& e) { return json::requiredText(e, "nom"); }))
                    names << name;
                return names.join(QLatin1Char(','));
            },
            j);
    };
    EXPECT_EQ(names({{"eleves", {{{"nom", "Awa"}}, {{"nom", "Ali"}}}}}), "Awa,Ali");
    // A missing key and a null both count as an empty list.
    EXPECT_EQ(names(Json::object()), "");
    EXPECT_EQ(names({{"eleves", nullptr}}), "");
    // One pair of braces fewer than above. A JSON initializer made up of [text, value] pairs
    // becomes an object, so "eleves" holds {"nom": "Awa"} here and not a list of one student.
    EXPECT_EQ(names({{"eleves", {{"nom", "Awa"}}}}),
              "!Clé « eleves » : tableau JSON (array) attendu, reçu object");
    // The index counts from zero, so [1] is the second item. It is given when an item is not an
    // object; an error raised by the item's own reader, as in the next check, passes through
    // without it.
    EXPECT_EQ(names({{"eleves", {{{"nom", "Awa"}}, "Ali"}}}),
              "!Clé « eleves »[1] : objet JSON attendu, reçu string");
    EXPECT_EQ(names({{"eleves", {{{"nom", "Awa"}}, {{"nom", 3}}}}}),
              "!Clé « nom » : texte attendu, reçu number");

    const auto texts = [](const Json& j) {
        return outcome(
            [](const Json& o) {
                QStringList out;
                for (const QString& t : json::textList(o, "classes"))
                    out << t;
                return out.join(QLatin1Char(','));
            },
            j);
    };
    EXPECT_EQ(texts({{"classes", {"6A", "5B"}}}), "6A,5B");
    EXPECT_EQ(texts(Json::object()), "");
    EXPECT_EQ(texts({{"classes", nullptr}}), "");
    EXPECT_EQ(texts({{"classes", "6A"}}), "!Clé « classes » : tableau JSON (array) attendu, reçu string");
    // One item of another type refuses the whole list; "6A" is not returned on its own.
    EXPECT_EQ(texts({{"classes", {"6A", 5}}}), "!Clé « classes » : liste de textes attendue");
    EXPECT_EQ(json::textValue(QStringLiteral("6A")), Json("6A"));
    EXPECT_EQ(json::textValue(std::nullopt), Json(nullptr));

    const auto mapped = json::mapObjects(Json::array({{{"n", 1}}, {{"n", 2}}}), "Liste",
                                         [](const Json& e) { return json::requiredInt64(e, "n"); });
    EXPECT_EQ(mapped, (std::vector<qint64>{1, 2}));
    // Unlike objectList(), which reads a null under its key as empty, mapObjects() gets the list
    // itself and refuses null.
    EXPECT_THROW(json::mapObjects(Json(nullptr), "Liste", [](const Json&) { return 0; }),
                 json::JsonShapeError);

    // lenientText() gives nothing where the strict readers would throw: on a number, a null, a
    // missing key, or a value that is no object at all. The last two rows hold the word "message"
    // as plain text and as a list item, neither of which counts as the key.
    struct Lenient {
        Json json;
        std::optional<QString> expected;
    };
    const Lenient lenient[] = {
        {{{"message", "Refusé"}}, QStringLiteral("Refusé")},
        {{{"message", 42}}, std::nullopt},
        {{{"message", nullptr}}, std::nullopt},
        {Json::object(), std::nullopt},
        {"message", std::nullopt},
        {Json::array({"message"}), std::nullopt},
    };
    for (const auto& c : lenient)
        EXPECT_EQ(json::lenientText(c.json, "message"), c.expected) << c.json.dump();
}
