#pragma once

#include "core/utils/montant.h"
#include "features/frais/domain/entities/ligne_tarifaire.h"

#include <QDateTime>

#include <algorithm>

namespace korvane {

// One fee line within a student's financial file: what aids cover of it and what was paid on it.
struct EtatLigneTarifaire {
    LigneTarifaire ligne;
    Montant montant;
    Montant bourse;
    Montant remise;
    Montant paye;

    // What is still to pay on the line, never below 0.
    Montant remainingDue() const { return std::max(Montant{0}, Montant::saturated(open())); }
    bool estSolde() const { return open() < 1; }

    // Late once the whole due day has passed: from 00:00 (local time) of the day after the due
    // date, for an unsettled line that has one.
    bool estEnRetard(const QDateTime& maintenant) const;
    // The same at the current time of the process clock.
    bool estEnRetard() const;

    friend bool operator==(const EtatLigneTarifaire&, const EtatLigneTarifaire&) = default;

private:
    __int128 open() const {
        MontantSum rest;
        rest += montant;
        rest -= bourse;
        rest -= remise;
        rest -= paye;
        return rest.wide();
    }
};

// The local calendar day of an instant: what due dates and "late" compare on.
QDate localDay(const QDateTime& instant);

} // namespace korvane
