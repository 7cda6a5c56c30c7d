#pragma once

#include "features/frais/domain/entities/frais_enumeration.h"

namespace korvane {

// The kind of a scholarship.
class TypeBourse : public FraisEnumeration<TypeBourse> {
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

    constexpr TypeBourse(Value value)
        : value_(value) {}
    constexpr operator Value() const { return value_; }
    constexpr Value value() const { return value_; }

    static constexpr const char* kNomType = "TypeBourse";
    static constexpr std::array<FraisEnumEntry, 7> kEntries{{
        FraisEnumEntry{"etat", "etat", "Bourse d'État", "Bourse versée par l'État du Niger"},
        FraisEnumEntry{"fille", "fille", "Bourse fille", "Programme « Toutes à l'école »"},
        FraisEnumEntry{"meritant", "meritant", "Bourse mérite", "Bourse pour excellence scolaire"},
        FraisEnumEntry{"orpheliyn", "orphelin", "Orphelin", "Aide aux orphelins"},
        FraisEnumEntry{"partenaire", "partenaire", "Bourse partenaire", "Bourse d'une ONG / partenaire"},
        FraisEnumEntry{"interne", "interne", "Bourse établissement", "Aide propre à l'établissement"},
        FraisEnumEntry{"autre", "autre", "Autre", "Autre type de bourse"},
    }};

private:
    Value value_;
};

} // namespace korvane

KORVANE_FRAIS_ENUM_STD_HASH(TypeBourse)
