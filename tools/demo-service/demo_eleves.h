#pragma once

#include <QDateTime>
#include <QString>

namespace korvane::demo {

class DemoSchool;

// The classes of the clock's academic year (and two archived ones of the year before) and the
// students of the demonstration school, with their parents.
void seedEleves(DemoSchool& school, const QDateTime& now);

// "26-" in 2026-2027: the matricules of the year's enrolments begin with it.
QString prefixeMatricule(const QDateTime& now);

// The next free service matricule of the year, such as "26-0487".
QString prochainMatricule(DemoSchool& school, const QDateTime& now);

} // namespace korvane::demo
