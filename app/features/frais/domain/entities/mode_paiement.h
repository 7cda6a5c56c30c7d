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

    struct Entry : EnumEntry {
        // The icon every page draws the mode with (app/assets/icons).
        const char* icone;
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
    QString icone() const { return QString::fromUtf8(entry().icone); }

    static constexpr const char* kNomType = "ModePaiement";
    static constexpr std::array<Entry, 6> kEntries{{
        {{"especes", "especes", "Espèces", "Paiement en espèces à la caisse"}, "payments"},
        {{"nitaTransfert", "nita_transfert", "Nita transfert", "Paiement par transfert Nita"}, "smartphone"},
        {{"amanata", "amanata", "Amanata", "Paiement par transfert Amanata"}, "smartphone"},
        {{"airtelMoney", "airtel_money", "Airtel Money", "Paiement via Airtel Money Niger"}, "smartphone"},
        {{"cheque", "cheque", "Chèque", "Chèque bancaire"}, "receipt"},
        {{"virement", "virement", "Virement", "Virement bancaire"}, "account_balance"},
    }};

private:
    Value value_;
};

} // namespace korvane

KORVANE_ENUM_STD_HASH(ModePaiement)
