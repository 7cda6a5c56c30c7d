#pragma once

#include "features/frais/domain/repositories/frais_repository.h"

#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace korvane::test {

// The one stand-in for the fee repository: answers as told and records what reached it.
// Payments are listed from `paiements`; writes give back what they were given; files and
// status changes are not found unless an answer is set. With `reel`, every operation that has
// no answer of its own here goes to that repository unrecorded.
class FakeFraisRepository final : public FraisRepository {
public:
    // One line per call: "listerGrilles <année>[ actif]", "creerGrille", "modifierGrille <id>",
    // "enregistrerPaiement", "rechercherPaiements", "obtenirDossierEleve <élève> <année>",
    // "annuler|<par>|<motif>|<id>", "valider|<id>|<par>".
    std::vector<QString> calls;

    // The search: every filter it got, held while `retenir` is set (until `porte` times out),
    // a store failure with `echec`, the failure `refus`, an error raised with `erreur`; with `selonLesDates`
    // only the payments inside the filter's dates, as the store answers.
    std::vector<Paiement> paiements;
    std::vector<FiltrePaiements> filtres;
    std::optional<FiltrePaiements> dernierFiltre;
    int recherches = 0;
    bool retenir = false;
    QTimer porte;
    bool echec = false;
    FailurePtr refus;
    std::optional<QString> erreur;
    bool selonLesDates = false;

    std::vector<QString> anneesGrilles;

    // Files read: in all, and by "<élève>/<année>".
    int dossiers = 0;
    std::map<QString, int> dossiersParEleve;
    std::function<Result<DossierFinancier>(const QString& annee, const QString& eleveId)> dossier;

    // A payment taken fails with a server failure while `refuser` is set.
    bool refuser = false;
    std::function<Result<Paiement>(Paiement)> enregistrement;

    // The payment as stored after a cancellation or a validation.
    std::function<Result<Paiement>(const QString& paiementId)> apresChangement;

    // Every write that succeeds here is told as kept on this machine, not received by the service.
    bool differer = false;

    std::shared_ptr<FraisRepository> reel;

    QCoro::Task<Result<std::vector<GrilleTarifaire>>> listerGrilles(QString anneeAcademique,
                                                                    bool actif) override;
    QCoro::Task<Result<Recorded<GrilleTarifaire>>> creerGrille(GrilleTarifaire grille) override;
    QCoro::Task<Result<Recorded<GrilleTarifaire>>> modifierGrille(GrilleTarifaire grille) override;
    QCoro::Task<Result<Recorded<Paiement>>> enregistrerPaiement(Paiement paiement) override;
    QCoro::Task<Result<std::vector<Paiement>>> rechercherPaiements(FiltrePaiements filtre) override;
    QCoro::Task<Result<DossierFinancier>> obtenirDossierEleve(QString anneeAcademique,
                                                              QString eleveId) override;
    QCoro::Task<Result<Recorded<Paiement>>> annulerPaiement(QString annulePar, QString motif,
                                                            QString paiementId) override;
    QCoro::Task<Result<Recorded<Paiement>>> validerPaiement(QString paiementId, QString validePar) override;

private:
    QCoro::Task<Result<std::vector<GrilleTarifaire>>> grillesIci(QString annee, bool actif);
    QCoro::Task<Result<Recorded<GrilleTarifaire>>> grilleIci(QString call, GrilleTarifaire grille);
    QCoro::Task<Result<Recorded<Paiement>>> enregistrementIci(Paiement paiement);
    QCoro::Task<Result<std::vector<Paiement>>> rechercheIci(FiltrePaiements filtre);
    QCoro::Task<Result<DossierFinancier>> dossierIci(QString annee, QString eleveId);
    QCoro::Task<Result<Recorded<Paiement>>> changementIci(QString call, QString paiementId);
    // `fait` as told by `differer`.
    template <typename T> Result<Recorded<T>> enregistre(Result<T> fait) const {
        if (fait.isFailure())
            return fail(fait.failure());
        return Result<Recorded<T>>::success({std::move(fait.value()), differer});
    }
};

} // namespace korvane::test
