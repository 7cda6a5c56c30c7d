/*
 * Checks the form-field validators, which take an optional text and return either an error message
 * or nothing when the value is accepted. Tables cover the required, email and telephone rules one
 * by one; the last test chains rules with compose and checks both the order of messages and the
 * early stop. An absent value and an empty text are separate inputs throughout, because a field
 * can supply either.
 */
#include "core/utils/validators.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

using Outcome = std::optional<QString>;

// "_" stands for U+00A0 so the white space under test is visible.
std::optional<QString> field(const char* text) {
    // Returns an optional so that table rows can mix these texts with std::nullopt, the absent
    // value.
    QString s = QString::fromUtf8(text);
    s.replace(QLatin1Char('_'), QChar(0x00A0));
    return s;
}

Outcome message(const char* text) {
    return QString::fromUtf8(text);
}

// No message means no error, so acceptance is the empty optional and not an empty string.
const Outcome accepted = std::nullopt;

} // namespace

TEST(ValidatorsRequis, LabelCarriesItsArticle) {
    struct Case {
        std::optional<QString> value;
        Outcome expected;
    };
    // Tab, newline and U+00A0 count as blank like the ordinary space, while "  a  " passes because
    // something remains after trimming.
    const Case cases[] = {
        {std::nullopt, message("L'email est requis")},
        {field(""), message("L'email est requis")},
        {field("   "), message("L'email est requis")},
        {field("\t_\n"), message("L'email est requis")},
        {field("a"), accepted},
        {field("  a  "), accepted},
    };
    // The "<absent>" label keeps a missing value apart from an empty text in a failure message.
    for (const auto& c : cases)
        EXPECT_EQ(Validators::requis(c.value, QStringLiteral("L'email")), c.expected)
            << c.value.value_or("<absent>").toStdString();
    EXPECT_EQ(Validators::requis(QString(), QStringLiteral("Le mot de passe")),
              message("Le mot de passe est requis"));
}

TEST(ValidatorsEmail, OptionalButWellFormed) {
    struct Case {
        std::optional<QString> value;
        Outcome expected;
    };
    const Outcome invalid = message("Adresse email invalide");
    // Surrounding spaces are tolerated but inner ones are not. The ending after the last dot needs
    // more than one letter, and accented letters are refused. The last row puts a second address
    // after a newline: the pattern must cover the whole text and not just its first line.
    const Case cases[] = {
        {std::nullopt, accepted},
        {field(""), accepted},
        // Emptiness is judged before trimming: spaces alone are a malformed address.
        {field("   "), invalid},
        {field("jean.dupont@ecole.ne"), accepted},
        {field("  a.b%c+d-e@sous-domaine.ecole.org  "), accepted},
        {field("jean@ecole.n"), invalid},
        {field("jean@ecole"), invalid},
        {field("jean.ecole.ne"), invalid},
        {field("jean@@ecole.ne"), invalid},
        {field("jean dupont@ecole.ne"), invalid},
        {field("jéan@ecole.ne"), invalid},
        {field("jean@ecole.ne\nx@y.zz"), invalid},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Validators::email(c.value), c.expected) << c.value.value_or("<absent>").toStdString();
}

TEST(ValidatorsTelephone, EightDigitsWithoutPrefix) {
    struct Case {
        std::optional<QString> value;
        Outcome expected;
    };
    const Outcome required = message("Le numéro de téléphone est requis");
    const Outcome invalid = message("Numéro invalide (8 chiffres attendus)");
    // White space is dropped wherever it stands, so " 90  12\t34 56 " counts as 90123456. Other
    // separators and the country prefix are not removed, which leaves too many characters or a
    // wrong one. Arabic-Indic digits are refused even though Unicode classes them as digits.
    const Case cases[] = {
        {std::nullopt, required},         {field(""), required},
        {field("    "), required},        {field("90123456"), accepted},
        {field("90 12 34 56"), accepted}, {field(" 90  12\t34 56 "), accepted},
        {field("90_12_34_56"), accepted}, {field("9012345"), invalid},
        {field("901234567"), invalid},    {field("+22790123456"), invalid},
        {field("22790123456"), invalid},  {field("90-12-34-56"), invalid},
        {field("9012345a"), invalid},     {field("٩٠١٢٣٤٥٦"), invalid},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Validators::telephone(c.value), c.expected) << c.value.value_or("<absent>").toStdString();
}

TEST(ValidatorsCompose, FirstMessageWinsInListOrder) {
    // requis also needs a label, so a lambda binds it to fit the one-argument shape of a
    // validator; email already has that shape and goes in directly.
    const Validator emailField = Validators::compose(
        {[](const std::optional<QString>& v) { return Validators::requis(v, QStringLiteral("L'email")); },
         Validators::email});

    EXPECT_EQ(emailField(QString()), message("L'email est requis"));
    EXPECT_EQ(emailField(std::nullopt), message("L'email est requis"));
    // Spaces fail both rules; the first one speaks.
    EXPECT_EQ(emailField(QStringLiteral("  ")), message("L'email est requis"));
    // "jean@" is not blank, so the first rule passes and the second one supplies the message.
    EXPECT_EQ(emailField(QStringLiteral("jean@")), message("Adresse email invalide"));
    EXPECT_EQ(emailField(QStringLiteral("jean@ecole.ne")), accepted);

    int calls = 0;
    // This rule accepts its input and counts its calls, which shows whether compose reached it.
    const Validator counting = [&calls](const std::optional<QString>&) -> Outcome {
        ++calls;
        return std::nullopt;
    };
    // The telephone rule rejects the empty text, so the chain must stop there and leave the count
    // at 0. The next chain has no rejection, so both entries run and the count reaches 2. With no
    // rules at all the value is accepted.
    EXPECT_EQ(Validators::compose({Validators::telephone, counting})(QString()),
              message("Le numéro de téléphone est requis"));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Validators::compose({counting, counting})(QStringLiteral("x")), accepted);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(Validators::compose({})(QStringLiteral("x")), accepted);
}
