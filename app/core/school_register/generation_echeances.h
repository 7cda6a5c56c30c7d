#pragma once

// The students' instalments, which the service generates when asked after a fee schedule is saved
// or students are assigned to a class: the request, and the change the queue carries behind the
// schedule or the assignment, so a run asks it too.

#include "core/network/api_client.h"
#include "core/sync/record_write.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>

namespace korvane {

inline const QString entiteEcheancier = QStringLiteral("echeancier");

// The generation behind a change of record `recordKey`: of a class's students ({"classeId"}) or of
// students ({"eleveIds"}).
RecordChange generationApresGrille(const QString& grilleId, const QString& recordKey, const QString& classeId);
RecordChange generationApresAffectation(const QString& eleveId, const QString& recordKey);

// POST "/frais/echeanciers/generer" with the change's payload; raises what the request raises.
QCoro::Task<> genererEcheances(std::shared_ptr<ApiClient> api, nlohmann::ordered_json corps);

} // namespace korvane
