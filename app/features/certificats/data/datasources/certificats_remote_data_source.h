#pragma once

#include "features/certificats/data/models/certificat_mapper.h"
#include "features/certificats/domain/entities/certificat_entities.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace korvane {

class ApiClient;

// The certificates resource and the issue dialog's look-ups; raises the HTTP client's errors
// and json::JsonShapeError for an answer of the wrong shape.
class CertificatsRemoteDataSource {
public:
    virtual ~CertificatsRemoteDataSource() = default;
    virtual QCoro::Task<std::vector<Certificat>> lister() = 0;
    virtual QCoro::Task<Certificat> creer(CreateCertificatPayload payload) = 0;
    virtual QCoro::Task<Certificat> revoquer(QString id, QString motif) = 0;
    // A verdict from a success, or from a 404 whose body is a JSON object (an unknown number);
    // every other error is raised.
    virtual QCoro::Task<VerificationCertificat> verifier(QString numero) = 0;
    virtual QCoro::Task<std::vector<certificats::EleveLeger>> listerEleves(QString etablissementId) = 0;
    virtual QCoro::Task<std::vector<certificats::EtablissementLeger>> listerEtablissements() = 0;
};

class CertificatsRemoteDataSourceImpl final : public CertificatsRemoteDataSource {
public:
    explicit CertificatsRemoteDataSourceImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<std::vector<Certificat>> lister() override;
    QCoro::Task<Certificat> creer(CreateCertificatPayload payload) override;
    QCoro::Task<Certificat> revoquer(QString id, QString motif) override;
    QCoro::Task<VerificationCertificat> verifier(QString numero) override;
    QCoro::Task<std::vector<certificats::EleveLeger>> listerEleves(QString etablissementId) override;
    QCoro::Task<std::vector<certificats::EtablissementLeger>> listerEtablissements() override;

    // The path of a number's public verification: "/certificats/verify/<numero>", the trimmed
    // number as one encoded segment.
    static QString cheminVerification(const QString& numero);

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace korvane
