/*
 * Decides whether an unsettled fee line is overdue by comparing local calendar days instead of
 * instants, so the time of day of a due date has no effect.
 */
#include "features/frais/domain/entities/etat_ligne_tarifaire.h"

#include "framework/async/clock.h"

namespace korvane {

QDate localDay(const QDateTime& instant) {
    // The conversion can change the day: 23:30 UTC is already the next day at UTC+1.
    return instant.timeSpec() == Qt::LocalTime ? instant.date() : instant.toLocalTime().date();
}

bool EtatLigneTarifaire::estEnRetard(const QDateTime& maintenant) const {
    if (estSolde() || !ligne.dateEcheance)
        return false;
    return localDay(maintenant) > localDay(*ligne.dateEcheance);
}

bool EtatLigneTarifaire::estEnRetard() const {
    return estEnRetard(async::clock().nowLocal());
}

} // namespace korvane
