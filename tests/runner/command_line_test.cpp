/*
 * Feeds runner::toUtf8 a table of C strings and checks that well-formed UTF-8 comes back
 * unchanged, while a null pointer or bytes that break the encoding's rules give an empty text.
 */
#include "runner/command_line.h"

#include <gtest/gtest.h>

namespace korvane::test {
namespace {

TEST(CommandLineTest, ArgumentsBecomeUtf8TextsOrEmptyTexts) {
    struct Case {
        const char* what;
        const char* argument;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"plain", "--verbose", "--verbose"},
        {"accented", "\xC3\xA9l\xC3\xA8ve \xE2\x80\xA6", "élève …"},
        {"with spaces", "deux mots ici", "deux mots ici"},
        {"four-byte character", "\xF0\x9F\x93\x9A", "\xF0\x9F\x93\x9A"},
        {"empty", "", ""},
        {"absent", nullptr, ""},
        {"Latin-1 byte", "caf\xE9", ""},
        {"lone continuation byte", "\x80", ""},
        {"truncated sequence", "ab\xC3", ""},
        {"overlong slash", "\xC0\xAF", ""},
        {"encoded surrogate", "\xED\xA0\x80", ""},
        {"beyond Unicode", "\xF4\x90\x80\x80", ""},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, since every row goes through the same expectation.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(runner::toUtf8(c.argument), c.expected);
    }
}

} // namespace
} // namespace korvane::test
