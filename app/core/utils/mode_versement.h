#pragma once

#include "core/utils/enumeration.h"

#include <array>

namespace korvane {

// The payment modes of staff and adjunct-teacher payments, in the order the forms offer them.
class ModeVersement : public Enumeration<ModeVersement> {
public:
    enum Value { especes, nitaTransfert, amanata, airtelMoney, mobileMoney, cheque, virement, carte };
    static constexpr const char* kNomType = "ModeVersement";
    static constexpr std::array<EnumEntry, 8> kEntries{{
        {"especes", "especes", "Espèces"},
        {"nitaTransfert", "nita_transfert", "Nita transfert"},
        {"amanata", "amanata", "Amanata"},
        {"airtelMoney", "airtel_money", "Airtel Money"},
        {"mobileMoney", "mobile_money", "Mobile Money (autre)"},
        {"cheque", "cheque", "Chèque"},
        {"virement", "virement", "Virement"},
        {"carte", "carte", "Carte"},
    }};

    constexpr ModeVersement(Value v = especes)
        : value_(v) {}
    constexpr Value value() const { return value_; }
    friend constexpr bool operator==(ModeVersement, ModeVersement) = default;

    // The label of `code`, or the code itself when it is none of the list.
    static QString libelleDe(const QString& code);

private:
    Value value_;
};

} // namespace korvane
