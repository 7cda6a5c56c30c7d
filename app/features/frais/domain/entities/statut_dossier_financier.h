/*
 * Gives a student's financial file one of four states, each tied to a code and French texts for
 * display.
 */
#pragma once

#include "core/utils/enumeration.h"

namespace korvane {

// The status of a student's financial file.
class StatutDossierFinancier : public Enumeration<StatutDossierFinancier> {
public:
    enum Value {
        aJour,
        partiel,
        enRetard,
        exonere,
    };

    // Implicit, so a bare enumerator serves as a status; it also leaves no default constructor, so
    // a state must be given.
    constexpr StatutDossierFinancier(Value value)
        : value_(value) {}
    constexpr operator Value() const { return value_; }
    constexpr Value value() const { return value_; }

    static constexpr const char* kNomType = "StatutDossierFinancier";
    // The size is fixed: a fifth state needs an enumerator, an entry and a larger count.
    static constexpr std::array<EnumEntry, 4> kEntries{{
        EnumEntry{"aJour", "a_jour", "À jour", "Tous les frais dus sont payés"},
        EnumEntry{"partiel", "partiel", "Paiement partiel", "Solde restant non échu"},
        EnumEntry{"enRetard", "en_retard", "En retard", "Au moins une échéance dépassée non soldée"},
        EnumEntry{"exonere", "exonere", "Exonéré", "Bourses et remises couvrent la totalité"},
    }};

private:
    Value value_;
};

} // namespace korvane

KORVANE_ENUM_STD_HASH(StatutDossierFinancier)
