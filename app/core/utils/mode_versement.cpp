/*
 * Labels are found through the inherited fromCode, an exact match.
 */
#include "core/utils/mode_versement.h"

namespace korvane {

QString ModeVersement::libelleDe(const QString& code) {
    const auto mode = fromCode(code);
    return mode ? mode->libelle() : code;
}

} // namespace korvane
