/*
 * Lists the kinds of fee a schedule line can carry, each with a code and French texts. The kind
 * takes part in two rules elsewhere: it limits which lines a discount applies to, and its code is
 * half of the key that finds duplicate lines in a schedule.
 */
#pragma once

#include "core/utils/enumeration.h"

namespace korvane {

// The kind of a fee line.
class TypeFrais : public Enumeration<TypeFrais> {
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

    // Implicit, which lets LigneTarifaire default its type to the bare enumerator autre.
    constexpr TypeFrais(Value value)
        : value_(value) {}
    constexpr operator Value() const { return value_; }
    constexpr Value value() const { return value_; }

    static constexpr const char* kNomType = "TypeFrais";
    // Codes must stay distinct: two kinds sharing one would make lines with the same label look
    // like duplicates when a schedule is checked.
    static constexpr std::array<EnumEntry, 10> kEntries{{
        EnumEntry{"inscription", "inscription", "Inscription", "Frais d'inscription"},
        EnumEntry{"reinscription", "reinscription", "Réinscription", "Frais de réinscription"},
        EnumEntry{"scolarite", "scolarite", "Scolarité", "Frais de scolarité annuels"},
        EnumEntry{"examen", "examen", "Examen", "Frais d'examen (CEPD/BEPC/Bac)"},
        EnumEntry{"tenue", "tenue", "Tenue", "Tenue scolaire"},
        EnumEntry{"fournitures", "fournitures", "Fournitures", "Fournitures scolaires"},
        EnumEntry{"assurance", "assurance", "Assurance", "Assurance scolaire"},
        EnumEntry{"cantine", "cantine", "Cantine", "Frais de cantine"},
        EnumEntry{"transport", "transport", "Transport", "Frais de transport"},
        EnumEntry{"autre", "autre", "Autre", "Autre frais"},
    }};

private:
    Value value_;
};

} // namespace korvane

KORVANE_ENUM_STD_HASH(TypeFrais)
