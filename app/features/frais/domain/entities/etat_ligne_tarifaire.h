#pragma once

#include "features/frais/domain/entities/ligne_tarifaire.h"
#include "features/frais/domain/entities/saturating_amount.h"

#include <QDateTime>

#include <algorithm>

namespace korvane {

// One fee line within a student's financial file: what aids cover of it and what was paid on it.
struct EtatLigneTarifaire {
    LigneTarifaire ligne;
    qint64 montant = 0;
    qint64 bourse = 0;
    qint64 remise = 0;
    qint64 paye = 0;

    // What is still to pay on the line, never below 0.
    qint64 remainingDue() const { return std::max<qint64>(0, saturate(open())); }
    bool estSolde() const { return open() < 1; }

    // Late once the whole due day has passed: from 00:00 (local time) of the day after the due
    // date, for an unsettled line that has one.
    bool estEnRetard(const QDateTime& maintenant) const;
    // The same at the current time of the process clock.
    bool estEnRetard() const;

    friend bool operator==(const EtatLigneTarifaire&, const EtatLigneTarifaire&) = default;

private:
    __int128 open() const { return __int128(montant) - bourse - remise - paye; }
};

// The local calendar day of an instant: what due dates and "late" compare on.
QDate localDay(const QDateTime& instant);

} // namespace korvane
