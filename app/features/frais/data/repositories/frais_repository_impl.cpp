#include "features/frais/data/repositories/frais_repository_impl.h"

#include "core/utils/app_logger.h"
#include "core/utils/clock_id_generator.h"
#include "core/utils/read_through_refresh.h"
#include "features/frais/data/models/bourse_remise_mapper.h"
#include "features/frais/data/models/grille_tarifaire_mapper.h"
#include "features/frais/data/models/paiement_mapper.h"
#include "features/frais/data/repositories/frais_failures.h"
#include "framework/async/clock.h"
#include "framework/json/json_error.h"

namespace korvane {

// (Every await is on a named task: g++ 12 destroys temporaries of an awaited expression twice.)

namespace {

using Parts = FraisRepositoryImpl::Parts;
using Json = nlohmann::ordered_json;

const QString entiteGrille = QStringLiteral("grille");
const QString entitePaiement = QStringLiteral("paiement");

FailurePtr echecLocal(const std::exception_ptr& error, const QString& contexte) {
    appLogger().e(contexte, texteErreur(error));
    return CacheFailure::standard();
}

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

// Brings the local schedules of a year up to date; never fails.
QCoro::Task<void> rafraichirGrilles(Parts parts, QString anneeAcademique) {
    std::exception_ptr echec;
    try {
        auto awaited1 = parts.remote->listerGrilles(anneeAcademique, true);
        const std::vector<GrilleTarifaireDto> recues = co_await std::move(awaited1);
        std::vector<GrilleTarifaire> grilles;
        grilles.reserve(recues.size());
        for (const GrilleTarifaireDto& dto : recues)
            grilles.push_back(GrilleTarifaireDtoMapper::toEntity(dto));
        auto awaited2 = parts.local->cacherGrilles(std::move(grilles));
        co_await std::move(awaited2);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec)
        appLogger().w(QStringLiteral("Refresh grilles API échoué: ") + texteErreur(echec));
}

// Keeps a file read online for the cash desk's offline work; a failure only costs that.
QCoro::Task<void> garderPourHorsLigne(Parts parts, DossierServeur dossier) {
    const QString eleveId = dossier.eleveId;
    // A payment cancelled, validated or taken here and not sent yet keeps its local row.
    FraisLocalDataSource::GarderLocal garderLocal;
    if (parts.queue)
        garderLocal = [queue = parts.queue](sql::Connection& c, const QString& id) {
            return queue->hasWaiting(c, entitePaiement, id, QStringLiteral("update")) ||
                   queue->hasWaiting(c, entitePaiement, id, QStringLiteral("create"));
        };
    std::exception_ptr echec;
    int ecartes = 0;
    try {
        auto awaited = parts.local->cacherDossier(std::move(dossier), std::move(garderLocal));
        ecartes = co_await std::move(awaited);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec)
        appLogger().w(QStringLiteral("Dossier de l'élève ") + eleveId + QStringLiteral(" non gardé hors ligne"),
                      texteErreur(echec));
    else if (ecartes > 0)
        appLogger().w(QStringLiteral("Dossier de l'élève ") + eleveId + QStringLiteral(" gardé hors ligne sans ") +
                      QString::number(ecartes) + QStringLiteral(" enregistrement(s) refusé(s) par la base locale"));
}

PaiementFilterCriteria criteresDe(const FiltrePaiements& filtre) {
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
QCoro::Task<Result<DossierFinancier>> dossierLocal(Parts parts, QString anneeAcademique, QString eleveId) {
    std::exception_ptr echec;
    try {
        auto awaited3 = parts.local->classeEleve(eleveId);
        const ClasseEleveLocale classe = co_await std::move(awaited3);
        if (!classe.eleveConnu)
            co_return fail(nonDisponibleHorsLigne());
        if (!classe.classeId)
            co_return fail(sansClasse());
        auto awaited4 = parts.local->listerGrilles(anneeAcademique, true);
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
    } catch (...) {
        echec = std::current_exception();
    }
    co_return fail(echecLocal(echec, QStringLiteral("Lecture locale du dossier de l'élève ") + eleveId +
                                         QStringLiteral(" échouée")));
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

QCoro::Task<Result<Paiement>> changerStatut(Parts parts, QString paiementId, ChangementStatut changement) {
    const QString contexte =
        QStringLiteral("Changement de statut du paiement ") + paiementId + QStringLiteral(" échoué");
    std::optional<Paiement> avant;
    bool enLigne = false;
    bool derriereCreation = false;
    std::exception_ptr echec;
    try {
        auto awaited33 = parts.local->obtenirPaiement(paiementId);
        avant = co_await std::move(awaited33);
        auto awaited34 = parts.connectivity->isConnected();
        enLigne = co_await std::move(awaited34);
        // A payment the service has not received yet cannot be changed there: its change goes
        // into the queue behind its creation.
        if (enLigne && parts.queue) {
            auto awaited35 = parts.queue->hasWaiting(entitePaiement, paiementId, QStringLiteral("create"));
            derriereCreation = co_await std::move(awaited35);
        }
        FraisLocalDataSource::MemeTransaction entree;
        if (!enLigne || derriereCreation)
            entree = FraisRepositoryImpl::_enqueue(parts.queue, paiementId, entitePaiement,
                                                   QStringLiteral("update"), changement.payload);
        auto awaited36 = parts.local->mettreAJourStatutPaiement(changement.statut, paiementId,
                                                                changement.valeurs, std::move(entree));
        co_await std::move(awaited36);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec)
        co_return fail(echecLocal(echec, contexte));

    if (enLigne && !derriereCreation) {
        std::optional<http::HttpError> erreur;
        try {
            auto awaited37 = changement.envoyer(*parts.remote);
            co_await std::move(awaited37);
        } catch (const http::HttpError& e) {
            if (estAccepte(e))
                appLogger().w(QStringLiteral("Réponse illisible du service pour le paiement ") + paiementId,
                              texteErreur(std::current_exception()));
            else
                erreur = e;
        } catch (const json::JsonShapeError& e) {
            // Accepted all the same: the local row already holds the change.
            appLogger().w(QStringLiteral("Réponse illisible du service pour le paiement ") + paiementId,
                          QString::fromUtf8(e.what()));
        } catch (...) {
            echec = std::current_exception();
        }
        if (echec)
            co_return fail(echecLocal(echec, contexte));
        if (erreur && estRefusPaiement(*erreur)) {
            if (avant) {
                try {
                    auto awaited38 = parts.local->retablirStatutPaiement(*avant);
                    co_await std::move(awaited38);
                } catch (...) {
                    echec = std::current_exception();
                }
                if (echec)
                    appLogger().e(QStringLiteral("Paiement ") + paiementId +
                                      QStringLiteral(" refusé, statut local non rétabli"),
                                  texteErreur(echec));
            }
            appLogger().w(QStringLiteral("Changement de statut du paiement ") + paiementId +
                              QStringLiteral(" refusé par le service"),
                          texteErreur(std::make_exception_ptr(*erreur)));
            co_return fail(failureFor(fraisFailures(), *erreur));
        }
        if (erreur) {
            appLogger().w(changement.avertissement + texteErreur(std::make_exception_ptr(*erreur)));
            try {
                if (parts.queue) {
                    SyncQueueDao::NewOperation operation;
                    operation.entityId = paiementId;
                    operation.entityType = entitePaiement;
                    operation.operation = QStringLiteral("update");
                    operation.payload = QString::fromStdString(changement.payload.dump());
                    auto awaited39 = parts.queue->enqueue(std::move(operation));
                    co_await std::move(awaited39);
                }
            } catch (...) {
                echec = std::current_exception();
            }
            if (echec)
                co_return fail(echecLocal(echec, contexte));
        }
    }

    try {
        auto awaited40 = parts.local->obtenirPaiement(paiementId);
        std::optional<Paiement> apres = co_await std::move(awaited40);
        if (!apres)
            co_return fail(NotFoundFailure::make(changement.introuvable));
        co_return Result<Paiement>::success(std::move(*apres));
    } catch (...) {
        echec = std::current_exception();
    }
    co_return fail(echecLocal(echec, contexte));
}

} // namespace

FraisRepositoryImpl::FraisRepositoryImpl(std::shared_ptr<FraisRemoteDataSource> remote,
                                         std::shared_ptr<FraisLocalDataSource> local,
                                         std::shared_ptr<ConnectivityService> connectivity,
                                         std::shared_ptr<SyncQueueDao> syncQueueDao)
    : parts_{std::move(remote), std::move(local), std::move(connectivity), std::move(syncQueueDao)} {}

FraisLocalDataSource::MemeTransaction
FraisRepositoryImpl::_enqueue(const std::shared_ptr<SyncQueueDao>& queue, QString entityId,
                              QString entityType, QString operation, const Json& payload) {
    if (!queue)
        return {};
    SyncQueueDao::NewOperation entree{.entityId = std::move(entityId),
                                      .entityType = std::move(entityType),
                                      .operation = std::move(operation),
                                      .payload = QString::fromStdString(payload.dump())};
    return [queue, entree = std::move(entree)](sql::Connection& c) { queue->enqueue(c, entree); };
}

QCoro::Task<Result<std::vector<GrilleTarifaire>>> FraisRepositoryImpl::listerGrilles(QString anneeAcademique,
                                                                                     bool) {
    const Parts parts = parts_;
    std::exception_ptr echec;
    try {
        // Stored schedules are answered at once; an empty store waits for the service, or a first
        // opening would show "no schedule" until the next reload.
        auto lecture = readThroughRefresh<GrilleTarifaire>(
            [parts, anneeAcademique] { return parts.local->listerGrilles(anneeAcademique, true); },
            *parts.connectivity, [parts, anneeAcademique] { return rafraichirGrilles(parts, anneeAcademique); },
            std::chrono::milliseconds::zero());
        std::vector<GrilleTarifaire> grilles = co_await std::move(lecture);
        co_return Result<std::vector<GrilleTarifaire>>::success(std::move(grilles));
    } catch (...) {
        echec = std::current_exception();
    }
    co_return fail(echecLocal(echec, QStringLiteral("Lecture des grilles locales échouée")));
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
    if (grille.id.isEmpty())
        grille.id = ClockIdGenerator::milliseconds(QStringLiteral("grille_"));
    const QString operation = creation ? QStringLiteral("create") : QStringLiteral("update");
    std::optional<GrilleTarifaire> avant;
    std::exception_ptr echec;
    try {
        auto awaited10 = parts.local->obtenirGrille(grille.id);
        avant = co_await std::move(awaited10);
        auto awaited11 = parts.connectivity->isConnected();
        const bool enLigne = co_await std::move(awaited11);
        if (!enLigne) {
            const Json payload = GrilleTarifaireEntityMapper::toDto(grille).toJson();
            auto awaited12 = parts.local->cacherGrille(
                grille, _enqueue(parts.queue, grille.id, entiteGrille, operation, payload));
            co_await std::move(awaited12);
            co_return Result<GrilleTarifaire>::success(std::move(grille));
        }
        auto awaited13 = parts.local->cacherGrille(grille);
        co_await std::move(awaited13);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec)
        co_return fail(echecLocal(echec, QStringLiteral("Enregistrement local de la grille ") + grille.id +
                                             QStringLiteral(" échoué")));

    // Online. A success status whose answer cannot be read still means the service holds the
    // schedule: the local copy is the success and nothing is queued.
    std::optional<GrilleTarifaireDto> reponse;
    std::optional<http::HttpError> refus;
    try {
        const GrilleTarifaireDto envoye = GrilleTarifaireEntityMapper::toDto(grille);
        if (creation) {
            auto awaited14 = parts.remote->creerGrille(envoye);
            reponse = co_await std::move(awaited14);
        } else {
            auto awaited15 = parts.remote->modifierGrille(envoye);
            reponse = co_await std::move(awaited15);
        }
    } catch (const http::HttpError& e) {
        if (estAccepte(e))
            appLogger().w(QStringLiteral("Réponse illisible du service pour la grille ") + grille.id,
                          texteErreur(std::current_exception()));
        else
            refus = e;
    } catch (const json::JsonShapeError& e) {
        appLogger().w(QStringLiteral("Réponse illisible du service pour la grille ") + grille.id,
                      QString::fromUtf8(e.what()));
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec)
        co_return fail(
            echecLocal(echec, QStringLiteral("Envoi de la grille ") + grille.id + QStringLiteral(" échoué")));

    if (refus) {
        // A refusal undoes the local change; without an answer the local copy stays.
        if (refus->response()) {
            std::exception_ptr retour;
            try {
                if (avant) {
                    auto awaited16 = parts.local->cacherGrille(*avant);
                    co_await std::move(awaited16);
                } else {
                    auto awaited17 = parts.local->supprimerGrille(grille.id);
                    co_await std::move(awaited17);
                }
            } catch (...) {
                retour = std::current_exception();
            }
            if (retour)
                appLogger().e(QStringLiteral("Grille ") + grille.id +
                                  QStringLiteral(" refusée, copie locale non rétablie"),
                              texteErreur(retour));
        }
        co_return fail(failureFor(fraisFailures(), *refus));
    }
    if (!reponse)
        co_return Result<GrilleTarifaire>::success(std::move(grille));

    GrilleTarifaire recue = GrilleTarifaireDtoMapper::toEntity(*reponse);
    try {
        auto awaited18 = parts.local->cacherGrille(recue, {}, grille.id);
        co_await std::move(awaited18);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec) {
        appLogger().w(QStringLiteral("Grille ") + grille.id +
                          QStringLiteral(" enregistrée par le service, non mise en cache"),
                      texteErreur(echec));
        co_return Result<GrilleTarifaire>::success(std::move(grille));
    }
    co_return Result<GrilleTarifaire>::success(std::move(recue));
}

QCoro::Task<Result<Paiement>> FraisRepositoryImpl::enregistrerPaiement(Paiement paiement) {
    const Parts parts = parts_;
    if (paiement.id.isEmpty())
        paiement.id = ClockIdGenerator::microseconds(QStringLiteral("pmt_"));
    if (paiement.numeroRecu.isEmpty())
        paiement.numeroRecu = ClockIdGenerator::microseconds(QStringLiteral("PROV-"));
    const QString contexte =
        QStringLiteral("Enregistrement du paiement ") + paiement.id + QStringLiteral(" échoué");
    const auto entree = [&parts, &paiement] {
        return _enqueue(parts.queue, paiement.id, entitePaiement, QStringLiteral("create"),
                        PaiementEntityMapper::toDto(paiement).toJson());
    };
    std::exception_ptr echec;
    bool enLigne = false;
    try {
        auto awaited19 = parts.connectivity->isConnected();
        enLigne = co_await std::move(awaited19);
        if (!enLigne) {
            auto awaited20 = parts.local->cacherPaiement(paiement, entree());
            co_await std::move(awaited20);
            co_return Result<Paiement>::success(std::move(paiement));
        }
        auto awaited21 = parts.local->cacherPaiement(paiement);
        co_await std::move(awaited21);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec)
        co_return fail(echecLocal(echec, contexte));

    std::optional<PaiementDto> reponse;
    std::optional<http::HttpError> erreur;
    try {
        auto awaited22 = parts.remote->creerPaiement(PaiementEntityMapper::toDto(paiement));
        reponse = co_await std::move(awaited22);
    } catch (const http::HttpError& e) {
        if (estAccepte(e)) {
            appLogger().w(QStringLiteral("Réponse illisible du service pour le paiement ") + paiement.id,
                          texteErreur(std::current_exception()));
        } else {
            erreur = e;
        }
    } catch (const json::JsonShapeError& e) {
        appLogger().w(QStringLiteral("Réponse illisible du service pour le paiement ") + paiement.id,
                      QString::fromUtf8(e.what()));
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec)
        co_return fail(echecLocal(echec, contexte));

    if (erreur && estRefusPaiement(*erreur)) {
        // Refused: no receipt may come out of it, so the provisional copy goes.
        try {
            auto awaited23 = parts.local->supprimerPaiement(paiement.id);
            co_await std::move(awaited23);
        } catch (...) {
            echec = std::current_exception();
        }
        if (echec)
            appLogger().e(QStringLiteral("Paiement refusé ") + paiement.id + QStringLiteral(" non retiré"),
                          texteErreur(echec));
        appLogger().w(QStringLiteral("Paiement ") + paiement.id + QStringLiteral(" refusé par le service"),
                      texteErreur(std::make_exception_ptr(*erreur)));
        co_return fail(failureFor(fraisFailures(), *erreur));
    }
    if (erreur) {
        appLogger().w(QStringLiteral("Push paiement API échoué, enqueue pour retry: ") +
                      texteErreur(std::make_exception_ptr(*erreur)));
        try {
            auto awaited24 = parts.local->cacherPaiement(paiement, entree());
            co_await std::move(awaited24);
        } catch (...) {
            echec = std::current_exception();
        }
        if (echec)
            co_return fail(echecLocal(echec, contexte));
        co_return Result<Paiement>::success(std::move(paiement));
    }
    if (!reponse)
        co_return Result<Paiement>::success(std::move(paiement));

    Paiement recu = PaiementDtoMapper::toEntity(*reponse);
    try {
        auto awaited25 = parts.local->cacherPaiement(recu, {}, paiement.id);
        co_await std::move(awaited25);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec) {
        appLogger().w(QStringLiteral("Paiement ") + paiement.id +
                          QStringLiteral(" accepté par le service, non mis en cache"),
                      texteErreur(echec));
        co_return Result<Paiement>::success(std::move(paiement));
    }
    co_return Result<Paiement>::success(std::move(recu));
}

QCoro::Task<Result<std::vector<Paiement>>> FraisRepositoryImpl::rechercherPaiements(FiltrePaiements filtre) {
    const Parts parts = parts_;
    std::exception_ptr echec;
    try {
        auto awaited26 = parts.local->rechercherPaiements(criteresDe(filtre));
        std::vector<Paiement> paiements = co_await std::move(awaited26);
        co_return Result<std::vector<Paiement>>::success(std::move(paiements));
    } catch (...) {
        echec = std::current_exception();
    }
    co_return fail(echecLocal(echec, QStringLiteral("Recherche locale des paiements échouée")));
}

QCoro::Task<Result<DossierFinancier>> FraisRepositoryImpl::obtenirDossierEleve(QString anneeAcademique,
                                                                               QString eleveId) {
    const Parts parts = parts_;
    bool enLigne = false;
    std::exception_ptr echec;
    try {
        auto awaited27 = parts.connectivity->isConnected();
        enLigne = co_await std::move(awaited27);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec)
        co_return fail(echecLocal(echec, QStringLiteral("Lecture de la connectivité échouée")));

    if (enLigne) {
        // Only an HTTP-client error falls back on the store; an unreadable answer ends the read.
        try {
            auto awaited28 = parts.remote->classeIdEleve(eleveId);
            const std::optional<QString> classeId = co_await std::move(awaited28);
            if (!classeId || classeId->trimmed().isEmpty())
                co_return fail(sansClasse());
            std::optional<GrilleTarifaireDto> grille;
            try {
                auto awaited29 = parts.remote->obtenirGrillePourClasse(anneeAcademique, *classeId);
                grille = co_await std::move(awaited29);
            } catch (const http::HttpError& e) {
                if (e.statusCode() != 404)
                    throw;
            }
            if (!grille)
                co_return fail(aucuneGrille(anneeAcademique));
            auto awaited30 = parts.remote->listerBoursesRemises(anneeAcademique, eleveId);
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
            auto awaited31 = parts.remote->rechercherPaiements(anneeAcademique, eleveId);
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
            co_return Result<DossierFinancier>::success(
                DossierFinancier(GrilleTarifaireDtoMapper::toEntity(*grille), std::move(bourses),
                                 std::move(remises), std::move(paiements)));
        } catch (const http::HttpError& e) {
            appLogger().w(QStringLiteral("Dossier serveur indisponible, cache utilisé : ") +
                          texteErreur(std::current_exception()));
        }
    }
    auto awaited32 = dossierLocal(parts, anneeAcademique, eleveId);
    co_return co_await std::move(awaited32);
}

QCoro::Task<Result<Paiement>> FraisRepositoryImpl::annulerPaiement(QString annulePar, QString motif,
                                                                   QString paiementId) {
    const QDateTime maintenant = async::clock().nowLocal();
    ChangementStatut changement;
    changement.statut = StatutPaiement::annule;
    changement.valeurs.dateAnnulation = maintenant;
    changement.valeurs.motifAnnulation = motif;
    changement.payload = Json::object();
    changement.payload["id"] = paiementId.toStdString();
    changement.payload["statut"] = "annule";
    changement.payload["dateAnnulation"] = heureLocale(maintenant);
    changement.payload["motifAnnulation"] = motif.toStdString();
    // Who cancelled travels too, so the service records it as it does for a direct request.
    changement.payload["annulePar"] = annulePar.toStdString();
    changement.avertissement = QStringLiteral("Annulation API échouée, enqueue: ");
    changement.introuvable = QStringLiteral("Paiement introuvable après annulation.");
    changement.envoyer = [paiementId, motif, annulePar](FraisRemoteDataSource& remote) {
        return remote.annulerPaiement(paiementId, motif, annulePar);
    };
    return changerStatut(parts_, std::move(paiementId), std::move(changement));
}

QCoro::Task<Result<Paiement>> FraisRepositoryImpl::validerPaiement(QString paiementId, QString validePar) {
    const QDateTime maintenant = async::clock().nowLocal();
    ChangementStatut changement;
    changement.statut = StatutPaiement::valide;
    changement.valeurs.dateValidation = maintenant;
    changement.valeurs.validePar = validePar;
    changement.payload = Json::object();
    changement.payload["id"] = paiementId.toStdString();
    changement.payload["statut"] = "valide";
    changement.payload["dateValidation"] = heureLocale(maintenant);
    changement.payload["validePar"] = validePar.toStdString();
    changement.avertissement = QStringLiteral("Validation API échouée, enqueue: ");
    changement.introuvable = QStringLiteral("Paiement introuvable après validation.");
    changement.envoyer = [paiementId, validePar](FraisRemoteDataSource& remote) {
        return remote.validerPaiement(paiementId, validePar);
    };
    return changerStatut(parts_, std::move(paiementId), std::move(changement));
}

} // namespace korvane
