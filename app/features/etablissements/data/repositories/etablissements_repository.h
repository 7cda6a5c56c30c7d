#pragma once

#include "core/errors/result.h"
#include "core/network/remote_call.h"
#include "features/etablissements/data/datasources/etablissements_remote_data_source.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace korvane {

// What every outcome of an establishments call gives: the network kinds and 401 their fixed
// texts, other statuses the answer's first detail or message, else the row's text.
extern const FailureTable etablissementsFailures;

// The establishments as Results; never throws. Transport errors go through
// etablissementsFailures, anything else is UnknownFailure.
class EtablissementsRepository {
public:
    explicit EtablissementsRepository(std::shared_ptr<EtablissementsRemoteDataSource> source);

    QCoro::Task<Result<std::vector<Etablissement>>> lister();
    QCoro::Task<Result<Etablissement>> creer(CreateEtablissementPayload payload);
    QCoro::Task<Result<Etablissement>> modifier(QString id, ModifierEtablissementPayload payload);

private:
    std::shared_ptr<EtablissementsRemoteDataSource> source_;
};

} // namespace korvane
