#include "features/frais/data/repositories/frais_repository_impl.h"

#include "core/school_register/generation_echeances.h"
#include "core/sync/record_write.h"
#include "core/utils/app_logger.h"
#include "core/utils/clock_id_generator.h"
#include "core/utils/offline_first.h"
#include "features/frais/data/models/bourse_remise_mapper.h"
#include "features/frais/data/models/grille_tarifaire_mapper.h"
#include "features/frais/data/models/paiement_mapper.h"
#include "features/frais/data/repositories/frais_failures.h"
#include "framework/async/clock.h"
#include "framework/json/json_reading.h"

#include <QHash>
#include <QSet>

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
    // The service answers the year's active schedules of the reader's establishment.
    auto base = pruneBaseOf(parts.queue, entiteGrille, [parts, anneeAcademique] {
        return ownRows(parts.access, parts.local->listerGrilles(anneeAcademique, true));
    });
    PruneBase avant = co_await std::move(base);
    auto awaited1 = parts.access.observe(parts.remote->listerGrilles(anneeAcademique, true));
    const std::vector<GrilleTarifaireDto> recues = co_await std::move(awaited1);
    std::vector<GrilleTarifaire> grilles;
    grilles.reserve(recues.size());
    QSet<QString> ids;
    for (const GrilleTarifaireDto& dto : recues) {
        grilles.push_back(GrilleTarifaireDtoMapper::toEntity(dto));
        ids.insert(dto.id);
    }
    // A schedule with a change on its way keeps the store's copy, which holds that change.
    auto awaited2 = parts.local->cacherGrilles(std::move(grilles), keepWaiting(parts.queue));
    co_await std::move(awaited2);

    // A local one it does not have is gone, unless it waits in the queue (a creation not sent yet).
    auto retrait = pruneAbsent(
        std::move(avant), std::move(ids),
        [parts](const QString& id, SyncQueueDao::KeepLocal garder) {
            return parts.local->supprimerGrille(id, garder);
        },
        [](const QString& id) {
            return QStringLiteral("Grille ") + id + QStringLiteral(" absente du serveur, non retirée : ");
        });
    co_await std::move(retrait);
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
    // The schedule or a payment changed here and not applied by the service yet (waiting, being
    // sent, or held by its request) keeps its local copy.
    auto copie =
        sideStep(parts.local->cacherDossier(std::move(dossier), keepWaiting(parts.queue)),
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

// What the store holds of a file read from the service, in place of the service's copies: the
// schedule and the payments with a change on their way, and the payments taken here that the
// service has not received yet.
struct AttenteDossier {
    std::optional<GrilleTarifaire> grille;
    std::vector<Paiement> paiements;
};

QCoro::Task<AttenteDossier> lireAttenteDossier(Parts parts, QString anneeAcademique, QString eleveId,
                                               QString classeId, std::vector<Paiement> recus) {
    AttenteDossier attente;
    auto grillesEnAttente = waitingIds(parts.queue, entiteGrille);
    const QSet<QString> grillesAttendues = co_await std::move(grillesEnAttente);
    if (!grillesAttendues.isEmpty()) {
        auto lecture = ownRows(parts.access, parts.local->listerGrilles(anneeAcademique, true));
        const std::vector<GrilleTarifaire> locales = co_await std::move(lecture);
        for (const GrilleTarifaire& g : locales)
            if (g.classeId == classeId && grillesAttendues.contains(g.id))
                attente.grille = g;
    }
    auto paiementsEnAttente = waitingIds(parts.queue, entitePaiement);
    const QSet<QString> paiementsAttendus = co_await std::move(paiementsEnAttente);
    if (paiementsAttendus.isEmpty()) {
        attente.paiements = std::move(recus);
        co_return attente;
    }
    auto lecture = parts.local->obtenirPaiementsEleve(eleveId, anneeAcademique);
    const std::vector<Paiement> locaux = co_await std::move(lecture);
    QHash<QString, Paiement> enAttente;
    for (const Paiement& p : locaux)
        if (paiementsAttendus.contains(p.id))
            enAttente.insert(p.id, p);
    for (Paiement& p : recus)
        attente.paiements.push_back(enAttente.contains(p.id) ? enAttente.take(p.id) : std::move(p));
    // Those the service has not received yet, in the store's order (newest first), ahead.
    std::vector<Paiement> nouveaux;
    for (const Paiement& p : locaux)
        if (enAttente.contains(p.id))
            nouveaux.push_back(p);
    attente.paiements.insert(attente.paiements.begin(), nouveaux.begin(), nouveaux.end());
    co_return attente;
}

// The file as the service has it, kept for offline use; a schedule or a payment with a change on
// its way is shown as the store holds it. Raises what the service raised. Its first request reads
// a student: only the fee requests after it speak for the fees.
QCoro::Task<Result<DossierFinancier>> dossierDuService(Parts parts, QString anneeAcademique,
                                                       QString eleveId) {
    auto awaited28 = parts.access.of(RecordFamily::eleves).observe(parts.remote->classeIdEleve(eleveId));
    const std::optional<QString> classeId = co_await std::move(awaited28);
    if (!classeId || classeId->trimmed().isEmpty())
        co_return fail(sansClasse());
    auto lectureGrille = grilleDuService(parts, anneeAcademique, *classeId);
    const std::optional<GrilleTarifaireDto> grille = co_await std::move(lectureGrille);
    std::optional<GrilleTarifaire> grilleLocale;
    if (!grille) {
        // A schedule created here and not received yet is the class's schedule all the same.
        auto attente = sideStep(lireAttenteDossier(parts, anneeAcademique, eleveId, *classeId, {}),
                                QStringLiteral("Grille en attente de la classe ") + *classeId +
                                    QStringLiteral(" non lue"));
        std::optional<AttenteDossier> enAttente = co_await std::move(attente);
        if (!enAttente || !enAttente->grille)
            co_return fail(aucuneGrille(anneeAcademique));
        grilleLocale = std::move(enAttente->grille);
    }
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
    recu.grille = grille ? GrilleTarifaireDtoMapper::toEntity(*grille) : *grilleLocale;
    recu.aides = aides;
    recu.paiements = paiements;
    auto cache = garderPourHorsLigne(parts, recu);
    co_await std::move(cache);
    auto attente = sideStep(lireAttenteDossier(parts, anneeAcademique, eleveId, *classeId, paiements),
                            QStringLiteral("Dossier de l'élève ") + eleveId +
                                QStringLiteral(" : changements en attente non lus"));
    std::optional<AttenteDossier> enAttente = co_await std::move(attente);
    GrilleTarifaire grilleMontree = std::move(recu.grille);
    if (enAttente) {
        if (enAttente->grille)
            grilleMontree = std::move(*enAttente->grille);
        paiements = std::move(enAttente->paiements);
    }
    co_return Result<DossierFinancier>::success(DossierFinancier(std::move(grilleMontree), std::move(bourses),
                                                                 std::move(remises), std::move(paiements)));
}

// One status change of a payment: what is written and sent, and its texts.
struct ChangementStatut {
    StatutPaiement statut = StatutPaiement::enregistre;
    ValeursStatutPaiement valeurs;
    Json payload;
    // Names the change in the log.
    QString sujet;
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
    changement.sujet = (annulation ? QStringLiteral("de l'annulation du paiement ")
                                   : QStringLiteral("de la validation du paiement ")) +
                       paiementId;
    changement.introuvable = annulation ? QStringLiteral("Paiement introuvable après annulation.")
                                        : QStringLiteral("Paiement introuvable après validation.");
    changement.valeurs = std::move(valeurs);
    changement.envoyer = std::move(envoyer);
    return changement;
}

// The payment as the store held it, then its new status with its queue entry.
QCoro::Task<std::optional<Paiement>> ecrireStatutPaiement(Parts parts, QString paiementId,
                                                          ChangementStatut changement, QueueEntries entrees) {
    auto lecture = parts.local->obtenirPaiement(paiementId);
    std::optional<Paiement> avant = co_await std::move(lecture);
    auto ecriture = parts.local->mettreAJourStatutPaiement(changement.statut, paiementId, changement.valeurs,
                                                           std::move(entrees));
    co_await std::move(ecriture);
    co_return avant;
}

// What a payment or a schedule is read by from the service: the store's copy, else the change's.
QString champ(const QString& stocke, const RefusedChange& change, const char* cle) {
    return stocke.isEmpty() ? json::lenientText(change.payload, cle).value_or(QString()) : stocke;
}

// A payment as the service lists those of its student and year; a taking refused leaves the
// store (no receipt may come out of it: it leaves the journal, the day's figures and the
// student's account).
PutBackHooks<PaiementDto> paiementsRemis(std::shared_ptr<FraisRemoteDataSource> remote,
                                         std::shared_ptr<FraisLocalDataSource> local) {
    PutBackHooks<PaiementDto> hooks;
    hooks.stored = [local](const RefusedChange& change) -> QCoro::Task<std::optional<PaiementDto>> {
        auto lecture = local->obtenirPaiement(change.entityId);
        const std::optional<Paiement> tenu = co_await std::move(lecture);
        co_return tenu ? std::optional(PaiementEntityMapper::toDto(*tenu)) : std::nullopt;
    };
    hooks.read = [remote, stored = hooks.stored](const RefusedChange& change) -> QCoro::Task<std::optional<PaiementDto>> {
        auto lecture = stored(change);
        const std::optional<PaiementDto> tenu = co_await std::move(lecture);
        const QString annee = champ(tenu ? tenu->anneeAcademique : QString(), change, "anneeAcademique");
        const QString eleve = champ(tenu ? tenu->eleveId : QString(), change, "eleveId");
        if (annee.isEmpty() || eleve.isEmpty())
            co_return std::nullopt;
        auto liste = listedAs(remote->rechercherPaiements(annee, eleve), change.entityId);
        co_return co_await std::move(liste);
    };
    hooks.write = [local](const RefusedChange& change, PaiementDto paiement, nlohmann::ordered_json,
                          SyncQueueDao::KeepLocal garder) {
        return local->cacherPaiement(PaiementDtoMapper::toEntity(paiement), {}, change.entityId, std::move(garder));
    };
    hooks.remove = [local](const RefusedChange& change, SyncQueueDao::KeepLocal garder) {
        return local->supprimerPaiement(change.entityId, std::move(garder));
    };
    hooks.context = [](const RefusedChange& change) {
        return QStringLiteral("Paiement ") + change.entityId +
               QStringLiteral(" non relu après un refus");
    };
    return hooks;
}

// A schedule as the service gives that of its class and year.
PutBackHooks<GrilleTarifaireDto> grillesRemises(std::shared_ptr<FraisRemoteDataSource> remote,
                                                std::shared_ptr<FraisLocalDataSource> local) {
    PutBackHooks<GrilleTarifaireDto> hooks;
    hooks.stored = [local](const RefusedChange& change) -> QCoro::Task<std::optional<GrilleTarifaireDto>> {
        auto lecture = local->obtenirGrille(change.entityId);
        const std::optional<GrilleTarifaire> locale = co_await std::move(lecture);
        co_return locale ? std::optional(GrilleTarifaireEntityMapper::toDto(*locale)) : std::nullopt;
    };
    hooks.read = [remote,
                  stored = hooks.stored](const RefusedChange& change) -> QCoro::Task<std::optional<GrilleTarifaireDto>> {
        auto lecture = stored(change);
        const std::optional<GrilleTarifaireDto> locale = co_await std::move(lecture);
        const QString annee = champ(locale ? locale->anneeAcademique : QString(), change, "anneeAcademique");
        const QString classe = champ(locale ? locale->classeId : QString(), change, "classeId");
        if (annee.isEmpty() || classe.isEmpty())
            co_return std::nullopt;
        auto grille = readOne(remote->obtenirGrillePourClasse(annee, classe));
        co_return co_await std::move(grille);
    };
    hooks.write = [local](const RefusedChange& change, GrilleTarifaireDto grille, nlohmann::ordered_json,
                          SyncQueueDao::KeepLocal garder) {
        return local->cacherGrille(GrilleTarifaireDtoMapper::toEntity(grille), {}, change.entityId, std::move(garder));
    };
    hooks.remove = [local](const RefusedChange& change, SyncQueueDao::KeepLocal garder) {
        return local->supprimerGrille(change.entityId, std::move(garder));
    };
    hooks.context = [](const RefusedChange& change) {
        return QStringLiteral("Grille ") + change.entityId +
               QStringLiteral(" non relue après un refus");
    };
    return hooks;
}

QCoro::Task<Result<Recorded<Paiement>>> changerStatut(Parts parts, QString paiementId,
                                                      ChangementStatut changement) {
    RecordWrite<PaiementDto, std::optional<Paiement>> ecriture;
    ecriture.changes.push_back({.entityType = entitePaiement,
                                .entityId = paiementId,
                                .operation = QStringLiteral("update"),
                                .payload = changement.payload});
    ecriture.writeLocal = [parts, paiementId, changement](QueueEntries entrees) {
        return ecrireStatutPaiement(parts, paiementId, changement, std::move(entrees));
    };
    ecriture.send = [parts, envoyer = changement.envoyer](std::vector<std::size_t>) {
        return envoyer(*parts.remote);
    };
    ecriture.settlement = paiementSettlement(parts.remote, parts.local);
    ecriture.before = [](const std::optional<Paiement>& avant, std::size_t) {
        return avant ? std::optional(PaiementEntityMapper::toDto(*avant).toJson()) : std::nullopt;
    };
    // The row already holds the change as sent: the answer is not cached over it.
    ecriture.subject = changement.sujet;
    auto envoi = writeRecords(fraisFailures(), writePartsOf(parts), std::move(ecriture));
    const Result<RecordWritten<PaiementDto>> ecrit = co_await std::move(envoi);
    if (ecrit.isFailure())
        co_return fail(ecrit.failure());

    auto relecture =
        localStep(parts.local->obtenirPaiement(paiementId),
                  QStringLiteral("Relecture du paiement ") + paiementId + QStringLiteral(" échouée"));
    Result<std::optional<Paiement>> apres = co_await std::move(relecture);
    if (apres.isFailure())
        co_return fail(apres.failure());
    if (!apres.value())
        co_return fail(NotFoundFailure::make(changement.introuvable));
    co_return Result<Recorded<Paiement>>::success({std::move(*apres.value()), ecrit.value().deferral()});
}

// The payment the store held under its id (none for a new one), then the payment with its queue
// entry.
QCoro::Task<std::optional<Paiement>> ecrirePaiement(Parts parts, Paiement paiement, QueueEntries entrees) {
    const QString id = paiement.id;
    return heldBeforeWriting(parts.local->obtenirPaiement(id), [parts, paiement, entrees] {
        return parts.local->cacherPaiement(paiement, entrees);
    });
}


// The payment as the service recorded it (its receipt number), in place of the one sent, unless a
// later change of it waits.
QCoro::Task<> garderPaiement(Parts parts, Paiement recu, QString envoye, SyncQueueDao::KeepLocal garder) {
    auto copie = parts.local->cacherPaiement(std::move(recu), {}, std::move(envoye), std::move(garder));
    co_await std::move(copie);
}

// The schedule the store held under its id (none for a new one), then the schedule with its queue
// entry.
QCoro::Task<std::optional<GrilleTarifaire>> ecrireGrille(Parts parts, GrilleTarifaire grille,
                                                         QueueEntries entrees) {
    const QString id = grille.id;
    return heldBeforeWriting(parts.local->obtenirGrille(id), [parts, grille, entrees] {
        return parts.local->cacherGrille(grille, entrees);
    });
}


// The schedule as the service recorded it, in place of the one sent, unless a later change of it
// waits.
QCoro::Task<> garderGrille(Parts parts, GrilleTarifaire recue, QString envoyee,
                           SyncQueueDao::KeepLocal garder) {
    auto copie = parts.local->cacherGrille(std::move(recue), {}, std::move(envoyee), std::move(garder));
    co_await std::move(copie);
}

} // namespace

RecordSettlement paiementSettlement(std::shared_ptr<FraisRemoteDataSource> remote,
                                   std::shared_ptr<FraisLocalDataSource> local) {
    return settlementOf(paiementsRemis(std::move(remote), std::move(local)));
}

RecordSettlement grilleSettlement(std::shared_ptr<FraisRemoteDataSource> remote,
                                  std::shared_ptr<FraisLocalDataSource> local) {
    return settlementOf(grillesRemises(std::move(remote), std::move(local)));
}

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

QCoro::Task<Result<Recorded<GrilleTarifaire>>> FraisRepositoryImpl::creerGrille(GrilleTarifaire grille) {
    return enregistrerGrille(std::move(grille), true);
}

QCoro::Task<Result<Recorded<GrilleTarifaire>>> FraisRepositoryImpl::modifierGrille(GrilleTarifaire grille) {
    return enregistrerGrille(std::move(grille), false);
}

QCoro::Task<Result<Recorded<GrilleTarifaire>>> FraisRepositoryImpl::enregistrerGrille(GrilleTarifaire grille,
                                                                                      bool creation) {
    const Parts parts = parts_;
    if (grille.id.isEmpty())
        grille.id = ClockIdGenerator::milliseconds(QStringLiteral("grille_"));
    const QString id = grille.id;
    const GrilleTarifaireDto envoyee = GrilleTarifaireEntityMapper::toDto(grille);
    RecordWrite<GrilleTarifaireDto, std::optional<GrilleTarifaire>> ecriture;
    ecriture.changes.push_back({.entityType = entiteGrille,
                                .entityId = id,
                                .operation = creation ? QStringLiteral("create") : QStringLiteral("update"),
                                .payload = envoyee.toJson(),
                                .fromForm = true});
    ecriture.writeLocal = [parts, grille](QueueEntries entrees) {
        return ecrireGrille(parts, grille, entrees);
    };
    ecriture.send = [parts, envoyee, creation](std::vector<std::size_t>) {
        return creation ? parts.remote->creerGrille(envoyee) : parts.remote->modifierGrille(envoyee);
    };
    ecriture.settlement = grilleSettlement(parts.remote, parts.local);
    ecriture.before = [](const std::optional<GrilleTarifaire>& avant, std::size_t) {
        return avant ? std::optional(GrilleTarifaireEntityMapper::toDto(*avant).toJson()) : std::nullopt;
    };
    ecriture.keep = [parts, id](GrilleTarifaireDto recue, SyncQueueDao::KeepLocal garder) {
        return garderGrille(parts, GrilleTarifaireDtoMapper::toEntity(recue), id, std::move(garder));
    };
    ecriture.subject = QStringLiteral("de la grille ") + id;
    // The students' instalments follow the schedule, whichever road it takes.
    ecriture.followUps.push_back(
        generationApresGrille(id, SyncQueueDao::recordKey(entiteGrille, id), envoyee.classeId));
    ecriture.sendFollowUps = [parts, corps = ecriture.followUps.front().payload](std::vector<std::size_t>) {
        return parts.remote->genererEcheances(corps);
    };
    auto envoi = writeRecords(fraisFailures(), writePartsOf(parts), std::move(ecriture));
    const Result<RecordWritten<GrilleTarifaireDto>> ecrit = co_await std::move(envoi);
    co_return recordedOf(ecrit, std::move(grille), [](const GrilleTarifaireDto& d) { return GrilleTarifaireDtoMapper::toEntity(d); });
}

QCoro::Task<Result<Recorded<Paiement>>> FraisRepositoryImpl::enregistrerPaiement(Paiement paiement) {
    const Parts parts = parts_;
    if (paiement.id.isEmpty())
        paiement.id = ClockIdGenerator::microseconds(QStringLiteral("pmt_"));
    if (paiement.numeroRecu.isEmpty())
        paiement.numeroRecu = ClockIdGenerator::microseconds(QStringLiteral("PROV-"));
    const QString id = paiement.id;
    const PaiementDto envoye = PaiementEntityMapper::toDto(paiement);
    RecordWrite<PaiementDto, std::optional<Paiement>> ecriture;
    // The payload carries the provisional number: the service gives its own in its answer.
    ecriture.changes.push_back({.entityType = entitePaiement,
                                .entityId = id,
                                .operation = QStringLiteral("create"),
                                .payload = envoye.toJson()});
    ecriture.writeLocal = [parts, paiement](QueueEntries entrees) {
        return ecrirePaiement(parts, paiement, std::move(entrees));
    };
    ecriture.send = [parts, envoye](std::vector<std::size_t>) { return parts.remote->creerPaiement(envoye); };
    ecriture.settlement = paiementSettlement(parts.remote, parts.local);
    ecriture.keep = [parts, id](PaiementDto recu, SyncQueueDao::KeepLocal garder) {
        return garderPaiement(parts, PaiementDtoMapper::toEntity(recu), id, std::move(garder));
    };
    ecriture.subject = QStringLiteral("du paiement ") + id;
    auto envoi = writeRecords(fraisFailures(), writePartsOf(parts), std::move(ecriture));
    const Result<RecordWritten<PaiementDto>> ecrit = co_await std::move(envoi);
    co_return recordedOf(ecrit, std::move(paiement), [](const PaiementDto& d) { return PaiementDtoMapper::toEntity(d); });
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

QCoro::Task<Result<Recorded<Paiement>>> FraisRepositoryImpl::annulerPaiement(QString annulePar, QString motif,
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

QCoro::Task<Result<Recorded<Paiement>>> FraisRepositoryImpl::validerPaiement(QString paiementId,
                                                                             QString validePar) {
    ValeursStatutPaiement valeurs{.dateValidation = async::clock().nowLocal(), .validePar = validePar};
    auto envoyer = [paiementId, validePar](FraisRemoteDataSource& remote) {
        return remote.validerPaiement(paiementId, validePar);
    };
    return changerStatut(parts_, paiementId,
                         changementDe(false, paiementId, std::move(valeurs), std::nullopt, envoyer));
}

} // namespace korvane
