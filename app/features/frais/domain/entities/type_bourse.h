/*
 * Lists the kinds of scholarship as a small value type that converts to and from its plain enum,
 * with a code and French texts for each kind.
 */
#pragma once

#include "core/utils/enumeration.h"

namespace korvane {

// The kind of a scholarship.
class TypeBourse : public Enumeration<TypeBourse> {
public:
    enum Value {
        etat,
        fille,
        meritant,
        orpheliyn,
        partenaire,
        interne,
        autre,
    };

    // Without a default constructor, a holder of this type must name a kind, autre included, or
    // wrap it in an optional.
    constexpr TypeBourse(Value value)
        : value_(value) {}
    constexpr operator Value() const { return value_; }
    constexpr Value value() const { return value_; }

    static constexpr const char* kNomType = "TypeBourse";
    // Name and code are separate fields and can differ: the enumerator orpheliyn has the code
    // "orphelin", so one cannot stand in for the other.
    static constexpr std::array<EnumEntry, 7> kEntries{{
        EnumEntry{"etat", "etat", "Bourse d'État", "Bourse versée par l'État du Niger"},
        EnumEntry{"fille", "fille", "Bourse fille", "Programme « Toutes à l'école »"},
        EnumEntry{"meritant", "meritant", "Bourse mérite", "Bourse pour excellence scolaire"},
        EnumEntry{"orpheliyn", "orphelin", "Orphelin", "Aide aux orphelins"},
        EnumEntry{"partenaire", "partenaire", "Bourse partenaire", "Bourse d'une ONG / partenaire"},
        EnumEntry{"interne", "interne", "Bourse établissement", "Aide propre à l'établissement"},
        EnumEntry{"autre", "autre", "Autre", "Autre type de bourse"},
    }};

private:
    Value value_;
};

} // namespace korvane

KORVANE_ENUM_STD_HASH(TypeBourse)
