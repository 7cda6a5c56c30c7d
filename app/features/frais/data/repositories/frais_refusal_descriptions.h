#pragma once

#include "core/sync/refusal_descriptions.h"

namespace korvane {

// How a refused change of a payment and of a fee schedule is named to its author (see
// RefusalDescriptions): a payment by its receipt number, student and amount; a schedule by its
// class; an instalment generation by what it followed.
QString decrirePaiementRefuse(sql::Connection& c, const RefusedChange& change);
QString decrireGrilleRefusee(sql::Connection& c, const RefusedChange& change);
QString decrireGenerationRefusee(sql::Connection& c, const RefusedChange& change);

} // namespace korvane
