#pragma once

#include <QString>
#include <QtGlobal>

namespace korvane {

// Clock-made ids for records created on this device ("eleve_<µs>", "cls_<ms>", ...). Each unit
// keeps its own sequence: the next value is the larger of the clock's current value in that unit
// and the last value handed out plus one, so ids strictly increase within a run even when the
// clock stands still or steps back. The time comes from async::clock().
//
//   const QString id = ClockIdGenerator::microseconds(QStringLiteral("eleve_"));
//   const QString parentId = QStringLiteral("parent_%1_%2").arg(i).arg(ClockIdGenerator::nextMicroseconds());
class ClockIdGenerator {
public:
    static qint64 nextMicroseconds();
    static qint64 nextMilliseconds();

    // The prefix followed by the next value in decimal digits.
    static QString microseconds(const QString& prefix);
    static QString milliseconds(const QString& prefix);
};

} // namespace korvane
