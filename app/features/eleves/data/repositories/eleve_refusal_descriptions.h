#pragma once

#include "core/sync/refusal_descriptions.h"

namespace korvane {

// How a refused change of a student (its record, its status, its class) and of a parent is named
// to its author (see RefusalDescriptions): by the name the change or the store gives.
QString decrireEleveRefuse(sql::Connection& c, const RefusedChange& change);
QString decrireParentRefuse(sql::Connection& c, const RefusedChange& change);

} // namespace korvane
