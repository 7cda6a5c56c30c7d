#pragma once

#include "features/frais/domain/entities/frais_enumeration.h"

namespace korvane {

// The status of a student's financial file.
class StatutDossierFinancier : public FraisEnumeration<StatutDossierFinancier> {
public:
    enum Value {
        aJour,
        partiel,
        enRetard,
        exonere,
    };

    constexpr StatutDossierFinancier(Value value)
        : value_(value) {}
    constexpr operator Value() const { return value_; }
    constexpr Value value() const { return value_; }

    static constexpr const char* kNomType = "StatutDossierFinancier";
    static constexpr std::array<FraisEnumEntry, 4> kEntries{{
        FraisEnumEntry{"aJour", "a_jour", "À jour", "Tous les frais dus sont payés"},
        FraisEnumEntry{"partiel", "partiel", "Paiement partiel", "Solde restant non échu"},
        FraisEnumEntry{"enRetard", "en_retard", "En retard", "Au moins une échéance dépassée non soldée"},
        FraisEnumEntry{"exonere", "exonere", "Exonéré", "Bourses et remises couvrent la totalité"},
    }};

private:
    Value value_;
};

} // namespace korvane

KORVANE_FRAIS_ENUM_STD_HASH(StatutDossierFinancier)
