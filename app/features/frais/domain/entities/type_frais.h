#pragma once

#include "features/frais/domain/entities/frais_enumeration.h"

namespace korvane {

// The kind of a fee line.
class TypeFrais : public FraisEnumeration<TypeFrais> {
public:
    enum Value {
        inscription,
        reinscription,
        scolarite,
        examen,
        tenue,
        fournitures,
        assurance,
        cantine,
        transport,
        autre,
    };

    constexpr TypeFrais(Value value)
        : value_(value) {}
    constexpr operator Value() const { return value_; }
    constexpr Value value() const { return value_; }

    static constexpr const char* kNomType = "TypeFrais";
    static constexpr std::array<FraisEnumEntry, 10> kEntries{{
        FraisEnumEntry{"inscription", "inscription", "Inscription", "Frais d'inscription"},
        FraisEnumEntry{"reinscription", "reinscription", "Réinscription", "Frais de réinscription"},
        FraisEnumEntry{"scolarite", "scolarite", "Scolarité", "Frais de scolarité annuels"},
        FraisEnumEntry{"examen", "examen", "Examen", "Frais d'examen (CEPD/BEPC/Bac)"},
        FraisEnumEntry{"tenue", "tenue", "Tenue", "Tenue scolaire"},
        FraisEnumEntry{"fournitures", "fournitures", "Fournitures", "Fournitures scolaires"},
        FraisEnumEntry{"assurance", "assurance", "Assurance", "Assurance scolaire"},
        FraisEnumEntry{"cantine", "cantine", "Cantine", "Frais de cantine"},
        FraisEnumEntry{"transport", "transport", "Transport", "Frais de transport"},
        FraisEnumEntry{"autre", "autre", "Autre", "Autre frais"},
    }};

private:
    Value value_;
};

} // namespace korvane

KORVANE_FRAIS_ENUM_STD_HASH(TypeFrais)
