#pragma once

#include "core/errors/result.h"
#include "core/network/remote_call.h"
#include "features/rh/data/datasources/rh_remote_data_source.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace korvane {

// The payroll outcomes: the network kinds and 401 their fixed texts, the other statuses the
// answer's first detail or message, else the row's text; anything else raised (an answer of
// the wrong shape, no body) UnknownFailure.
extern const FailureTable rhFailures;

// The payroll resource as Results; never throws.
class RhRepository {
public:
    explicit RhRepository(std::shared_ptr<RhRemoteDataSource> source);

    QCoro::Task<Result<std::vector<Employe>>> listerEmployes();
    QCoro::Task<Result<Employe>> creerEmploye(EmployePayload payload);
    QCoro::Task<Result<Employe>> modifierEmploye(QString id, EmployePayload payload);
    QCoro::Task<Result<QString>> creerContrat(CreateContratEmploiPayload payload);
    QCoro::Task<Result<std::vector<FichePaie>>> listerFiches(QString moisPaie, bool details = false);
    QCoro::Task<Result<FichePaie>> detailFiche(QString id);
    QCoro::Task<Result<FichePaie>> genererFiche(GenererFichePayload payload);
    QCoro::Task<Result<PayslipBatch>> genererLot(QString moisPaie, QString etablissementId);
    QCoro::Task<Result<FichePaie>> verserFiche(QString id, QString modeVersement, QString reference);
    QCoro::Task<Result<FichePaie>> annulerFiche(QString id, QString motif);
    QCoro::Task<Result<LivrePaie>> livrePaie(QString moisPaie, QString etablissementId, QString groupe);
    QCoro::Task<Result<EtablissementPaie>> etablissement(QString etablissementId);
    QCoro::Task<Result<std::vector<EtablissementLeger>>> listerEtablissements();

private:
    std::shared_ptr<RhRemoteDataSource> source_;
};

} // namespace korvane
