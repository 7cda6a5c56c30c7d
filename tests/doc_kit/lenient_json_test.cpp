// Lenient readings of JSON values: numbers cut toward zero, texts parsed, the rest nothing.
#include "framework/json/json_reading.h"

#include <gtest/gtest.h>

#include <limits>

using korvane::json::Json;
using korvane::json::lenientInt64;
using korvane::json::lenientReal;
using korvane::json::textForm;

namespace {

// Checks three tolerant readings of a JSON value: as a 64-bit integer, as a real and as text. The
// two numeric ones give an empty optional for values they cannot use, such as booleans, null,
// lists and objects, while the text form has a writing for each kind tried. Values are mostly
// built in place, and this helper parses those whose written form decides how the number is held.
// The text form must also not throw on bytes that are not UTF-8.
Json parsedJson(const char* text) {
    return Json::parse(text);
}

} // namespace

TEST(LenientJson, IntegersCutTowardZeroOrNothing) {
    const auto none = std::nullopt;
    // A number with a fraction is cut, so -4.9 gives -4 and not -5, but the text "4.5" is refused,
    // because a text has to be a whole number already. The real 9.223372036854775807e18 has no
    // exact double and is held as 2^63, one past the largest qint64. Comparing it with that
    // maximum converted to double would let it through, as the maximum rounds to 2^63 too. The
    // opposite limit, -2^63, is exact and accepted.
    const struct {
        Json value;
        std::optional<qint64> expected;
        // Shown on failure, where the value alone would not tell a real from an integer or a text.
        const char* label;
    } cases[] = {
        {Json(4), 4, "4"},
        {Json(4.9), 4, "4.9"},
        {Json(-4.9), -4, "-4.9"},
        {Json(-0.5), 0, "-0.5"},
        {Json("4"), 4, "\"4\""},
        {Json(" -12 "), -12, "\" -12 \""},
        {Json("4.5"), none, "\"4.5\""},
        {Json("abc"), none, "\"abc\""},
        {Json("99999999999999999999"), none, "\"99999999999999999999\""},
        {Json(true), none, "true"},
        {Json(nullptr), none, "null"},
        {Json::object({{"a", 1}}), none, "an object"},
        {Json::array({1}), none, "an array"},
        {parsedJson("1e300"), none, "1e300"},
        {parsedJson("-1e300"), none, "-1e300"},
        // 2^63 written as a real: one past the largest qint64.
        {parsedJson("9.223372036854775807e18"), none, "9.223372036854775807e18"},
        {parsedJson("-9.223372036854775808e18"), std::numeric_limits<qint64>::min(), "-2^63 as a real"},
        {parsedJson("18446744073709551615"), none, "18446744073709551615"},
        {Json(std::numeric_limits<double>::quiet_NaN()), none, "NaN"},
        {Json(std::numeric_limits<double>::infinity()), none, "inf"},
        {parsedJson("9223372036854775807"), std::numeric_limits<qint64>::max(), "9223372036854775807"},
        {parsedJson("-9223372036854775808"), std::numeric_limits<qint64>::min(), "-9223372036854775808"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lenientInt64(c.value), c.expected) << c.label;
}

TEST(LenientJson, RealsFromNumbersAndPointTexts) {
    const auto none = std::nullopt;
    // Texts follow the strict reading with a point only: spaces around are dropped, but a comma,
    // an exponent or the word nan is refused. The largest unsigned value has no exact double, so
    // the expected literal rounds to 2^64 just as the conversion does.
    const struct {
        Json value;
        std::optional<double> expected;
        const char* label;
    } cases[] = {
        {Json(22.5), 22.5, "22.5"},
        {Json(3), 3, "3"},
        {parsedJson("18446744073709551615"), 18446744073709551615.0, "unsigned"},
        {Json("22.5"), 22.5, "\"22.5\""},
        {Json(" 22.5 "), 22.5, "\" 22.5 \""},
        {Json("22,5"), none, "\"22,5\""},
        {Json("nan"), none, "\"nan\""},
        {Json("1e3"), none, "\"1e3\""},
        {Json(""), none, "\"\""},
        {Json(true), none, "true"},
        {Json(nullptr), none, "null"},
        {Json::object(), none, "an object"},
        {Json(std::numeric_limits<double>::quiet_NaN()), none, "NaN"},
        {Json(-std::numeric_limits<double>::infinity()), none, "-inf"},
    };
    // NaN must come back as an empty optional: a NaN inside would not even equal itself.
    for (const auto& c : cases)
        EXPECT_EQ(lenientReal(c.value), c.expected) << c.label;
}

TEST(LenientJson, TextFormIsTheTextOrTheCompactJsonWriting) {
    // A text comes out bare, without quotes, but inside a list it keeps them, as in [1,"a"]. Null
    // gives the word null rather than an empty text, so a caller cannot tell it from a text that
    // says null.
    const struct {
        Json value;
        const char* expected;
    } cases[] = {
        {Json(12), "12"},
        {Json(-3), "-3"},
        {Json(12.5), "12.5"},
        {Json(true), "true"},
        {Json(nullptr), "null"},
        {Json("Séance « 1 »"), "Séance « 1 »"},
        {Json::array({1, "a"}), "[1,\"a\"]"},
        {Json::object({{"k", 2}}), "{\"k\":2}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textForm(c.value), QString::fromUtf8(c.expected)) << c.expected;
    // Bytes that are not UTF-8 inside a list are written, not thrown on.
    EXPECT_NO_THROW(textForm(Json::array({std::string("\xff\xfe")})));
}
