#pragma once

#include "core/utils/montant.h"

#include <QString>

namespace korvane {

// The share of a payment that goes to one fee line.
struct AllocationPaiement {
    QString ligneTarifaireId;
    Montant montant;

    friend bool operator==(const AllocationPaiement&, const AllocationPaiement&) = default;
};

} // namespace korvane
