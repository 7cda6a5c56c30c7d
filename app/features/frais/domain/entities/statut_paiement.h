/*
 * Gives a payment one of four states, each tied to a code and French texts; Paiement::compte
 * counts the first two as paid.
 */
#pragma once

#include "core/utils/enumeration.h"

namespace korvane {

// The life of a payment.
class StatutPaiement : public Enumeration<StatutPaiement> {
public:
    enum Value {
        enregistre,
        valide,
        annule,
        rembourse,
    };

    // Implicit, so Paiement can start its status from the bare enumerator enregistre.
    constexpr StatutPaiement(Value value)
        : value_(value) {}
    constexpr operator Value() const { return value_; }
    constexpr Value value() const { return value_; }

    static constexpr const char* kNomType = "StatutPaiement";
    // Each entry holds the enumerator's name, its code, a label and a description, in the order of
    // Value.
    static constexpr std::array<EnumEntry, 4> kEntries{{
        EnumEntry{"enregistre", "enregistre", "Enregistré", "En attente de validation"},
        EnumEntry{"valide", "valide", "Validé", "Confirmé et comptabilisé"},
        EnumEntry{"annule", "annule", "Annulé", "Annulé (motif obligatoire)"},
        EnumEntry{"rembourse", "rembourse", "Remboursé", "Remboursé à l'élève"},
    }};

private:
    Value value_;
};

} // namespace korvane

KORVANE_ENUM_STD_HASH(StatutPaiement)
