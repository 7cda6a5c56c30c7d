#pragma once

#include "core/utils/enumeration.h"

namespace korvane {

// The ten roles a user can hold, in their fixed order. Reads like an enumeration
// (`UserRole::censeur`, `switch (role)`) and carries the wire code and the French label.
class UserRole : public Enumeration<UserRole> {
public:
    enum Value {
        superAdmin,
        ministre,
        inspecteur,
        directeurEtablissement,
        censeur,
        surveillantGeneral,
        enseignant,
        comptable,
        caissier,
        parent,
    };

    constexpr UserRole(Value value)
        : value_(value) {}
    constexpr operator Value() const { return value_; }
    constexpr Value value() const { return value_; }

    // What role pickers and filters show ("Super Administrateur").
    QString label() const { return libelle(); }

    // Reads a wire code, a value name or a known alias, after trimming; anything else
    // (the empty text, an upper-case code) reads as parent. Never fails.
    static UserRole fromString(const QString& text);

    // The wire code is the one of JSON and of the local users table ("super_admin").
    static constexpr const char* kNomType = "UserRole";
    static constexpr std::array<EnumEntry, 10> kEntries{{
        {"superAdmin", "super_admin", "Super Administrateur"},
        {"ministre", "ministre", "Ministre"},
        {"inspecteur", "inspecteur", "Inspecteur"},
        {"directeurEtablissement", "directeur_etablissement", "Directeur d'établissement"},
        {"censeur", "censeur", "Censeur"},
        {"surveillantGeneral", "surveillant_general", "Surveillant général"},
        {"enseignant", "enseignant", "Enseignant"},
        {"comptable", "comptable", "Comptable"},
        {"caissier", "caissier", "Caissier"},
        {"parent", "parent", "Parent"},
    }};

private:
    Value value_;
};

} // namespace korvane

KORVANE_ENUM_STD_HASH(UserRole)
