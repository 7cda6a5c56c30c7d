#pragma once

#include "core/errors/result.h"
#include "features/communication/data/datasources/communication_remote_data_source.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace korvane::http {
class HttpError;
}

namespace korvane {

// Runs the communication calls and gives a Result with a French message; never throws. An answer
// of the wrong shape gives "Une erreur inattendue est survenue.".
class CommunicationRepository {
public:
    explicit CommunicationRepository(std::shared_ptr<CommunicationRemoteDataSource> source);

    QCoro::Task<Result<std::vector<Annonce>>> listerAnnonces();
    QCoro::Task<Result<Annonce>> creerAnnonce(CreateAnnoncePayload payload);
    QCoro::Task<Result<PublicationAnnonce>> publierAnnonce(QString id);
    QCoro::Task<Result<std::vector<Annonce>>> listerMesAnnonces();
    QCoro::Task<Result<qint64>> nombreNonLues();
    QCoro::Task<Result<Unit>> marquerLue(QString id);
    QCoro::Task<Result<std::vector<TemplateSms>>> listerTemplates();
    QCoro::Task<Result<QString>> creerTemplate(CreateTemplatePayload payload);
    QCoro::Task<Result<Unit>> modifierTemplate(QString id, bool actif);
    QCoro::Task<Result<QStringList>> activerSmsAuto();
    QCoro::Task<Result<Unit>> envoyerSms(EnvoyerSmsPayload payload);
    QCoro::Task<Result<RelanceRetards>> relancerRetards();
    QCoro::Task<Result<HistoriqueSms>> historiqueSms();
    QCoro::Task<Result<std::vector<communication::EtablissementLeger>>> listerEtablissements();

    // The failure shown for an error of the HTTP client: its kind first, then its status and
    // the "message" or first "details" entry of its answer.
    static FailurePtr echecDe(const http::HttpError& error);

private:
    std::shared_ptr<CommunicationRemoteDataSource> source_;
};

} // namespace korvane
