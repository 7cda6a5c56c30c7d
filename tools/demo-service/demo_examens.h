#pragma once

#include <QDateTime>

namespace korvane::demo {

class DemoSchool;

// The school's exam rooms (and one shared room without establishment), a subject without
// establishment, and four exams of the clock's year: one published, one planned with its
// convocations, one planned without, one cancelled.
void seedExamens(DemoSchool& school, const QDateTime& now);

} // namespace korvane::demo
