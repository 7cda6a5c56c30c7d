/*
 * Declares the asynchronous access to payroll data as an abstract interface, with one
 * implementation that goes through ApiClient. Callers hold the interface and await the returned
 * tasks, so another source can stand in for the network. Requests are described by the payload
 * types and results come back as domain entities, which keeps JSON out of these signatures.
 * Arguments are taken by value because a coroutine outlives the call expression: a reference could
 * dangle once the task is suspended.
 */
#pragma once

#include "features/rh/data/models/rh_payloads.h"
#include "features/rh/domain/entities/rh_entities.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace korvane {

// A forward declaration is enough here, since the header only holds a shared_ptr to the client.
class ApiClient;

// The payroll resource of the web service; raises the HTTP client's errors unchanged and
// json::JsonShapeError for an answer of the wrong shape (an object expected and no body, too).
class RhRemoteDataSource {
public:
    // Virtual so that an implementation can be destroyed through a pointer to the interface.
    virtual ~RhRemoteDataSource() = default;
    virtual QCoro::Task<std::vector<Employe>> listerEmployes() = 0;
    virtual QCoro::Task<Employe> creerEmploye(EmployePayload payload) = 0;
    virtual QCoro::Task<Employe> modifierEmploye(QString id, EmployePayload payload) = 0;
    // The new contract's id; empty when the answer has none.
    virtual QCoro::Task<QString> creerContrat(CreateContratEmploiPayload payload) = 0;
    virtual QCoro::Task<std::vector<FichePaie>> listerFiches(QString moisPaie, bool details) = 0;
    virtual QCoro::Task<FichePaie> detailFiche(QString id) = 0;
    virtual QCoro::Task<FichePaie> genererFiche(GenererFichePayload payload) = 0;
    virtual QCoro::Task<PayslipBatch> genererLot(QString moisPaie, QString etablissementId) = 0;
    // An empty reference is allowed and is then left out of the request.
    virtual QCoro::Task<FichePaie> verserFiche(QString id, QString modeVersement, QString reference) = 0;
    virtual QCoro::Task<FichePaie> annulerFiche(QString id, QString motif) = 0;
    virtual QCoro::Task<LivrePaie> livrePaie(QString moisPaie, QString etablissementId, QString groupe) = 0;
    virtual QCoro::Task<EtablissementPaie> etablissement(QString id) = 0;
    virtual QCoro::Task<std::vector<EtablissementLeger>> listerEtablissements() = 0;
};

// Holds no cache and no per-call state, so each call issues its own request.
class RhRemoteDataSourceImpl final : public RhRemoteDataSource {
public:
    explicit RhRemoteDataSourceImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<std::vector<Employe>> listerEmployes() override;
    QCoro::Task<Employe> creerEmploye(EmployePayload payload) override;
    QCoro::Task<Employe> modifierEmploye(QString id, EmployePayload payload) override;
    QCoro::Task<QString> creerContrat(CreateContratEmploiPayload payload) override;
    QCoro::Task<std::vector<FichePaie>> listerFiches(QString moisPaie, bool details) override;
    QCoro::Task<FichePaie> detailFiche(QString id) override;
    QCoro::Task<FichePaie> genererFiche(GenererFichePayload payload) override;
    QCoro::Task<PayslipBatch> genererLot(QString moisPaie, QString etablissementId) override;
    QCoro::Task<FichePaie> verserFiche(QString id, QString modeVersement, QString reference) override;
    QCoro::Task<FichePaie> annulerFiche(QString id, QString motif) override;
    QCoro::Task<LivrePaie> livrePaie(QString moisPaie, QString etablissementId, QString groupe) override;
    QCoro::Task<EtablissementPaie> etablissement(QString id) override;
    QCoro::Task<std::vector<EtablissementLeger>> listerEtablissements() override;

private:
    // Shared ownership matters: every pending call holds its own copy, so the client can outlive
    // this object.
    std::shared_ptr<ApiClient> api_;
};

} // namespace korvane
