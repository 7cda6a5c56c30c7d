#pragma once

#include <QDateTime>

namespace korvane::demo {

class DemoSchool;

// Three certificates of the school for students of the year ("CERT-2025-000001" to
// "-000003"), the third revoked with its motive.
void seedCertificats(DemoSchool& school, const QDateTime& now);

} // namespace korvane::demo
