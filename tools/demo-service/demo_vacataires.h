#pragma once

#include <QDateTime>

namespace korvane::demo {

class DemoSchool;

// Three contracts of the school (two active, one suspended) with their sessions of this month and
// the last; last month's statement closed with one line paid and one to pay, the month before
// closed and paid.
void seedVacataires(DemoSchool& school, const QDateTime& now);

} // namespace korvane::demo
