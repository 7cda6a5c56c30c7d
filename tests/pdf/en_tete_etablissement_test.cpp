/*
 * Checks how a school's header is chosen, read from JSON and turned into PDF lines. The current
 * header is static state shared by the whole program, so the fixture clears it around its tests,
 * and pour is tried both with and without it. Expected values come from paix, a fully filled
 * header, or bare, which sets only a name. The line tests lay the elements out and read the text
 * back, so they check the laid out result and not just the inputs.
 */
#include "core/pdf/en_tete_etablissement.h"
#include "framework/json/json_error.h"
#include "support/pdf_reader.h"

#include <gtest/gtest.h>

using namespace korvane;
using Json = nlohmann::ordered_json;

namespace {

// The JSON in ReadsTheSevenKeys repeats these values, so change both together.
EnTeteEtablissement paix() {
    EnTeteEtablissement e;
    e.nom = QStringLiteral("Lycée de la Paix");
    e.code = QStringLiteral("LP-01");
    e.sousTitre = QStringLiteral("Établissement public");
    e.adresse = QStringLiteral("Quartier Plateau, Vadidu");
    e.telephone = QStringLiteral("+227 20 73 00 00");
    e.email = QStringLiteral("contact@paix.ne");
    e.siteWeb = QStringLiteral("www.paix.ne");
    return e;
}

EnTeteEtablissement bare(const QString& nom) {
    EnTeteEtablissement e;
    e.nom = nom;
    return e;
}

// Clearing on both sides means a test neither inherits a current header nor leaves one behind,
// whatever the order of execution.
class EnTeteTest : public ::testing::Test {
protected:
    void SetUp() override { EnTeteEtablissement::courant.reset(); }
    void TearDown() override { EnTeteEtablissement::courant.reset(); }
};

TEST_F(EnTeteTest, PourGivesTheCurrentHeaderOnlyForItsOwnOrAGenericName) {
    struct Case {
        const char* nom;
        bool current; // the current header is given, else a bare header holding the name
    };
    // Case and outer spaces are ignored. Besides its own name, the current header answers to an
    // empty name, to the generic "Établissement" with or without "scolaire", and to an etab_
    // identifier, alone or after "Établissement". Anything more is a real name: "Établissement 42"
    // lacks the etab_ prefix, and "Établissement Scolaire Kanta" adds a word.
    const Case cases[] = {
        {"", true},
        {"Lycée de la Paix", true},
        {"  LYCÉE DE LA PAIX  ", true},
        {"Établissement", true},
        {"établissement scolaire", true},
        {"Établissement Scolaire", true},
        {"Établissement etab_7f3a", true},
        {"etab_7f3a", true},
        {" ETAB_x ", true},
        {"Lycée Kanta", false},
        {"Établissement 42", false},
        {"Mon établissement", false},
        {"Établissement Scolaire Kanta", false},
    };
    EnTeteEtablissement::courant = paix();
    for (const Case& c : cases) {
        const QString nom = QString::fromUtf8(c.nom);
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(EnTeteEtablissement::pour(nom), c.current ? paix() : bare(nom));
    }
}

TEST_F(EnTeteTest, PourWithoutCurrentHeaderAlwaysGivesTheBareName) {
    // With nothing to fall back on, even an empty, generic or etab_ name comes back unchanged as
    // the header's name.
    for (const char* nom : {"", "Établissement", "etab_1", "Lycée Kanta"}) {
        const QString n = QString::fromUtf8(nom);
        EXPECT_EQ(EnTeteEtablissement::pour(n), bare(n)) << nom;
    }
}

TEST_F(EnTeteTest, LigneContactsJoinsTheFilledPartsInOrder) {
    struct Case {
        std::optional<QString> adresse, telephone, email, siteWeb;
        std::optional<QString> expected;
    };
    const QString sep = QStringLiteral("   -   ");
    // Parts are trimmed, and blank ones are skipped together with their separator: in the third
    // case the blank phone and empty e-mail leave just one separator between address and site.
    // When no part remains the result is nullopt, not an empty text.
    const Case cases[] = {
        {{}, QStringLiteral("  +227 90 00 00 00  "), {}, {}, QStringLiteral("Tél : +227 90 00 00 00")},
        {QStringLiteral("Plateau"), QStringLiteral("1"), QStringLiteral("a@b.ne"), QStringLiteral("b.ne"),
         QStringLiteral("Plateau") + sep + QStringLiteral("Tél : 1") + sep +
             QStringLiteral("E-mail : a@b.ne") + sep + QStringLiteral("Site web : b.ne")},
        {QStringLiteral(" Plateau "), QStringLiteral("   "), QString(), QStringLiteral("b.ne"),
         QStringLiteral("Plateau") + sep + QStringLiteral("Site web : b.ne")},
        {QStringLiteral(" "), QString(), QStringLiteral("\t"), {}, std::nullopt},
        {{}, {}, {}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        // The name X appears in no expected line, which shows that the name is not part of the
        // contacts.
        EnTeteEtablissement e = bare(QStringLiteral("X"));
        e.adresse = c.adresse;
        e.telephone = c.telephone;
        e.email = c.email;
        e.siteWeb = c.siteWeb;
        EXPECT_EQ(e.ligneContacts(), c.expected);
    }
}

// Lays out each element with unbounded height and gathers its text items in order. The generous
// default width gives the long contact line room to stay in one piece, as the exact list
// comparison needs.
QStringList lignes(const std::vector<pdf::ElementPtr>& elements, double width = 800) {
    QStringList out;
    for (const auto& element : elements) {
        std::vector<pdf::TextItem> items;
        element->layout(width, 0, pdf::kUnbounded)->collectText(QPointF(), items);
        for (const auto& item : items)
            out << item.text;
    }
    return out;
}

TEST_F(EnTeteTest, LignesEnTeteGivesTheUpperCaseSubtitleThenTheContactLine) {
    const EnTeteEtablissement e = paix();
    EXPECT_EQ(lignes(lignesEnTete(e)),
              (QStringList{QStringLiteral("ÉTABLISSEMENT PUBLIC"), *e.ligneContacts()}));
    EXPECT_EQ(lignes(lignesEnTete(e, {.contacts = false})),
              QStringList{QStringLiteral("ÉTABLISSEMENT PUBLIC")});

    EnTeteEtablissement blank = paix();
    blank.sousTitre = QStringLiteral("   ");
    // Spaces count as blank for the subtitle and for the contacts alike, so no element is
    // produced, not even an empty one that would take up height.
    blank.adresse = blank.telephone = blank.email = blank.siteWeb = QStringLiteral(" ");
    EXPECT_TRUE(lignesEnTete(blank).empty());
    EXPECT_TRUE(lignesEnTete(bare(QStringLiteral("Lycée"))).empty());
}

TEST_F(EnTeteTest, LignesEnTeteHonoursSizeAndAlignment) {
    const EnTeteEtablissement e = paix();
    // Without contacts the subtitle is the only element, so front() is the text whose size
    // changes. Its height should grow in proportion: 9.5 / 7 is about 1.357, with 0.02 allowed for
    // font metrics.
    const auto small = lignesEnTete(e, {.contacts = false, .tailleSousTitre = 7});
    const auto large = lignesEnTete(e, {.contacts = false, .tailleSousTitre = 9.5});
    const double hSmall = small.front()->layout(300, 0, pdf::kUnbounded)->height();
    const double hLarge = large.front()->layout(300, 0, pdf::kUnbounded)->height();
    EXPECT_NEAR(hLarge / hSmall, 9.5 / 7, 0.02);

    // Contacts stay on by default, so the loop covers both lines. In a width of 500 a centred line
    // has its middle at 250, and the single item asserted below means the text did not split.
    for (const auto& element : lignesEnTete(e, {.align = pdf::TextAlign::Center})) {
        std::vector<pdf::TextItem> items;
        element->layout(500, 0, pdf::kUnbounded)->collectText(QPointF(), items);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_NEAR(items.front().rect.center().x(), 250, 0.01);
    }
}

// The unknown key "autre" is ignored even though it holds a number, which would be refused under
// any of the seven known keys.
TEST(EnTeteFromJson, ReadsTheSevenKeys) {
    const auto e = EnTeteEtablissement::fromJson(Json::parse(R"({
        "nom": "Lycée de la Paix", "code": "LP-01", "sousTitre": "Établissement public",
        "adresse": "Quartier Plateau, Vadidu", "telephone": "+227 20 73 00 00",
        "email": "contact@paix.ne", "siteWeb": "www.paix.ne", "autre": 12 })"));
    EXPECT_EQ(e, paix());
}

// A null is treated like a missing key. The name is a plain text and becomes empty, while the
// other fields stay without a value.
TEST(EnTeteFromJson, AbsentOrNullValuesAreNothingAndNomTheEmptyText) {
    for (const char* source : {R"({})", R"({"nom": null, "code": null, "email": null})"}) {
        const auto e = EnTeteEtablissement::fromJson(Json::parse(source));
        EXPECT_EQ(e, bare(QString())) << source;
        EXPECT_TRUE(e.nom.isEmpty());
    }
}

TEST(EnTeteFromJson, RefusesAValueThatIsNotText) {
    for (const char* key : {"nom", "code", "sousTitre", "adresse", "telephone", "email", "siteWeb"}) {
        // Starts from a valid name so that the key under test is the only wrong value; when that
        // key is nom itself, the assignment below overwrites it.
        Json map = {{"nom", "Lycée"}};
        map[key] = 227;
        EXPECT_THROW(EnTeteEtablissement::fromJson(map), json::JsonShapeError) << key;
        map[key] = Json::array();
        EXPECT_THROW(EnTeteEtablissement::fromJson(map), json::JsonShapeError) << key;
    }
    // The top level is checked as well: an array is refused before any key matters.
    EXPECT_THROW(EnTeteEtablissement::fromJson(Json::array()), json::JsonShapeError);
}

} // namespace
