#pragma once

#include <QDateTime>

namespace korvane::demo {

class DemoSchool;

// Three programmes of the school (a licence with its levels and S1 to S4 templates, a master
// with its first level, a doctorat without levels) and eight students without class enrolled
// in the clock's year, one of them also the year before.
void seedLmd(DemoSchool& school, const QDateTime& now);

} // namespace korvane::demo
