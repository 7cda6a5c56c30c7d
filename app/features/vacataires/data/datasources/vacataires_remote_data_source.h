/*
 * Separates what callers may ask about adjunct teachers' contracts, hours and payments from the
 * HTTP code that does it. Callers can depend on the abstract class, so another implementation can
 * take the place of the HTTP one. Each operation is a coroutine whose result or exception arrives
 * when its task is awaited. Arguments are taken by value because a coroutine keeps its own copies
 * of them, whereas a reference could dangle once the caller's variable is gone.
 */
#pragma once

#include "features/vacataires/data/models/vacataires_payloads.h"
#include "features/vacataires/domain/entities/quittance_vacation.h"

#include <qcoro/qcorotask.h>

#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace korvane {
// A declaration is enough because the header only holds a shared_ptr to the class; includers are
// spared the network headers.
class ApiClient;
}

namespace korvane::vacataires {

// The adjunct-teacher resource of the web service; raises the HTTP client's errors unchanged and
// json::JsonShapeError for an answer of the wrong shape (an object expected and no body, too).
class VacatairesRemoteDataSource {
public:
    // Lets an implementation be destroyed through a pointer to this interface.
    virtual ~VacatairesRemoteDataSource() = default;
    // An answer without a recognisable list gives an empty vector, so empty does not prove that no
    // contract exists.
    virtual QCoro::Task<std::vector<ContratVacation>> listerContrats() = 0;
    virtual QCoro::Task<ContratVacation> creerContrat(CreateContratPayload payload) = 0;
    virtual QCoro::Task<std::vector<EnseignantLeger>> listerEnseignants() = 0;
    virtual QCoro::Task<std::vector<SeanceVacation>> listerSeances(QString contratId) = 0;
    // The number of sessions recorded.
    virtual QCoro::Task<qint64> saisirSeances(QString contratId, QString etablissementId,
                                              std::vector<SeanceItem> seances) = 0;
    // Carries no result: the end of the await means success and an exception means failure.
    virtual QCoro::Task<void> supprimerSeance(QString seanceId) = 0;
    // Without an establishment the filter is not sent, and the choice is left to the service.
    virtual QCoro::Task<EtatVacation> etatMensuel(QString moisPaie, std::optional<QString> etablissementId) = 0;
    // The number of lines recorded.
    virtual QCoro::Task<qint64> saisirEtat(QString moisPaie, std::vector<SaisieLigneVacation> lignes,
                                           std::optional<QString> etablissementId) = 0;
    // The column labels now in force.
    virtual QCoro::Task<QStringList> definirColonnes(QStringList colonnes, std::optional<QString> etablissementId) = 0;
    virtual QCoro::Task<void> cloturerEtat(QString moisPaie, std::optional<QString> etablissementId) = 0;
    // The reason is passed on unchecked, so a caller that requires one must test it first.
    virtual QCoro::Task<void> rouvrirEtat(QString moisPaie, QString motif, std::optional<QString> etablissementId) = 0;
    // One payment per receipt created; no contract ids pays every payable line of the month.
    virtual QCoro::Task<std::vector<PaiementVacation>> payerEtat(QString moisPaie, std::optional<QStringList> contratIds,
                                                                 std::optional<QString> etablissementId, QString mode,
                                                                 QString referenceTransaction) = 0;
    virtual QCoro::Task<std::vector<PaiementVacation>> quittancesContrat(QString contratId) = 0;
    // Expects the payment's id, as found in PaiementVacation::id, not the receipt number.
    virtual QCoro::Task<QuittanceVacation> quittanceDetail(QString paiementId) = 0;
    // Returns the payment as the service describes it after the cancellation; a copy held by the
    // caller is not updated.
    virtual QCoro::Task<PaiementVacation> annulerPaiement(QString paiementId, QString motif) = 0;
    virtual QCoro::Task<std::vector<EtablissementLeger>> listerEtablissements() = 0;
};

// Holds no state but the client, so calls do not depend on one another and each sends its own
// request.
class VacatairesRemoteDataSourceImpl final : public VacatairesRemoteDataSource {
public:
    explicit VacatairesRemoteDataSourceImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<std::vector<ContratVacation>> listerContrats() override;
    QCoro::Task<ContratVacation> creerContrat(CreateContratPayload payload) override;
    QCoro::Task<std::vector<EnseignantLeger>> listerEnseignants() override;
    QCoro::Task<std::vector<SeanceVacation>> listerSeances(QString contratId) override;
    QCoro::Task<qint64> saisirSeances(QString contratId, QString etablissementId,
                                      std::vector<SeanceItem> seances) override;
    QCoro::Task<void> supprimerSeance(QString seanceId) override;
    QCoro::Task<EtatVacation> etatMensuel(QString moisPaie, std::optional<QString> etablissementId) override;
    QCoro::Task<qint64> saisirEtat(QString moisPaie, std::vector<SaisieLigneVacation> lignes,
                                   std::optional<QString> etablissementId) override;
    QCoro::Task<QStringList> definirColonnes(QStringList colonnes, std::optional<QString> etablissementId) override;
    QCoro::Task<void> cloturerEtat(QString moisPaie, std::optional<QString> etablissementId) override;
    QCoro::Task<void> rouvrirEtat(QString moisPaie, QString motif, std::optional<QString> etablissementId) override;
    QCoro::Task<std::vector<PaiementVacation>> payerEtat(QString moisPaie, std::optional<QStringList> contratIds,
                                                         std::optional<QString> etablissementId, QString mode,
                                                         QString referenceTransaction) override;
    QCoro::Task<std::vector<PaiementVacation>> quittancesContrat(QString contratId) override;
    QCoro::Task<QuittanceVacation> quittanceDetail(QString paiementId) override;
    QCoro::Task<PaiementVacation> annulerPaiement(QString paiementId, QString motif) override;
    QCoro::Task<std::vector<EtablissementLeger>> listerEtablissements() override;

private:
    // Shared, not borrowed: each call copies the pointer so that the client outlasts its pending
    // request.
    std::shared_ptr<ApiClient> api_;
};

} // namespace korvane::vacataires
