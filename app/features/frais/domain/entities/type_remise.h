#pragma once

#include "features/frais/domain/entities/frais_enumeration.h"

namespace korvane {

// The kind of a discount.
class TypeRemise : public FraisEnumeration<TypeRemise> {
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
    constexpr operator Value() const { return value_; }
    constexpr Value value() const { return value_; }

    static constexpr const char* kNomType = "TypeRemise";
    static constexpr std::array<FraisEnumEntry, 6> kEntries{{
        FraisEnumEntry{"fratrie", "fratrie", "Réduction fratrie", "Plusieurs enfants scolarisés"},
        FraisEnumEntry{"personnel", "personnel", "Personnel établissement",
                       "Enfant d'un agent de l'établissement"},
        FraisEnumEntry{"ancien", "ancien", "Ancien élève", "Enfant d'ancien élève"},
        FraisEnumEntry{"promotion", "promotion", "Promotion / réinscription anticipée", ""},
        FraisEnumEntry{"geste", "geste", "Geste commercial", "Décision de la direction"},
        FraisEnumEntry{"autre", "autre", "Autre", "Autre type de remise"},
    }};

private:
    Value value_;
};

} // namespace korvane

KORVANE_FRAIS_ENUM_STD_HASH(TypeRemise)
