#pragma once

#include "framework/state/provider_scope.h"

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace korvane {

// Fetches the accounting situation of `anneeAcademique`, lays it out and hands it to the print
// dialog as "Situation comptable détaillée <year>". Gives the red text to show when the web
// service could not be read (its own "message" when it sent one), nothing otherwise. Any other
// failure (a malformed answer, the print dialog) reaches the caller.
QCoro::Task<std::optional<QString>> imprimerSituationComptable(state::ProviderScope& scope,
                                                               QString anneeAcademique);

} // namespace korvane
