/*
 * Gives the rest of the application one asynchronous entry point to contracts, sessions, monthly
 * statements and payments. Each method returns a task whose Result holds either the typed value or
 * a failure, so callers test the Result instead of catching exceptions. The object's only state is
 * the shared data source.
 */
#pragma once

#include "core/errors/result.h"
#include "core/network/remote_call.h"
#include "features/vacataires/data/datasources/vacataires_remote_data_source.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace korvane::vacataires {

// The adjunct-teacher outcomes: the network kinds and 401 their fixed texts, the other statuses
// the answer's first detail or message, else the row's text; anything else raised (an answer of
// the wrong shape, no body) UnknownFailure.
extern const FailureTable vacatairesFailures;

// The adjunct-teacher resource as Results; never throws.
class VacatairesRepository {
public:
    // The pointer must not be null: the methods dereference it without a check.
    explicit VacatairesRepository(std::shared_ptr<VacatairesRemoteDataSource> source);

    QCoro::Task<Result<std::vector<ContratVacation>>> listerContrats();
    QCoro::Task<Result<ContratVacation>> creerContrat(CreateContratPayload payload);
    QCoro::Task<Result<std::vector<EnseignantLeger>>> listerEnseignants();
    QCoro::Task<Result<std::vector<SeanceVacation>>> listerSeances(QString contratId);
    QCoro::Task<Result<qint64>> saisirSeances(QString contratId, QString etablissementId, std::vector<SeanceItem> seances);
    QCoro::Task<Result<Unit>> supprimerSeance(QString seanceId);
    QCoro::Task<Result<EtatVacation>> etatMensuel(QString moisPaie, std::optional<QString> etablissementId);
    // The lines replace nothing in the caller's copy of the statement; the number in the Result is
    // all that comes back.
    QCoro::Task<Result<qint64>> saisirEtat(QString moisPaie, std::vector<SaisieLigneVacation> lignes, std::optional<QString> etablissementId);
    QCoro::Task<Result<QStringList>> definirColonnes(QStringList colonnes, std::optional<QString> etablissementId);
    QCoro::Task<Result<Unit>> cloturerEtat(QString moisPaie, std::optional<QString> etablissementId);
    QCoro::Task<Result<Unit>> rouvrirEtat(QString moisPaie, QString motif, std::optional<QString> etablissementId);
    // Passing std::nullopt for contratIds is not the same as passing an empty list, so choose
    // deliberately between the two.
    QCoro::Task<Result<std::vector<PaiementVacation>>> payerEtat(QString moisPaie, std::optional<QStringList> contratIds, std::optional<QString> etablissementId, QString mode, QString referenceTransaction);
    QCoro::Task<Result<std::vector<PaiementVacation>>> quittancesContrat(QString contratId);
    QCoro::Task<Result<QuittanceVacation>> quittanceDetail(QString paiementId);
    QCoro::Task<Result<PaiementVacation>> annulerPaiement(QString paiementId, QString motif);
    QCoro::Task<Result<std::vector<EtablissementLeger>>> listerEtablissements();

private:
    // Shared because each running call takes its own reference; with sole ownership here,
    // destroying the repository would free the source under a pending request.
    std::shared_ptr<VacatairesRemoteDataSource> source_;
};

} // namespace korvane::vacataires
