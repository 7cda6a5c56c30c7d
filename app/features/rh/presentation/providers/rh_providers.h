#pragma once

#include "core/errors/result.h"
#include "features/rh/data/repositories/rh_repository.h"
#include "features/rh/presentation/providers/rh_action_state.h"
#include "framework/state/notifier.h"
#include "framework/state/provider.h"

#include <QDate>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvane {

// Every payroll provider lives as long as the scope and starts afresh for another signed-in user.
extern const state::Provider<std::shared_ptr<RhRepository>> rhRepositoryProvider;
extern const state::FutureProvider<Result<std::vector<Employe>>> employesListeProvider;

// The chosen pay month, held as its first day; starts at the current month of the clock.
class MoisPaieNotifier final : public state::Notifier<QDate> {
public:
    QDate build() override;
    void set(const QDate& mois) { setState(QDate(mois.year(), mois.month(), 1)); }
};
extern const state::NotifierProvider<MoisPaieNotifier> moisPaieProvider;

// The payslips of the chosen month, without details; read again when the month changes.
extern const state::FutureProvider<Result<std::vector<FichePaie>>> fichesListeProvider;

// The establishments a user without one chooses from for the month's payslips.
extern const state::FutureProvider<Result<std::vector<EtablissementLeger>>> etablissementsProvider;

// The establishment chosen on the payslips tab; none until chosen, and none again for another user.
class EtabPaieNotifier final : public state::Notifier<std::optional<QString>> {
public:
    std::optional<QString> build() override;
    void set(std::optional<QString> etablissementId) { setState(std::move(etablissementId)); }
};
extern const state::NotifierProvider<EtabPaieNotifier> etabPaieProvider;

// The user's establishment, else the chosen one, else none. Never a staff member's: the staff
// list of a user without an establishment may span several.
std::optional<QString> etablissementCourant(const std::optional<QString>& etablissementUser,
                                            const std::optional<QString>& choisi);

// "2026-03"
QString moisCode(const QDate& mois);

// "12 fiche(s) générée(s) · 3 déjà faite(s) · sans contrat : Awa Diallo, Issa Moussa."
QString messageLot(const PayslipBatch& lot);

// What a payslip preparation gives back: no failure on success; on failure, whether the new
// contract was opened before the payslip was refused, so that a retry sends no second one.
struct PreparationPaie {
    FailurePtr failure;
    bool contratCree = false;
};

// Runs every payroll write, publishes its progress and reloads the lists it changed.
class RhActionNotifier final : public state::Notifier<RhActionState> {
public:
    RhActionState build() override { return RhIdle{}; }

    // These give the failure (the state back to RhIdle), or null on success.
    QCoro::Task<FailurePtr> creerEmploye(EmployePayload payload);
    QCoro::Task<FailurePtr> modifierEmploye(QString id, EmployePayload payload);
    QCoro::Task<PreparationPaie> preparerPaie(QString employeId, QString etablissementId, QString moisPaie,
                                              std::optional<CreateContratEmploiPayload> contrat,
                                              SaisieMois saisie);
    QCoro::Task<FailurePtr> genererPaieDuMois(QString etablissementId);
    // These report a failure as RhError.
    QCoro::Task<> verser(QString ficheId, QString modeVersement, QString reference);
    QCoro::Task<> annulerFiche(QString ficheId, QString motif);
    void reset() { setState(RhIdle{}); }

private:
    template <typename T>
    QCoro::Task<FailurePtr> _executer(std::function<QCoro::Task<Result<T>>()> appel,
                                      std::function<QString(const T&)> message, std::function<void()> apres);
};

extern const state::NotifierProvider<RhActionNotifier> rhActionProvider;

} // namespace korvane
