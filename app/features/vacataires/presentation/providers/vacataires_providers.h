#pragma once

#include "core/errors/result.h"
#include "features/vacataires/data/repositories/vacataires_repository.h"
#include "features/vacataires/presentation/providers/vac_action_state.h"
#include "framework/state/family.h"
#include "framework/state/notifier.h"
#include "framework/state/provider.h"

#include <QDate>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace korvane::vacataires {

// Every adjunct-teacher provider lives as long as the scope and starts afresh for another
// signed-in user.
extern const state::Provider<std::shared_ptr<VacatairesRepository>> vacatairesRepositoryProvider;

// The statement's month, held as its first day; starts at the month before the clock's.
class MoisVacationNotifier final : public state::Notifier<QDate> {
public:
    QDate build() override;
    void set(const QDate& mois) { setState(QDate(mois.year(), mois.month(), 1)); }
};
extern const state::NotifierProvider<MoisVacationNotifier> moisVacationProvider;

// The establishment picked on the statement page; none lets the web service take the user's.
class EtabVacationNotifier final : public state::Notifier<std::optional<QString>> {
public:
    std::optional<QString> build() override;
    void set(std::optional<QString> etablissementId) { setState(std::move(etablissementId)); }
};
extern const state::NotifierProvider<EtabVacationNotifier> etabVacationProvider;

extern const state::FutureProvider<Result<EtatVacation>> etatVacationProvider;
extern const state::FutureProvider<Result<std::vector<ContratVacation>>> contratsListeProvider;
extern const state::FutureProvider<Result<std::vector<EnseignantLeger>>> enseignantsProvider;
extern const state::Family<state::FutureProvider<Result<std::vector<SeanceVacation>>>, QString> seancesProvider;
extern const state::Family<state::FutureProvider<Result<std::vector<PaiementVacation>>>, QString>
    quittancesContratProvider;
extern const state::FutureProvider<Result<std::vector<EtablissementLeger>>> etablissementsProvider;

// "2026-03"
QString moisCodeVacation(const QDate& mois);

// What a payment gives back: the failure, or null and the payments created.
using PaiementEtat = std::pair<FailurePtr, std::vector<PaiementVacation>>;

// Runs every adjunct-teacher write, publishes its progress and reloads what it changed. Each
// action gives its failure (the state back to VacIdle), or null on success.
class VacActionNotifier final : public state::Notifier<VacActionState> {
public:
    VacActionState build() override { return VacIdle{}; }

    QCoro::Task<FailurePtr> creerContrat(CreateContratPayload payload);
    QCoro::Task<FailurePtr> saisirSeances(QString contratId, QString etablissementId, std::vector<SeanceItem> seances);
    QCoro::Task<FailurePtr> supprimerSeance(QString contratId, QString seanceId);
    QCoro::Task<FailurePtr> saisirEtat(std::vector<SaisieLigneVacation> lignes);
    QCoro::Task<FailurePtr> definirColonnes(QStringList colonnes);
    QCoro::Task<FailurePtr> cloturerEtat();
    QCoro::Task<FailurePtr> rouvrirEtat(QString motif);
    QCoro::Task<PaiementEtat> payerEtat(std::optional<QStringList> contratIds, QString mode, QString reference);
    QCoro::Task<FailurePtr> annulerPaiement(QString paiementId, QString motif);
    void reset() { setState(VacIdle{}); }

private:
    template <typename T>
    QCoro::Task<FailurePtr> _executer(std::function<QCoro::Task<Result<T>>()> appel,
                                      std::function<QString(const T&)> message, std::function<void()> apres);
};

extern const state::NotifierProvider<VacActionNotifier> vacActionProvider;

// "Rien à payer.", "Quittance Q-1 : net 50 000 FCFA", "3 quittances créées."
QString messagePaiement(const std::vector<PaiementVacation>& paiements);

} // namespace korvane::vacataires
