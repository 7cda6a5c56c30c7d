/*
 * Lists the kinds of discount as a value type over a plain enum, each with a code and French
 * texts.
 */
#pragma once

#include "core/utils/enumeration.h"

namespace korvane {

// The kind of a discount.
class TypeRemise : public Enumeration<TypeRemise> {
public:
    enum Value {
        fratrie,
        personnel,
        ancien,
        promotion,
        geste,
        autre,
    };

    constexpr TypeRemise(Value value)
        : value_(value) {}
    // Lets a kind be compared with an enumerator or used in a switch directly, without calling
    // value().
    constexpr operator Value() const { return value_; }
    constexpr Value value() const { return value_; }

    static constexpr const char* kNomType = "TypeRemise";
    // In the order of Value, as name, code, label and description; a new kind needs an enumerator,
    // an entry and a larger array size.
    static constexpr std::array<EnumEntry, 6> kEntries{{
        EnumEntry{"fratrie", "fratrie", "Réduction fratrie", "Plusieurs enfants scolarisés"},
        EnumEntry{"personnel", "personnel", "Personnel établissement",
                  "Enfant d'un agent de l'établissement"},
        EnumEntry{"ancien", "ancien", "Ancien élève", "Enfant d'ancien élève"},
        EnumEntry{"promotion", "promotion", "Promotion / réinscription anticipée", ""},
        EnumEntry{"geste", "geste", "Geste commercial", "Décision de la direction"},
        EnumEntry{"autre", "autre", "Autre", "Autre type de remise"},
    }};

private:
    Value value_;
};

} // namespace korvane

KORVANE_ENUM_STD_HASH(TypeRemise)
