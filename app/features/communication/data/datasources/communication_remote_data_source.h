#pragma once

#include "features/communication/data/models/communication_payloads.h"
#include "features/communication/domain/entities/communication_entities.h"

#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace korvane {

class ApiClient;

// The communication calls of the web service. Errors go up unchanged: the HTTP client's
// error, or json::JsonShapeError for an answer of the wrong shape.
class CommunicationRemoteDataSource {
public:
    virtual ~CommunicationRemoteDataSource() = default;
    virtual QCoro::Task<std::vector<Annonce>> listerAnnonces() = 0;
    virtual QCoro::Task<Annonce> creerAnnonce(CreateAnnoncePayload payload) = 0;
    virtual QCoro::Task<PublicationAnnonce> publierAnnonce(QString id) = 0;
    // The announcements addressed to the signed-in user, with their "lu".
    virtual QCoro::Task<std::vector<Annonce>> listerMesAnnonces() = 0;
    // GET "/annonces/non-lues": the signed-in user's unread announcements ("nonLues").
    virtual QCoro::Task<qint64> nombreNonLues() = 0;
    virtual QCoro::Task<> marquerLue(QString id) = 0;
    virtual QCoro::Task<std::vector<TemplateSms>> listerTemplates() = 0;
    // The new template's id; empty when the answer has none.
    virtual QCoro::Task<QString> creerTemplate(CreateTemplatePayload payload) = 0;
    virtual QCoro::Task<> modifierTemplate(QString id, bool actif) = 0;
    // The codes of the automatic templates created.
    virtual QCoro::Task<QStringList> activerSmsAuto() = 0;
    virtual QCoro::Task<> envoyerSms(EnvoyerSmsPayload payload) = 0;
    virtual QCoro::Task<RelanceRetards> relancerRetards() = 0;
    virtual QCoro::Task<HistoriqueSms> historiqueSms() = 0;
    virtual QCoro::Task<std::vector<communication::EtablissementLeger>> listerEtablissements() = 0;
};

class CommunicationRemoteDataSourceImpl : public CommunicationRemoteDataSource {
public:
    explicit CommunicationRemoteDataSourceImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<std::vector<Annonce>> listerAnnonces() override;
    QCoro::Task<Annonce> creerAnnonce(CreateAnnoncePayload payload) override;
    QCoro::Task<PublicationAnnonce> publierAnnonce(QString id) override;
    QCoro::Task<std::vector<Annonce>> listerMesAnnonces() override;
    QCoro::Task<qint64> nombreNonLues() override;
    QCoro::Task<> marquerLue(QString id) override;
    QCoro::Task<std::vector<TemplateSms>> listerTemplates() override;
    QCoro::Task<QString> creerTemplate(CreateTemplatePayload payload) override;
    QCoro::Task<> modifierTemplate(QString id, bool actif) override;
    QCoro::Task<QStringList> activerSmsAuto() override;
    QCoro::Task<> envoyerSms(EnvoyerSmsPayload payload) override;
    QCoro::Task<RelanceRetards> relancerRetards() override;
    QCoro::Task<HistoriqueSms> historiqueSms() override;
    QCoro::Task<std::vector<communication::EtablissementLeger>> listerEtablissements() override;

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace korvane
