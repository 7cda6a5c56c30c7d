#pragma once

#include "core/errors/result.h"
#include "core/network/remote_call.h"
#include "features/lmd/data/datasources/lmd_remote_datasource.h"

#include <memory>
#include <vector>

namespace korvane {

// How the LMD programme calls fail, row by row.
const FailureTable& lmdFailures();

// The programme list and its creation as results; never throws.
class LmdRepository {
public:
    explicit LmdRepository(std::shared_ptr<LmdRemoteDataSource> source);

    QCoro::Task<Result<std::vector<ProgrammeLmd>>> listerProgrammes();
    QCoro::Task<Result<QString>> creerProgramme(CreateProgrammePayload payload);

private:
    std::shared_ptr<LmdRemoteDataSource> source_;
};

} // namespace korvane
