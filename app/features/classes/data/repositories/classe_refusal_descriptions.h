#pragma once

#include "core/sync/refusal_descriptions.h"

namespace korvane {

// How a refused change of a class is named to its author (see RefusalDescriptions): by its name.
QString decrireClasseRefusee(sql::Connection& c, const RefusedChange& change);

} // namespace korvane
