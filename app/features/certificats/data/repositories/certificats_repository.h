#pragma once

#include "core/errors/result.h"
#include "core/network/remote_call.h"
#include "features/certificats/data/datasources/certificats_remote_data_source.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace korvane {

// The certificates outcomes: each status with the answer's "message" before the row's text
// ("details" never read), 400 and the rest a server failure; an answer of the wrong shape
// UnknownFailure.
extern const FailureTable certificatsFailures;

// The certificates resource as Results; never throws.
class CertificatsRepository {
public:
    explicit CertificatsRepository(std::shared_ptr<CertificatsRemoteDataSource> source);

    QCoro::Task<Result<std::vector<Certificat>>> lister();
    QCoro::Task<Result<Certificat>> creer(CreateCertificatPayload payload);
    QCoro::Task<Result<Certificat>> revoquer(QString id, QString motif);
    QCoro::Task<Result<VerificationCertificat>> verifier(QString numero);
    QCoro::Task<Result<std::vector<certificats::EleveLeger>>> listerEleves(QString etablissementId);
    QCoro::Task<Result<std::vector<certificats::EtablissementLeger>>> listerEtablissements();

private:
    std::shared_ptr<CertificatsRemoteDataSource> source_;
};

} // namespace korvane
