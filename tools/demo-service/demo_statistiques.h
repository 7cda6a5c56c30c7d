#pragma once

#include "demo-service/demo_http.h"

#include <QDateTime>
#include <QString>

namespace korvane::demo {

class DemoSchool;

// A percentage with one decimal, as the service rounds it (41.6 for 416 out of 1000).
double taux(qint64 part, qint64 total);

// The fee figures of a year for one establishment, reckoned student by student as their
// accounts are: the answer of "/frais/statistiques" and the totals the dashboard shows.
struct StatistiquesDemo {
    Json corps;
    qint64 net = 0;
    qint64 encaisse = 0;
    qint64 reste = 0;
    qint64 encaisseMois = 0;
    // The students the year's figures reckon, less those who left ("abandon", "transfere"), and
    // those still waiting for a class who enrolled that year.
    qint64 elevesInscrits = 0;
};

StatistiquesDemo statistiquesDemo(DemoSchool& school, const QString& etablissementId, const QString& annee,
                                  const QDateTime& now);

} // namespace korvane::demo
