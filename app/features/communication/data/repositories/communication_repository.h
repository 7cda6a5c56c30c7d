#pragma once

#include "core/errors/result.h"
#include "features/communication/data/datasources/communication_remote_data_source.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace korvane::http {
class HttpError;
}

namespace korvane {

// Runs the communication calls and gives a Result with a French message; never throws.
class CommunicationRepository {
public:
    explicit CommunicationRepository(std::shared_ptr<CommunicationRemoteDataSource> source);

    QCoro::Task<Result<qint64>> nombreNonLues();

    // The failure shown for an error of the HTTP client: its kind first, then its status and
    // the "message" or first "details" entry of its answer.
    static FailurePtr echecDe(const http::HttpError& error);

private:
    std::shared_ptr<CommunicationRemoteDataSource> source_;
};

} // namespace korvane
