/*
 * Reads a payment mode from its code, with two earlier codes mapped by hand, and sorts the modes
 * into cash-desk groups.
 */
#include "features/frais/domain/entities/mode_paiement.h"

namespace korvane {

std::optional<ModePaiement> ModePaiement::fromCode(const QString& code) {
    if (code == QLatin1String("orange_money"))
        return nitaTransfert;
    if (code == QLatin1String("moov_money"))
        return amanata;
    return Enumeration<ModePaiement>::fromCode(code);
}

QString ModePaiement::categorie() const {
    switch (value_) {
    case especes:
        return QStringLiteral("especes");
    case nitaTransfert:
    case amanata:
    case airtelMoney:
        return QStringLiteral("mobile_money");
    case cheque:
    case virement:
        break;
    }
    // Cheque and virement leave the switch and land here, as would a value outside the enum.
    return QStringLiteral("banque");
}

} // namespace korvane
