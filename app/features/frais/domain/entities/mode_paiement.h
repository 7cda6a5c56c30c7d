#pragma once

#include "core/utils/enumeration.h"

namespace korvane {

// How a payment was made.
class ModePaiement : public Enumeration<ModePaiement> {
public:
    enum Value {
        especes,
        nitaTransfert,
        amanata,
        airtelMoney,
        cheque,
        virement,
    };

    constexpr ModePaiement(Value value)
        : value_(value) {}
    constexpr operator Value() const { return value_; }
    constexpr Value value() const { return value_; }

    // Also reads the two earlier codes: "orange_money" (nitaTransfert), "moov_money" (amanata).
    static std::optional<ModePaiement> fromCode(const QString& code);
    static std::optional<ModePaiement> fromCode(const std::optional<QString>& code) {
        return code ? fromCode(*code) : std::nullopt;
    }
    // "especes", "mobile_money" or "banque": how the cash desk groups the modes.
    QString categorie() const;

    static constexpr const char* kNomType = "ModePaiement";
    static constexpr std::array<EnumEntry, 6> kEntries{{
        EnumEntry{"especes", "especes", "Espèces", "Paiement en espèces à la caisse"},
        EnumEntry{"nitaTransfert", "nita_transfert", "Nita transfert", "Paiement par transfert Nita"},
        EnumEntry{"amanata", "amanata", "Amanata", "Paiement par transfert Amanata"},
        EnumEntry{"airtelMoney", "airtel_money", "Airtel Money", "Paiement via Airtel Money Niger"},
        EnumEntry{"cheque", "cheque", "Chèque", "Chèque bancaire"},
        EnumEntry{"virement", "virement", "Virement", "Virement bancaire"},
    }};

private:
    Value value_;
};

} // namespace korvane

KORVANE_ENUM_STD_HASH(ModePaiement)
