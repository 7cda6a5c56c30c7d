#pragma once

#include "core/network/api_client.h"
#include "features/frais/statistiques/domain/entities/situation_comptable.h"

#include <QString>

#include <memory>

#include <qcoro/qcorotask.h>

namespace korvane {

// The accounting situation of one academic year, online only. The client's http::HttpError
// reaches the caller unchanged (status and body); an answer without a body, or of the wrong
// shape, throws json::JsonShapeError.
QCoro::Task<SituationComptable> chargerSituationComptable(std::shared_ptr<ApiClient> api,
                                                          QString anneeAcademique);

} // namespace korvane
