#pragma once

#include <QDateTime>

namespace korvane::demo {

class DemoSchool;

// The school's SMS templates (three manual ones, two of the four automatic ones) and a few
// messages of the queue in every status.
void seedCommunication(DemoSchool& school, const QDateTime& now);

} // namespace korvane::demo
