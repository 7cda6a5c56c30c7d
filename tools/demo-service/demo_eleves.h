#pragma once

#include <QDateTime>
#include <QString>

namespace korvane::demo {

class DemoSchool;

// The classes of 2025-2026 and the students of the demonstration school, with their parents.
void seedEleves(DemoSchool& school, const QDateTime& now);

// The next free service matricule, such as "25-0487".
QString prochainMatricule(DemoSchool& school);

} // namespace korvane::demo
