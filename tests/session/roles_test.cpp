// Roles read from the web service and the local store, their labels, and the user's derived names.

#include "core/auth/user.h"

#include <gtest/gtest.h>

using namespace korvane;

// Pins down how role texts become UserRole values and back, and how a User derives its display
// names and its equality. Reading is many-to-one: several aliases give one role, surrounding white
// space is ignored, and a text that matches nothing gives parent instead of an error. Writing
// gives a single code, name and label per role, so a role survives a round trip but an alias does
// not. The order of UserRole::values() is part of what is checked, as the expected codes and
// labels are matched by position.
TEST(UserRoleReading, CodesNamesAliasesAndEverythingElse) {
    struct Case {
        const char* text;
        UserRole::Value role;
    };
    // The whole text has to match, not its beginning: "directeur_etudes" is a censeur,
    // "admin_etablissement" a directeurEtablissement, and "directeur" alone falls through to
    // parent.
    const Case cases[] = {
        {"super_admin", UserRole::superAdmin},
        {"superAdmin", UserRole::superAdmin},
        {"ministre", UserRole::ministre},
        {"inspecteur", UserRole::inspecteur},
        {"directeur_etablissement", UserRole::directeurEtablissement},
        {"directeurEtablissement", UserRole::directeurEtablissement},
        {"admin_etablissement", UserRole::directeurEtablissement},
        {"adminEtablissement", UserRole::directeurEtablissement},
        {"censeur", UserRole::censeur},
        {" censeur ", UserRole::censeur},
        {"directeur_etudes", UserRole::censeur},
        {"directeurEtudes", UserRole::censeur},
        {"surveillant_general", UserRole::surveillantGeneral},
        {"surveillantGeneral", UserRole::surveillantGeneral},
        {"surveillant", UserRole::surveillantGeneral},
        {"\tsurveillant\n", UserRole::surveillantGeneral},
        {"enseignant", UserRole::enseignant},
        {"comptable", UserRole::comptable},
        {"caissier", UserRole::caissier},
        {"parent", UserRole::parent},
        {"etudiant_parent", UserRole::parent},
        {"etudiantParent", UserRole::parent},
        // Case-sensitive, and anything unknown is a parent.
        {"SUPER_ADMIN", UserRole::parent},
        {"Censeur", UserRole::parent},
        {"super admin", UserRole::parent},
        {"directeur", UserRole::parent},
        {"", UserRole::parent},
        {"   ", UserRole::parent},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UserRole::fromString(QString::fromUtf8(c.text)), c.role) << "«" << c.text << "»";
}

TEST(UserRoleReading, EveryRoleReadsBackFromItsCodeAndName) {
    // Walks values(), so a newly added role is covered at once: if fromString() did not know its
    // code or name, it would read as parent and fail here. For parent itself that fallback hides
    // the difference.
    for (UserRole::Value value : UserRole::values()) {
        const UserRole role(value);
        EXPECT_EQ(UserRole::fromString(role.code()), value) << role.toString().toStdString();
        EXPECT_EQ(UserRole::fromString(role.name()), value) << role.toString().toStdString();
    }
}

TEST(UserRoleTexts, CodesLabelsAndTextFormInOrder) {
    // Both lists follow the order of values(). A new role needs its entry at the same position in
    // each, and the two counts of 10 below raised.
    const QStringList codes{"super_admin", "ministre",
                            "inspecteur",  "directeur_etablissement",
                            "censeur",     "surveillant_general",
                            "enseignant",  "comptable",
                            "caissier",    "parent"};
    const QStringList labels{"Super Administrateur",
                             "Ministre",
                             "Inspecteur",
                             "Directeur d'établissement",
                             "Censeur",
                             "Surveillant général",
                             "Enseignant",
                             "Comptable",
                             "Caissier",
                             "Parent"};
    // Fatal, because the loop indexes values() up to 9 and would run past the end of a shorter
    // list.
    ASSERT_EQ(UserRole::values().size(), 10u);
    for (int i = 0; i < 10; ++i) {
        const UserRole role(UserRole::values()[std::size_t(i)]);
        EXPECT_EQ(role.code(), codes[i]);
        EXPECT_EQ(role.label(), labels[i]);
    }
    // The text form uses the camel-case name, not the stored code: surveillantGeneral, not
    // surveillant_general.
    EXPECT_EQ(UserRole(UserRole::superAdmin).toString(), "UserRole.superAdmin");
    EXPECT_EQ(UserRole(UserRole::surveillantGeneral).toString(), "UserRole.surveillantGeneral");
}

TEST(UserNames, FullNameAndInitials) {
    struct Case {
        const char* prenom;
        const char* nom;
        const char* nomComplet;
        const char* initiales;
    };
    // Only the family name is put in capitals; the first name stays as typed, while both initials
    // are capitals, accents included ("élodie ouédraogo" gives "ÉO"). A hyphenated first name
    // counts for one initial. An empty part gives no initial, but the space between the names
    // stays, hence " DIALLO" and "Awa ".
    const Case cases[] = {
        {"Awa", "Diallo", "Awa DIALLO", "AD"},
        {"awa", "diallo", "awa DIALLO", "AD"},
        {"Marie-Claire", "N'Diaye", "Marie-Claire N'DIAYE", "MN"},
        {"élodie", "ouédraogo", "élodie OUÉDRAOGO", "ÉO"},
        {"", "Diallo", " DIALLO", "D"},
        {"Awa", "", "Awa ", "A"},
        {"", "", " ", ""},
    };
    for (const Case& c : cases) {
        User u;
        u.prenom = QString::fromUtf8(c.prenom);
        u.nom = QString::fromUtf8(c.nom);
        EXPECT_EQ(u.nomComplet(), QString::fromUtf8(c.nomComplet));
        EXPECT_EQ(u.initiales(), QString::fromUtf8(c.initiales));
    }
}

TEST(UserEquality, TheIdAloneDecides) {
    // a and b share only the id and differ in each other field; a and c differ only in the id. An
    // equality that looked at another field would fail the first check, and one that ignored the
    // id the second.
    const User a{"u1", "a@ecole.ne", "Diallo", "Awa", UserRole::caissier, "etab_1", std::nullopt};
    const User b{"u1", "b@ecole.ne", "Traoré", "Ali", UserRole::superAdmin, std::nullopt, "90000000"};
    const User c{"u2", "a@ecole.ne", "Diallo", "Awa", UserRole::caissier, "etab_1", std::nullopt};
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}
