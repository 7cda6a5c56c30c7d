/*
 * Builds an insert companion from the given id and two fixed texts, which stand in for the real
 * values.
 */
#include "core/school_register/etablissement_provisoire.h"

namespace korvane {

EtablissementsTableCompanion etablissementProvisoire(const QString& etablissementId) {
    return EtablissementsTableCompanion::insert(etablissementId, QStringLiteral("(en cours)"),
                                                QStringLiteral("secondaire"));
}

} // namespace korvane
