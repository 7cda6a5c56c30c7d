#pragma once

#include "core/sync/refusal_descriptions.h"

namespace korvane {

// How a refused grade, subject or period is named to its author (see RefusalDescriptions): a grade
// by its student, subject and period; a subject by its label and code; a period by its label.
QString decrireNoteRefusee(sql::Connection& c, const RefusedChange& change);
QString decrireMatiereRefusee(sql::Connection& c, const RefusedChange& change);
QString decrirePeriodeRefusee(sql::Connection& c, const RefusedChange& change);

} // namespace korvane
