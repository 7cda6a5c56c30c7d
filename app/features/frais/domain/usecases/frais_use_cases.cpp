/*
 * Carries out the fee operations between the screens and the repository: listing and saving
 * schedules, taking payments, searching them and loading a student's file. The two writing
 * operations validate first and end with a ValidationFailure holding all the field errors, so the
 * repository receives only data that passed. The reading operations pass their parameters on
 * without checks. A payment typed at the cash desk is first assembled into a Paiement, then
 * follows the same checked path as a ready-made one.
 */
#include "features/frais/domain/usecases/frais_use_cases.h"

#include "core/errors/failures.h"
#include "framework/async/clock.h"

#include <QRegularExpression>
#include <QSet>

namespace korvane {

// (Every await is on a named task: g++ 12 destroys temporaries of an awaited expression twice.)

namespace {

// A later text for a key replaces the earlier one and keeps its place.
void poser(FieldErrors& erreurs, const QString& cle, const QString& texte) {
    // A linear search over a list rather than a map, so errors keep the order in which the rules
    // found them.
    for (auto& [k, v] : erreurs) {
        if (k == cle) {
            v = texte;
            return;
        }
    }
    erreurs.emplace_back(cle, texte);
}

// A text made only of spaces counts as blank, so it fails the mandatory-field rules.
bool vide(const QString& texte) {
    return texte.trimmed().isEmpty();
}

bool vide(const std::optional<QString>& texte) {
    return !texte || vide(*texte);
}

// Builds the key of an error inside a list, counting from 0: the second line's amount gives
// "lignes[1].montant".
QString indice(const char* avant, qsizetype i, const char* apres = "") {
    return QString::fromLatin1(avant) + QString::number(i) + QString::fromLatin1(apres);
}

// An empty text is sent as no value: the receipt and the JSON then agree that there is none.
std::optional<QString> texteOuRienFraisUse(QString texte) {
    return texte.isEmpty() ? std::nullopt : std::optional<QString>(std::move(texte));
}

} // namespace

QCoro::Task<Result<std::vector<GrilleTarifaire>>>
ListerGrillesUseCase::call(ListerGrillesParams params) const {
    // The local shared pointer lives in the coroutine's frame and keeps the repository alive while
    // suspended, even if this use case is destroyed meanwhile. The other calls do the same.
    auto repository = repository_;
    auto awaited1 = repository->listerGrilles(params.anneeAcademique, true);
    co_return co_await std::move(awaited1);
}

FieldErrors CreerOuModifierGrilleUseCase::valider(const GrilleTarifaire& grille) {
    FieldErrors erreurs;
    if (vide(grille.classeId))
        poser(erreurs, QStringLiteral("classeId"), QStringLiteral("La classe est obligatoire."));
    if (vide(grille.anneeAcademique))
        poser(erreurs, QStringLiteral("anneeAcademique"),
              QStringLiteral("L'année académique est obligatoire."));
    if (vide(grille.etablissementId))
        poser(erreurs, QStringLiteral("etablissementId"), QStringLiteral("L'établissement est obligatoire."));
    if (grille.lignes.empty())
        poser(erreurs, QStringLiteral("lignes"), QStringLiteral("Au moins une ligne tarifaire est requise."));
    // Holds the keys of the lines already visited, so the error falls on the later line of a pair
    // and the first stays unmarked.
    QSet<QString> vues;
    for (qsizetype i = 0; i < qsizetype(grille.lignes.size()); ++i) {
        const LigneTarifaire& ligne = grille.lignes[std::size_t(i)];
        if (vide(ligne.libelle))
            poser(erreurs, indice("lignes[", i, "].libelle"), QStringLiteral("Le libellé est obligatoire."));
        if (ligne.montant < 1)
            poser(erreurs, indice("lignes[", i, "].montant"), QStringLiteral("Le montant doit être > 0."));
        // The label is compared without outer spaces or case: " Tenue " and "tenue" clash under
        // one fee kind, but the same label under two kinds is accepted.
        const QString cle = ligne.type.code() + QLatin1Char('|') + ligne.libelle.trimmed().toLower();
        if (vues.contains(cle))
            poser(erreurs, indice("lignes[", i, "]"),
                  QStringLiteral("Doublon : « ") + ligne.libelle + QStringLiteral(" » (") +
                      ligne.type.libelle() + QStringLiteral(") existe déjà."));
        // Added even when the line has errors, so two lines of one kind with blank labels are also
        // reported as duplicates.
        vues.insert(cle);
    }
    return erreurs;
}

QCoro::Task<Result<Recorded<GrilleTarifaire>>>
CreerOuModifierGrilleUseCase::call(GrilleTarifaire grille) const {
    FieldErrors erreurs = valider(grille);
    if (!erreurs.empty())
        co_return fail(ValidationFailure::make(QStringLiteral("La grille tarifaire contient des erreurs."),
                                               std::move(erreurs)));
    auto repository = repository_;
    // The id decides between creation and modification, and must be read before the schedule is
    // moved into the call.
    if (grille.id.isEmpty()) {
        auto awaited2 = repository->creerGrille(std::move(grille));
        co_return co_await std::move(awaited2);
    }
    auto awaited3 = repository->modifierGrille(std::move(grille));
    co_return co_await std::move(awaited3);
}

FieldErrors EncaisserPaiementUseCase::valider(const Paiement& paiement, const QDateTime& maintenant) {
    FieldErrors erreurs;
    if (vide(paiement.eleveId))
        poser(erreurs, QStringLiteral("eleveId"), QStringLiteral("L'élève est obligatoire."));
    if (vide(paiement.etablissementId))
        poser(erreurs, QStringLiteral("etablissementId"), QStringLiteral("L'établissement est obligatoire."));
    if (vide(paiement.anneeAcademique))
        poser(erreurs, QStringLiteral("anneeAcademique"),
              QStringLiteral("L'année académique est obligatoire."));
    if (vide(paiement.encaissePar))
        poser(erreurs, QStringLiteral("encaissePar"),
              QStringLiteral("L'identifiant du caissier est obligatoire."));
    if (paiement.montantTotal < 1)
        poser(erreurs, QStringLiteral("montantTotal"),
              QStringLiteral("Le montant doit être supérieur à 0 FCFA."));
    if (paiement.allocations.empty())
        poser(erreurs, QStringLiteral("allocations"),
              QStringLiteral(
                  "Au moins une allocation est requise (à quel frais ce paiement s'applique-t-il ?)."));
    // Every allocation enters the sum, including those rejected below, so the comparison with the
    // total covers the list as entered.
    MontantSum somme;
    for (qsizetype i = 0; i < qsizetype(paiement.allocations.size()); ++i) {
        const AllocationPaiement& allocation = paiement.allocations[std::size_t(i)];
        somme += allocation.montant;
        if (allocation.montant < 1)
            poser(erreurs, indice("allocations[", i, "]"),
                  QStringLiteral("Le montant alloué doit être supérieur à 0."));
        if (vide(allocation.ligneTarifaireId))
            poser(erreurs, indice("allocations[", i, "].ligne"),
                  QStringLiteral("La ligne tarifaire ciblée est obligatoire."));
    }
    // This shares the key "allocations" with the empty-list rule above. With no allocations and a
    // total of 5000, the sum is 0, so this text replaces the earlier one; the earlier one stays
    // only when the total is 0.
    if (somme.wide() != paiement.montantTotal.francs())
        poser(erreurs, QStringLiteral("allocations"),
              QStringLiteral("La somme des allocations (") + QString::number(somme.value().francs()) +
                  QStringLiteral(") ne correspond pas au montant total (") +
                  QString::number(paiement.montantTotal.francs()) + QStringLiteral(" FCFA)."));
    // Strictly later only: a payment dated exactly at `maintenant` passes, which matters because
    // assembled payments are stamped with the current time.
    if (paiement.datePaiement > maintenant)
        poser(erreurs, QStringLiteral("datePaiement"),
              QStringLiteral("La date de paiement ne peut pas être dans le futur."));
    // Cash is the only mode exempt; cheques and bank transfers need a reference just as the mobile
    // modes do.
    if (paiement.mode != ModePaiement::especes && vide(paiement.referenceTransaction))
        poser(erreurs, QStringLiteral("referenceTransaction"),
              QStringLiteral("La référence de transaction est obligatoire pour ") + paiement.mode.libelle() +
                  QStringLiteral("."));
    // Mobile modes need the sender's number on top of the reference. Outer spaces are dropped, but
    // eight digits written in spaced pairs are refused.
    if (paiement.mode.categorie() == QLatin1String("mobile_money")) {
        const QString telephone = paiement.numeroTelephoneEmetteur.value_or(QString()).trimmed();
        // Static, so the pattern is built once; [0-9] takes ASCII digits only.
        static const QRegularExpression huitChiffres(QStringLiteral("^[0-9]{8}$"));
        if (telephone.isEmpty())
            poser(erreurs, QStringLiteral("numeroTelephoneEmetteur"),
                  QStringLiteral("Le numéro de téléphone émetteur est obligatoire pour ") +
                      paiement.mode.libelle() + QStringLiteral("."));
        else if (telephone.size() != 8 || !huitChiffres.match(telephone).hasMatch())
            poser(erreurs, QStringLiteral("numeroTelephoneEmetteur"),
                  QStringLiteral("Le téléphone doit comporter exactement 8 chiffres."));
    }
    return erreurs;
}

QCoro::Task<Result<Recorded<Paiement>>> EncaisserPaiementUseCase::call(Paiement paiement) const {
    // The errors are worked out before the payment is moved away, and any error ends the call with
    // nothing recorded.
    FieldErrors erreurs = valider(paiement, async::clock().nowUtc());
    if (!erreurs.empty())
        co_return fail(
            ValidationFailure::make(QStringLiteral("Le paiement contient des erreurs."), std::move(erreurs)));
    auto repository = repository_;
    auto awaited4 = repository->enregistrerPaiement(std::move(paiement));
    co_return co_await std::move(awaited4);
}

Paiement EncaisserPaiementUseCase::assembler(EncaissementParams params, const QDateTime& maintenant) {
    // The id and receipt number stay empty here, since the repository assigns them.
    Paiement paiement;
    paiement.eleveId = std::move(params.eleveId);
    paiement.anneeAcademique = std::move(params.anneeAcademique);
    paiement.etablissementId = std::move(params.etablissementId);
    SaisiePaiement& saisie = params.saisie;
    paiement.montantTotal = saisie.montant;
    paiement.mode = saisie.mode;
    paiement.statut = StatutPaiement::enregistre;
    paiement.datePaiement = maintenant;
    // Copied first, then moved on the next line; in the reverse order the cashier's id would be
    // taken from a string already moved from.
    paiement.encaissePar = params.caissierId;
    paiement.creePar = std::move(params.caissierId);
    paiement.allocations = std::move(saisie.allocations);
    // An empty reference becomes no value, which cash accepts and the other modes refuse in
    // valider.
    paiement.referenceTransaction = texteOuRienFraisUse(std::move(saisie.reference));
    paiement.numeroTelephoneEmetteur = texteOuRienFraisUse(std::move(saisie.telephone));
    paiement.observations = texteOuRienFraisUse(std::move(saisie.observations));
    return paiement;
}

QCoro::Task<Result<Recorded<Paiement>>> EncaisserPaiementUseCase::call(EncaissementParams params) const {
    // The payment is dated here, then the called overload reads the clock again to check it, so
    // the date is set before the moment it is compared with.
    auto awaited = call(assembler(std::move(params), async::clock().nowUtc()));
    co_return co_await std::move(awaited);
}

QCoro::Task<Result<std::vector<Paiement>>> RechercherPaiementsUseCase::call(FiltrePaiements filtre) const {
    auto repository = repository_;
    // The filter goes through as given; its meaning is left to the repository.
    auto awaited5 = repository->rechercherPaiements(std::move(filtre));
    co_return co_await std::move(awaited5);
}

QCoro::Task<Result<DossierFinancier>>
ObtenirDossierEleveUseCase::call(ObtenirDossierEleveParams params) const {
    auto repository = repository_;
    // The repository takes the year before the student, while the parameter struct lists them the
    // other way round. Both are QString, so a swap would compile unnoticed.
    auto awaited6 = repository->obtenirDossierEleve(params.anneeAcademique, params.eleveId);
    co_return co_await std::move(awaited6);
}

} // namespace korvane
