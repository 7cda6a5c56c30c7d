#pragma once

#include "features/lmd/data/lmd_suivi_service.h"

#include <qcoro/qcorotask.h>

#include <vector>

namespace korvane {

namespace state {
class ProviderScope;
}

// Prints the enrolment's transcripts of `semestres`, fetched one after the other in that order,
// as one document named "Releve_<name>_<S<numero> alone, else the year>". The first failure
// (request, reading, layout or dialog) stops everything, prints nothing and reaches the caller.
QCoro::Task<void> imprimerReleves(state::ProviderScope& scope, InscriptionSuivi inscription,
                                  std::vector<SemestreMaquette> semestres);

} // namespace korvane
