#pragma once

#include "demo-service/demo_http.h"

#include <QDateTime>
#include <QString>

namespace korvane::demo {

class DemoSchool;

// Where the payroll lives.
inline const QString collectionEmployes = QStringLiteral("rhEmployes");
inline const QString collectionFichesPaie = QStringLiteral("rhFichesPaie");

// Eight staff of the school (six declared to the CNSS, seven with a contract) and two of the
// Lycée du Fleuve; for the month before the clock's, a paid payslip for each staff member of the
// school with a contract and one cancelled payslip, redone since.
void seedRh(DemoSchool& school, const QDateTime& now);

} // namespace korvane::demo
