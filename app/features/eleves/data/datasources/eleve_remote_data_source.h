#pragma once

#include "core/network/api_client.h"
#include "core/school_register/eleve_dto.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace korvane {

// The query of a student search.
struct EleveSearchQuery {
    qint64 limit = 1000;
    std::optional<QString> q{};
    std::optional<QString> classeId{};
    std::optional<QString> statut{}; // status name
    std::optional<QString> sexe{};   // sex code

    // "q" (untrimmed, only when not empty), "classeId", "statut", "sexe" when given, then "limit".
    http::Query toQueryParameters() const;
};

// A parent as the queue carries it behind its student's change ("parent"): the parents protocol's
// body under the parent's id, then its link to the student: "eleveId", "lien" (the kinship's
// server code), "estPrincipal".
nlohmann::ordered_json parentChangeJson(const QString& eleveId, const ParentDto& parent);

// The student resources of the web service. Operations raise http::HttpError (its cause is the
// AppException) or json::JsonShapeError for an answer of the wrong shape.
class EleveRemoteDataSource {
public:
    virtual ~EleveRemoteDataSource() = default;

    virtual QCoro::Task<std::vector<EleveDto>> rechercher(EleveSearchQuery query) = 0;
    virtual QCoro::Task<EleveDto> obtenirParId(QString id) = 0;
    virtual QCoro::Task<EleveDto> creer(EleveDto eleve) = 0;
    virtual QCoro::Task<EleveDto> modifier(EleveDto eleve) = 0;
    // PUT {"statut": status name}.
    virtual QCoro::Task<void> archiver(QString id, QString statut) = 0;
    // Each parent in turn: PUT, POST when the service does not know it (404), then the link.
    virtual QCoro::Task<void> enregistrerParents(QString eleveId, std::vector<ParentDto> parents) = 0;
};

class EleveRemoteDataSourceImpl final : public EleveRemoteDataSource {
public:
    explicit EleveRemoteDataSourceImpl(std::shared_ptr<ApiClient> apiClient);

    QCoro::Task<std::vector<EleveDto>> rechercher(EleveSearchQuery query) override;
    QCoro::Task<EleveDto> obtenirParId(QString id) override;
    QCoro::Task<EleveDto> creer(EleveDto eleve) override;
    QCoro::Task<EleveDto> modifier(EleveDto eleve) override;
    QCoro::Task<void> archiver(QString id, QString statut) override;
    QCoro::Task<void> enregistrerParents(QString eleveId, std::vector<ParentDto> parents) override;

private:
    std::shared_ptr<ApiClient> apiClient_;
};

} // namespace korvane
