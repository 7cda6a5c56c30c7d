#include "features/frais/data/repositories/frais_repository_impl.h"

#include "core/utils/app_logger.h"
#include "core/utils/clock_id_generator.h"
#include "core/utils/offline_first.h"
#include "features/frais/data/models/bourse_remise_mapper.h"
#include "features/frais/data/models/grille_tarifaire_mapper.h"
#include "features/frais/data/models/paiement_mapper.h"
#include "features/frais/data/repositories/frais_failures.h"
#include "framework/async/clock.h"

namespace korvane {

// (Every await is on a named task: g++ 12 destroys temporaries of an awaited expression twice.)

namespace {

using Parts = FraisRepositoryImpl::Parts;
using Json = nlohmann::ordered_json;

const QString entiteGrille = QStringLiteral("grille");
const QString entitePaiement = QStringLiteral("paiement");

FailurePtr aucuneGrille(const QString& anneeAcademique) {
    return NotFoundFailure::make(QStringLiteral("Aucune grille tarifaire ") + anneeAcademique +
                                 QStringLiteral(" pour la classe de cet élève."));
}

// Offline the store holds only the files opened online on this machine.
FailurePtr nonDisponibleHorsLigne() {
    return OfflineFailure::make(QStringLiteral(
        "Ce dossier n'est pas disponible hors ligne : il n'a pas encore été ouvert en ligne sur ce poste."));
}

FailurePtr sansClasse() {
    return NotFoundFailure::make(QStringLiteral("Cet élève n'est affecté à aucune classe."));
}

QCoro::Task<void> rafraichirGrillesEtapes(Parts parts, QString anneeAcademique) {
    auto awaited1 = parts.access.observe(parts.remote->listerGrilles(anneeAcademique, true));
    const std::vector<GrilleTarifaireDto> recues = co_await std::move(awaited1);
    std::vector<GrilleTarifaire> grilles;
    grilles.reserve(recues.size());
    for (const GrilleTarifaireDto& dto : recues)
        grilles.push_back(GrilleTarifaireDtoMapper::toEntity(dto));
    auto awaited2 = parts.local->cacherGrilles(std::move(grilles));
    co_await std::move(awaited2);
}

// Brings the local schedules of a year up to date; fails only when the service refuses this
// account the schedules.
QCoro::Task<void> rafraichirGrilles(Parts parts, QString anneeAcademique) {
    return refreshUnlessRefused(rafraichirGrillesEtapes(std::move(parts), std::move(anneeAcademique)),
                                QStringLiteral("Refresh grilles API échoué: "));
}

// Keeps a file read online for the cash desk's offline work; a failure only costs that.
QCoro::Task<void> garderPourHorsLigne(Parts parts, DossierServeur dossier) {
    const QString eleveId = dossier.eleveId;
    // A payment cancelled, validated or taken here and not applied by the service yet (waiting,
    // being sent, or held by its request) keeps its local row.
    FraisLocalDataSource::GarderLocal garderLocal;
    if (parts.queue)
        garderLocal = [queue = parts.queue](sql::Connection& c, const QString& id) {
            return queue->hasWaitingChange(c, SyncQueueDao::recordKey(entitePaiement, id));
        };
    auto copie =
        sideStep(parts.local->cacherDossier(std::move(dossier), std::move(garderLocal)),
                 QStringLiteral("Dossier de l'élève ") + eleveId + QStringLiteral(" non gardé hors ligne"));
    const std::optional<int> ecartes = co_await std::move(copie);
    if (ecartes && *ecartes > 0)
        appLogger().w(QStringLiteral("Dossier de l'élève ") + eleveId +
                      QStringLiteral(" gardé hors ligne sans ") + QString::number(*ecartes) +
                      QStringLiteral(" enregistrement(s) refusé(s) par la base locale"));
}

PaiementFilterCriteria criteresDeFraisRepository(const FiltrePaiements& filtre) {
    PaiementFilterCriteria criteres;
    if (filtre.mode)
        criteres.modes = QStringList{filtre.mode->code()};
    if (filtre.statut)
        criteres.statuts = QStringList{filtre.statut->code()};
    criteres.dateDebut = filtre.dateDebut;
    criteres.dateFin = filtre.dateFin;
    return criteres;
}

// The file built from the store on the student's own class: never another class's schedule.
QCoro::Task<Result<DossierFinancier>> lireDossierLocal(Parts parts, QString anneeAcademique,
                                                       QString eleveId) {
    auto awaited3 = parts.local->classeEleve(eleveId);
    const ClasseEleveLocale classe = co_await std::move(awaited3);
    if (!classe.eleveConnu || !parts.access.owns(classe.etablissementId))
        co_return fail(nonDisponibleHorsLigne());
    if (!classe.classeId)
        co_return fail(sansClasse());
    auto awaited4 = ownRows(parts.access, parts.local->listerGrilles(anneeAcademique, true));
    std::vector<GrilleTarifaire> grilles = co_await std::move(awaited4);
    auto it = std::find_if(grilles.begin(), grilles.end(),
                           [&](const GrilleTarifaire& g) { return g.classeId == *classe.classeId; });
    // No schedule here does not mean the class has none: the service alone can tell.
    if (it == grilles.end())
        co_return fail(nonDisponibleHorsLigne());
    auto awaited5 = parts.local->listerBourses(eleveId, anneeAcademique);
    std::vector<BourseElement> bourses = co_await std::move(awaited5);
    auto awaited6 = parts.local->listerRemises(eleveId, anneeAcademique);
    std::vector<RemiseElement> remises = co_await std::move(awaited6);
    auto awaited7 = parts.local->obtenirPaiementsEleve(eleveId, anneeAcademique);
    std::vector<Paiement> paiements = co_await std::move(awaited7);
    co_return Result<DossierFinancier>::success(
        DossierFinancier(std::move(*it), std::move(bourses), std::move(remises), std::move(paiements)));
}

QCoro::Task<Result<DossierFinancier>> dossierLocal(Parts parts, QString anneeAcademique, QString eleveId) {
    const QString contexte =
        QStringLiteral("Lecture locale du dossier de l'élève ") + eleveId + QStringLiteral(" échouée");
    auto lecture =
        localStep(lireDossierLocal(std::move(parts), std::move(anneeAcademique), eleveId), contexte);
    co_return co_await std::move(lecture);
}

// The schedule of a class from the service; none when the service has none (404).
QCoro::Task<std::optional<GrilleTarifaireDto>> grilleDuService(Parts parts, QString anneeAcademique,
                                                               QString classeId) {
    std::optional<GrilleTarifaireDto> grille;
    try {
        auto awaited29 =
            parts.access.observe(parts.remote->obtenirGrillePourClasse(anneeAcademique, classeId));
        grille = co_await std::move(awaited29);
    } catch (const http::HttpError& e) {
        if (e.statusCode() != 404)
            throw;
    }
    co_return grille;
}

// The file as the service has it, kept for offline use. Raises what the service raised. Its first
// request reads a student: only the fee requests after it speak for the fees.
QCoro::Task<Result<DossierFinancier>> dossierDuService(Parts parts, QString anneeAcademique,
                                                       QString eleveId) {
    auto awaited28 = parts.access.of(RecordFamily::eleves).observe(parts.remote->classeIdEleve(eleveId));
    const std::optional<QString> classeId = co_await std::move(awaited28);
    if (!classeId || classeId->trimmed().isEmpty())
        co_return fail(sansClasse());
    auto lectureGrille = grilleDuService(parts, anneeAcademique, *classeId);
    const std::optional<GrilleTarifaireDto> grille = co_await std::move(lectureGrille);
    if (!grille)
        co_return fail(aucuneGrille(anneeAcademique));
    auto awaited30 = parts.access.observe(parts.remote->listerBoursesRemises(anneeAcademique, eleveId));
    const std::vector<BourseRemiseDto> aides = co_await std::move(awaited30);
    std::vector<BourseElement> bourses;
    std::vector<RemiseElement> remises;
    for (const BourseRemiseDto& aide : aides) {
        if (!aide.actif)
            continue;
        if (aide.estBourse())
            bourses.push_back(BourseRemiseDtoMapper::toBourseEntity(aide));
        else
            remises.push_back(BourseRemiseDtoMapper::toRemiseEntity(aide));
    }
    auto awaited31 = parts.access.observe(parts.remote->rechercherPaiements(anneeAcademique, eleveId));
    const std::vector<PaiementDto> recus = co_await std::move(awaited31);
    std::vector<Paiement> paiements;
    paiements.reserve(recus.size());
    for (const PaiementDto& dto : recus)
        paiements.push_back(PaiementDtoMapper::toEntity(dto));
    DossierServeur recu;
    recu.eleveId = eleveId;
    recu.anneeAcademique = anneeAcademique;
    recu.grille = GrilleTarifaireDtoMapper::toEntity(*grille);
    recu.aides = aides;
    recu.paiements = paiements;
    auto cache = garderPourHorsLigne(parts, std::move(recu));
    co_await std::move(cache);
    co_return Result<DossierFinancier>::success(DossierFinancier(GrilleTarifaireDtoMapper::toEntity(*grille),
                                                                 std::move(bourses), std::move(remises),
                                                                 std::move(paiements)));
}

// One status change of a payment: what is written, sent and queued, and its texts.
struct ChangementStatut {
    StatutPaiement statut = StatutPaiement::enregistre;
    ValeursStatutPaiement valeurs;
    Json payload;
    QString avertissement;
    QString introuvable;
    std::function<QCoro::Task<PaiementDto>(FraisRemoteDataSource&)> envoyer;
};

// Local time without a zone, as the queue's readers expect it.
std::string heureLocale(const QDateTime& moment) {
    return moment.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
}

// A cancellation (with who cancelled) or a validation; the payload's keys keep the order the
// queue's readers know.
ChangementStatut changementDe(bool annulation, const QString& paiementId, ValeursStatutPaiement valeurs,
                              std::optional<QString> annulePar,
                              std::function<QCoro::Task<PaiementDto>(FraisRemoteDataSource&)> envoyer) {
    ChangementStatut changement;
    changement.statut = annulation ? StatutPaiement::annule : StatutPaiement::valide;
    changement.payload = Json::object();
    changement.payload["id"] = paiementId.toStdString();
    changement.payload["statut"] = annulation ? "annule" : "valide";
    if (valeurs.dateAnnulation)
        changement.payload["dateAnnulation"] = heureLocale(*valeurs.dateAnnulation);
    if (valeurs.motifAnnulation)
        changement.payload["motifAnnulation"] = valeurs.motifAnnulation->toStdString();
    if (annulePar)
        changement.payload["annulePar"] = annulePar->toStdString();
    if (valeurs.dateValidation)
        changement.payload["dateValidation"] = heureLocale(*valeurs.dateValidation);
    if (valeurs.validePar)
        changement.payload["validePar"] = valeurs.validePar->toStdString();
    changement.avertissement = annulation ? QStringLiteral("Annulation API échouée, enqueue: ")
                                          : QStringLiteral("Validation API échouée, enqueue: ");
    changement.introuvable = annulation ? QStringLiteral("Paiement introuvable après annulation.")
                                        : QStringLiteral("Paiement introuvable après validation.");
    changement.valeurs = std::move(valeurs);
    changement.envoyer = std::move(envoyer);
    return changement;
}

// Puts the payment back as read before a status change the service refused.
QCoro::Task<> remettreStatutPaiement(Parts parts, QString paiementId, std::optional<Paiement> avant) {
    if (!avant)
        co_return;
    auto retour = sideStep(parts.local->retablirStatutPaiement(*avant),
                           QStringLiteral("Paiement ") + paiementId +
                               QStringLiteral(" refusé, statut local non rétabli"),
                           log::Level::Error);
    co_await std::move(retour);
}

QCoro::Task<Result<Paiement>> changerStatut(Parts parts, QString paiementId, ChangementStatut changement) {
    auto droit = parts.access.refusal();
    if (FailurePtr refus = co_await std::move(droit))
        co_return fail(refus);
    const QString contexte =
        QStringLiteral("Changement de statut du paiement ") + paiementId + QStringLiteral(" échoué");
    // The change and its queue entry are one transaction: the entry is held while the change is
    // sent now, and waits for a run offline or behind an earlier change of the payment (its
    // creation above all).
    std::shared_ptr<SyncQueueDao::Hold> hold = newHold(parts.queue);
    auto ecriture = changeLocallyFirst<Paiement>(
        [parts, paiementId] { return parts.local->obtenirPaiement(paiementId); },
        [parts, paiementId] {
            return sendNowUnlessWaiting(parts.connectivity, parts.queue, entitePaiement, paiementId);
        },
        [parts, paiementId, changement, garde = std::weak_ptr<SyncQueueDao::Hold>(hold)](bool maintenant) {
            auto entree =
                queueEntry(parts.queue, entitePaiement, paiementId, QStringLiteral("update"),
                           changement.payload, maintenant ? garde : std::weak_ptr<SyncQueueDao::Hold>());
            return parts.local->mettreAJourStatutPaiement(changement.statut, paiementId, changement.valeurs,
                                                          std::move(entree));
        });
    auto local = localStep(std::move(ecriture), contexte);
    const Result<LocalFirst<Paiement>> etat = co_await std::move(local);
    if (etat.isFailure())
        co_return fail(etat.failure());

    if (etat.value().sendNow) {
        const std::optional<Paiement> avant = etat.value().before;
        auto envoi =
            sendHeld(fraisFailures(), parts.queue, std::move(hold), changement.envoyer(*parts.remote),
                     [parts, paiementId, avant] { return remettreStatutPaiement(parts, paiementId, avant); });
        const RemoteWrite<PaiementDto> ecrit = co_await std::move(envoi);
        if (ecrit.outcome == WriteOutcome::AcceptedUnreadable) {
            // Accepted all the same: the local row already holds the change.
            appLogger().w(QStringLiteral("Réponse illisible du service pour le paiement ") + paiementId,
                          ecrit.detail);
        } else if (ecrit.outcome == WriteOutcome::Refused) {
            appLogger().w(QStringLiteral("Changement de statut du paiement ") + paiementId +
                              QStringLiteral(" refusé par le service"),
                          ecrit.detail);
            co_return fail(ecrit.failure);
        } else if (ecrit.outcome == WriteOutcome::ToQueue) {
            appLogger().w(changement.avertissement + ecrit.detail);
        }
    }

    auto relecture = localStep(parts.local->obtenirPaiement(paiementId), contexte);
    Result<std::optional<Paiement>> apres = co_await std::move(relecture);
    if (apres.isFailure())
        co_return fail(apres.failure());
    if (!apres.value())
        co_return fail(NotFoundFailure::make(changement.introuvable));
    co_return Result<Paiement>::success(std::move(*apres.value()));
}

// Takes back a payment the service refused: no receipt may come out of it.
QCoro::Task<> retirerPaiementRefuse(Parts parts, QString paiementId) {
    auto retrait = sideStep(parts.local->supprimerPaiement(paiementId),
                            QStringLiteral("Paiement refusé ") + paiementId + QStringLiteral(" non retiré"),
                            log::Level::Error);
    co_await std::move(retrait);
}

} // namespace

QCoro::Task<Result<std::vector<GrilleTarifaire>>> FraisRepositoryImpl::listerGrilles(QString anneeAcademique,
                                                                                     bool) {
    const Parts parts = parts_;
    // Stored schedules are answered at once; an empty store waits for the service, or a first
    // opening would show "no schedule" until the next reload.
    auto lecture = offlineFirstList<GrilleTarifaire>(
        fraisFailures(), parts.access,
        [parts, anneeAcademique] { return parts.local->listerGrilles(anneeAcademique, true); },
        *parts.connectivity, [parts, anneeAcademique] { return rafraichirGrilles(parts, anneeAcademique); },
        std::chrono::milliseconds::zero(), QStringLiteral("Lecture des grilles locales échouée"));
    co_return co_await std::move(lecture);
}

QCoro::Task<Result<GrilleTarifaire>> FraisRepositoryImpl::creerGrille(GrilleTarifaire grille) {
    return enregistrerGrille(std::move(grille), true);
}

QCoro::Task<Result<GrilleTarifaire>> FraisRepositoryImpl::modifierGrille(GrilleTarifaire grille) {
    return enregistrerGrille(std::move(grille), false);
}

QCoro::Task<Result<GrilleTarifaire>> FraisRepositoryImpl::enregistrerGrille(GrilleTarifaire grille,
                                                                            bool creation) {
    const Parts parts = parts_;
    auto droit = parts.access.refusal();
    if (FailurePtr refus = co_await std::move(droit))
        co_return fail(refus);
    if (grille.id.isEmpty())
        grille.id = ClockIdGenerator::milliseconds(QStringLiteral("grille_"));
    const QString operation = creation ? QStringLiteral("create") : QStringLiteral("update");
    const auto ecrire = [parts, grille, operation](bool enLigne) {
        if (enLigne)
            return parts.local->cacherGrille(grille);
        const Json payload = GrilleTarifaireEntityMapper::toDto(grille).toJson();
        return parts.local->cacherGrille(
            grille, queueEntry(parts.queue, entiteGrille, grille.id, operation, payload));
    };
    auto ecriture = changeLocallyFirst<GrilleTarifaire>(
        [parts, id = grille.id] { return parts.local->obtenirGrille(id); },
        [parts] { return parts.connectivity->isConnected(); }, ecrire);
    auto local = localStep(std::move(ecriture), QStringLiteral("Enregistrement local de la grille ") +
                                                    grille.id + QStringLiteral(" échoué"));
    const Result<LocalFirst<GrilleTarifaire>> avant = co_await std::move(local);
    if (avant.isFailure())
        co_return fail(avant.failure());
    if (!avant.value().sendNow)
        co_return Result<GrilleTarifaire>::success(std::move(grille));

    // Online. A success status whose answer cannot be read still means the service holds the
    // schedule: the local copy is the success and nothing is queued.
    const GrilleTarifaireDto envoye = GrilleTarifaireEntityMapper::toDto(grille);
    auto envoi = remoteWrite(fraisFailures(), creation ? parts.remote->creerGrille(envoye)
                                                       : parts.remote->modifierGrille(envoye));
    const RemoteWrite<GrilleTarifaireDto> ecrit = co_await std::move(envoi);
    if (!ecrit.accepted()) {
        // A refusal undoes the local change; without an answer the local copy stays.
        if (ecrit.answered) {
            const std::optional<GrilleTarifaire>& copie = avant.value().before;
            auto retour = sideStep(
                copie ? parts.local->cacherGrille(*copie) : parts.local->supprimerGrille(grille.id),
                QStringLiteral("Grille ") + grille.id + QStringLiteral(" refusée, copie locale non rétablie"),
                log::Level::Error);
            co_await std::move(retour);
        }
        co_return fail(ecrit.failure);
    }
    const QString id = grille.id;
    auto apres = afterSave(
        std::move(grille), ecrit,
        [](const GrilleTarifaireDto& dto) { return GrilleTarifaireDtoMapper::toEntity(dto); },
        [parts, id](const GrilleTarifaire& g) { return parts.local->cacherGrille(g, {}, id); },
        QStringLiteral("Réponse illisible du service pour la grille ") + id,
        QStringLiteral("Grille ") + id + QStringLiteral(" enregistrée par le service, non mise en cache"));
    co_return co_await std::move(apres);
}

QCoro::Task<Result<Paiement>> FraisRepositoryImpl::enregistrerPaiement(Paiement paiement) {
    const Parts parts = parts_;
    auto droit = parts.access.refusal();
    if (FailurePtr refus = co_await std::move(droit))
        co_return fail(refus);
    if (paiement.id.isEmpty())
        paiement.id = ClockIdGenerator::microseconds(QStringLiteral("pmt_"));
    if (paiement.numeroRecu.isEmpty())
        paiement.numeroRecu = ClockIdGenerator::microseconds(QStringLiteral("PROV-"));
    const QString contexte =
        QStringLiteral("Enregistrement du paiement ") + paiement.id + QStringLiteral(" échoué");
    // The payment and its queue entry (with its provisional number) are one transaction: the
    // entry waits for a run offline, and is held while the payment is sent online.
    std::shared_ptr<SyncQueueDao::Hold> hold = newHold(parts.queue);
    const auto ecrire = [parts, paiement, garde = std::weak_ptr<SyncQueueDao::Hold>(hold)](bool enLigne) {
        return parts.local->cacherPaiement(
            paiement, queueEntry(parts.queue, entitePaiement, paiement.id, QStringLiteral("create"),
                                 PaiementEntityMapper::toDto(paiement).toJson(),
                                 enLigne ? garde : std::weak_ptr<SyncQueueDao::Hold>()));
    };
    auto local =
        localStep(writeLocallyFirst([parts] { return parts.connectivity->isConnected(); }, ecrire), contexte);
    const Result<bool> enLigne = co_await std::move(local);
    if (enLigne.isFailure())
        co_return fail(enLigne.failure());
    if (!enLigne.value())
        co_return Result<Paiement>::success(std::move(paiement));

    auto envoi = sendHeld(fraisFailures(), parts.queue, std::move(hold),
                          parts.remote->creerPaiement(PaiementEntityMapper::toDto(paiement)),
                          [parts, id = paiement.id] { return retirerPaiementRefuse(parts, id); });
    const RemoteWrite<PaiementDto> ecrit = co_await std::move(envoi);
    if (ecrit.outcome == WriteOutcome::Refused) {
        appLogger().w(QStringLiteral("Paiement ") + paiement.id + QStringLiteral(" refusé par le service"),
                      ecrit.detail);
        co_return fail(ecrit.failure);
    }
    if (ecrit.outcome == WriteOutcome::ToQueue) {
        appLogger().w(QStringLiteral("Push paiement API échoué, enqueue pour retry: ") + ecrit.detail);
        co_return Result<Paiement>::success(std::move(paiement));
    }
    const QString id = paiement.id;
    auto apres = afterSave(
        std::move(paiement), ecrit, [](const PaiementDto& dto) { return PaiementDtoMapper::toEntity(dto); },
        [parts, id](const Paiement& p) { return parts.local->cacherPaiement(p, {}, id); },
        QStringLiteral("Réponse illisible du service pour le paiement ") + id,
        QStringLiteral("Paiement ") + id + QStringLiteral(" accepté par le service, non mis en cache"));
    co_return co_await std::move(apres);
}

QCoro::Task<Result<std::vector<Paiement>>> FraisRepositoryImpl::rechercherPaiements(FiltrePaiements filtre) {
    const Parts parts = parts_;
    // The store alone answers: an account the service has not granted the fees is asked first.
    auto droit = parts.access.refusal();
    if (FailurePtr refus = co_await std::move(droit))
        co_return fail(refus);
    auto lecture =
        localStep(ownRows(parts.access, parts.local->rechercherPaiements(criteresDeFraisRepository(filtre))),
                  QStringLiteral("Recherche locale des paiements échouée"));
    co_return co_await std::move(lecture);
}

QCoro::Task<Result<DossierFinancier>> FraisRepositoryImpl::obtenirDossierEleve(QString anneeAcademique,
                                                                               QString eleveId) {
    const Parts parts = parts_;
    if (FailurePtr refus = parts.access.standingRefusal())
        co_return fail(refus);
    auto connexion =
        localStep(parts.connectivity->isConnected(), QStringLiteral("Lecture de la connectivité échouée"));
    const Result<bool> enLigne = co_await std::move(connexion);
    if (enLigne.isFailure())
        co_return fail(enLigne.failure());
    // Only an HTTP-client error falls back on the store, and never a refusal; an unreadable answer
    // ends the read.
    auto lecture = serviceFirst<Result<DossierFinancier>>(
        parts.access, enLigne.value(),
        [parts, anneeAcademique, eleveId] { return dossierDuService(parts, anneeAcademique, eleveId); },
        Fallback::OnHttpError, QStringLiteral("Dossier serveur indisponible, cache utilisé : "));
    ServiceRead<Result<DossierFinancier>> recu = co_await std::move(lecture);
    if (recu.value)
        co_return std::move(*recu.value);
    if (recu.refusal)
        co_return fail(recu.refusal);
    auto awaited32 = dossierLocal(parts, anneeAcademique, eleveId);
    co_return co_await std::move(awaited32);
}

QCoro::Task<Result<Paiement>> FraisRepositoryImpl::annulerPaiement(QString annulePar, QString motif,
                                                                   QString paiementId) {
    ValeursStatutPaiement valeurs;
    valeurs.dateAnnulation = async::clock().nowLocal();
    valeurs.motifAnnulation = motif;
    // Who cancelled travels too, so the service records it as it does for a direct request.
    auto envoyer = [paiementId, motif, annulePar](FraisRemoteDataSource& remote) {
        return remote.annulerPaiement(paiementId, motif, annulePar);
    };
    return changerStatut(parts_, paiementId,
                         changementDe(true, paiementId, std::move(valeurs), annulePar, envoyer));
}

QCoro::Task<Result<Paiement>> FraisRepositoryImpl::validerPaiement(QString paiementId, QString validePar) {
    ValeursStatutPaiement valeurs{.dateValidation = async::clock().nowLocal(), .validePar = validePar};
    auto envoyer = [paiementId, validePar](FraisRemoteDataSource& remote) {
        return remote.validerPaiement(paiementId, validePar);
    };
    return changerStatut(parts_, paiementId,
                         changementDe(false, paiementId, std::move(valeurs), std::nullopt, envoyer));
}

} // namespace korvane
