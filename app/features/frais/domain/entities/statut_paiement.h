#pragma once

#include "features/frais/domain/entities/frais_enumeration.h"

namespace korvane {

// The life of a payment.
class StatutPaiement : public FraisEnumeration<StatutPaiement> {
public:
    enum Value {
        enregistre,
        valide,
        annule,
        rembourse,
    };

    constexpr StatutPaiement(Value value)
        : value_(value) {}
    constexpr operator Value() const { return value_; }
    constexpr Value value() const { return value_; }

    static constexpr const char* kNomType = "StatutPaiement";
    static constexpr std::array<FraisEnumEntry, 4> kEntries{{
        FraisEnumEntry{"enregistre", "enregistre", "Enregistré", "En attente de validation"},
        FraisEnumEntry{"valide", "valide", "Validé", "Confirmé et comptabilisé"},
        FraisEnumEntry{"annule", "annule", "Annulé", "Annulé (motif obligatoire)"},
        FraisEnumEntry{"rembourse", "rembourse", "Remboursé", "Remboursé à l'élève"},
    }};

private:
    Value value_;
};

} // namespace korvane

KORVANE_FRAIS_ENUM_STD_HASH(StatutPaiement)
