/*
 * Builds the one-line location: commune "Niamey I", no department and region "Niamey" give "Niamey
 * I, Niamey", without an empty part between commas.
 */
#include "features/etablissements/domain/entities/etablissement.h"

#include <QStringList>

namespace korvane {

QString Etablissement::localisation() const {
    QStringList parties;
    if (commune && !commune->isEmpty())
        parties << *commune;
    if (departement && !departement->isEmpty())
        parties << *departement;
    parties << region;
    return parties.join(QStringLiteral(", "));
}

} // namespace korvane
