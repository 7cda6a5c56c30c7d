#pragma once

#include "features/etablissements/data/models/etablissement_payloads.h"
#include "features/etablissements/domain/entities/etablissement.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace korvane {

class ApiClient;

// The establishments of the web service; raises the HTTP client's errors unchanged and
// json::JsonShapeError for an answer of the wrong shape.
class EtablissementsRemoteDataSource {
public:
    virtual ~EtablissementsRemoteDataSource() = default;
    virtual QCoro::Task<std::vector<Etablissement>> lister() = 0;
    virtual QCoro::Task<Etablissement> creer(CreateEtablissementPayload payload) = 0;
    virtual QCoro::Task<Etablissement> modifier(QString id, ModifierEtablissementPayload payload) = 0;
};

class EtablissementsRemoteDataSourceImpl final : public EtablissementsRemoteDataSource {
public:
    explicit EtablissementsRemoteDataSourceImpl(std::shared_ptr<ApiClient> api);

    // GET "/etablissements?limit=200": an array, or an object whose "items" is an array; any
    // other answer, an empty body included, is an empty list.
    QCoro::Task<std::vector<Etablissement>> lister() override;
    QCoro::Task<Etablissement> creer(CreateEtablissementPayload payload) override;
    QCoro::Task<Etablissement> modifier(QString id, ModifierEtablissementPayload payload) override;

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace korvane
