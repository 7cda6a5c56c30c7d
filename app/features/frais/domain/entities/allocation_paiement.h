#pragma once

#include <QString>

namespace korvane {

// The share of a payment that goes to one fee line.
struct AllocationPaiement {
    QString ligneTarifaireId;
    qint64 montant = 0;

    friend bool operator==(const AllocationPaiement&, const AllocationPaiement&) = default;
};

} // namespace korvane
