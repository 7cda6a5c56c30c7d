/*
 * Stands in for the fee repository, either answering from what a test sets or passing calls on to
 * `reel`. The public operations are plain functions that choose between the two and return the
 * task they get; the private coroutines record the call and build the answer. A call passed on
 * leaves no trace in `calls` or the counters. Writes that succeed here go through `enregistre`,
 * which marks them with `differer`.
 */
#include "support/fake_frais_repository.h"

#include "support/async_test.h"

#include <stdexcept>

namespace korvane::test {

QCoro::Task<Result<std::vector<GrilleTarifaire>>> FakeFraisRepository::listerGrilles(QString annee,
                                                                                     bool actif) {
    if (reel)
        return reel->listerGrilles(std::move(annee), actif);
    return grillesIci(std::move(annee), actif);
}

QCoro::Task<Result<Recorded<GrilleTarifaire>>> FakeFraisRepository::creerGrille(GrilleTarifaire grille) {
    if (reel)
        return reel->creerGrille(std::move(grille));
    return grilleIci(QStringLiteral("creerGrille"), std::move(grille));
}

QCoro::Task<Result<Recorded<GrilleTarifaire>>> FakeFraisRepository::modifierGrille(GrilleTarifaire grille) {
    if (reel)
        return reel->modifierGrille(std::move(grille));
    // The id is read before the grille is moved: argument evaluation order is not fixed, so
    // building this text inside the call could read an emptied id.
    const QString call = QStringLiteral("modifierGrille ") + grille.id;
    return grilleIci(call, std::move(grille));
}

QCoro::Task<Result<Recorded<Paiement>>> FakeFraisRepository::enregistrerPaiement(Paiement paiement) {
    // A set `enregistrement` keeps the payment here even with `reel`. `refuser` is looked at only
    // on the local path, so beside `reel` it counts only once `enregistrement` is set too.
    if (reel && !enregistrement)
        return reel->enregistrerPaiement(std::move(paiement));
    return enregistrementIci(std::move(paiement));
}

QCoro::Task<Result<std::vector<Paiement>>> FakeFraisRepository::rechercherPaiements(FiltrePaiements filtre) {
    if (reel)
        return reel->rechercherPaiements(std::move(filtre));
    return rechercheIci(std::move(filtre));
}

QCoro::Task<Result<DossierFinancier>> FakeFraisRepository::obtenirDossierEleve(QString annee,
                                                                               QString eleveId) {
    if (reel && !dossier)
        return reel->obtenirDossierEleve(std::move(annee), std::move(eleveId));
    return dossierIci(std::move(annee), std::move(eleveId));
}

QCoro::Task<Result<Recorded<Paiement>>> FakeFraisRepository::annulerPaiement(QString annulePar, QString motif,
                                                                             QString paiementId) {
    if (reel && !apresChangement)
        return reel->annulerPaiement(std::move(annulePar), std::move(motif), std::move(paiementId));
    // One call to arg with three values fills the places in a single pass, so a motif containing
    // "%1" is kept as written.
    const QString call = QStringLiteral("annuler|%1|%2|%3").arg(annulePar, motif, paiementId);
    return changementIci(call, std::move(paiementId));
}

QCoro::Task<Result<Recorded<Paiement>>> FakeFraisRepository::validerPaiement(QString paiementId,
                                                                             QString validePar) {
    if (reel && !apresChangement)
        return reel->validerPaiement(std::move(paiementId), std::move(validePar));
    const QString call = QStringLiteral("valider|%1|%2").arg(paiementId, validePar);
    return changementIci(call, std::move(paiementId));
}

QCoro::Task<Result<std::vector<GrilleTarifaire>>> FakeFraisRepository::grillesIci(QString annee, bool actif) {
    calls.push_back(QStringLiteral("listerGrilles ") + annee + (actif ? " actif" : ""));
    anneesGrilles.push_back(annee);
    co_return Result<std::vector<GrilleTarifaire>>::success({});
}

QCoro::Task<Result<Recorded<GrilleTarifaire>>> FakeFraisRepository::grilleIci(QString call,
                                                                              GrilleTarifaire grille) {
    calls.push_back(call);
    co_return enregistre(Result<GrilleTarifaire>::success(std::move(grille)));
}

QCoro::Task<Result<Recorded<Paiement>>> FakeFraisRepository::enregistrementIci(Paiement paiement) {
    calls.push_back(QStringLiteral("enregistrerPaiement"));
    // Refusal wins over `enregistrement`, which is then not called.
    if (refuser)
        co_return fail(ServerFailure::make(QStringLiteral("Erreur serveur")));
    if (enregistrement)
        co_return enregistre(enregistrement(std::move(paiement)));
    co_return enregistre(Result<Paiement>::success(std::move(paiement)));
}

QCoro::Task<Result<std::vector<Paiement>>> FakeFraisRepository::rechercheIci(FiltrePaiements filtre) {
    calls.push_back(QStringLiteral("rechercherPaiements"));
    ++recherches;
    filtres.push_back(filtre);
    dernierFiltre = filtre;
    // The filter is recorded before this wait, so a test can inspect it while the search is held;
    // the failures and `paiements` are read after it, so changes made meanwhile show in the
    // answer.
    if (retenir) {
        auto ouverture = nextTimeout(porte);
        co_await std::move(ouverture);
    }
    if (erreur)
        throw std::runtime_error(erreur->toStdString());
    if (echec)
        co_return fail(CacheFailure::standard());
    if (refus)
        co_return fail(refus);
    std::vector<Paiement> retenus;
    // Both bounds are inclusive and a missing one is open: with only `dateDebut` set, a payment
    // dated exactly then is kept and an earlier one dropped. No other field of the filter is
    // applied.
    for (const Paiement& p : paiements)
        if (!selonLesDates || ((!filtre.dateDebut || p.datePaiement >= *filtre.dateDebut) &&
                               (!filtre.dateFin || p.datePaiement <= *filtre.dateFin)))
            retenus.push_back(p);
    co_return Result<std::vector<Paiement>>::success(std::move(retenus));
}

QCoro::Task<Result<DossierFinancier>> FakeFraisRepository::dossierIci(QString annee, QString eleveId) {
    calls.push_back(QStringLiteral("obtenirDossierEleve ") + eleveId + " " + annee);
    ++dossiers;
    // A key seen for the first time starts at 0, so two readings of "e1" for "2025" leave 2 under
    // "e1/2025".
    ++dossiersParEleve[eleveId + "/" + annee];
    if (dossier)
        co_return dossier(annee, eleveId);
    co_return fail(NotFoundFailure::standard());
}

QCoro::Task<Result<Recorded<Paiement>>> FakeFraisRepository::changementIci(QString call, QString paiementId) {
    calls.push_back(call);
    // The function gets only the id, so one answer serves cancellation and validation; `calls`
    // tells them apart.
    if (apresChangement)
        co_return enregistre(apresChangement(paiementId));
    co_return fail(NotFoundFailure::standard());
}

} // namespace korvane::test
