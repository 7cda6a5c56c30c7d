#pragma once

#include "core/errors/result.h"
#include "features/etablissements/data/datasources/etablissements_remote_data_source.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace korvane::http {
class HttpError;
}

namespace korvane {

// The establishments as Results; never throws. Transport errors go through the table of
// etablissements_repository.cpp, anything else is UnknownFailure.
class EtablissementsRepository {
public:
    explicit EtablissementsRepository(std::shared_ptr<EtablissementsRemoteDataSource> source);

    QCoro::Task<Result<std::vector<Etablissement>>> lister();
    QCoro::Task<Result<Etablissement>> creer(CreateEtablissementPayload payload);
    QCoro::Task<Result<Etablissement>> modifier(QString id, ModifierEtablissementPayload payload);

    static FailurePtr echecDe(const http::HttpError& error);

private:
    std::shared_ptr<EtablissementsRemoteDataSource> source_;
};

} // namespace korvane
