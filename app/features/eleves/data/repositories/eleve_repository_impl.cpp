#include "features/eleves/data/repositories/eleve_repository_impl.h"

#include "core/school_register/eleve_failures.h"
#include "core/school_register/eleve_mappers.h"
#include "core/utils/app_logger.h"
#include "core/utils/bounded_wait.h"
#include "core/utils/read_through_refresh.h"
#include "framework/json/json_error.h"

#include <QSet>

namespace korvane {

// (Every await is on a named task: g++ 12 destroys temporaries of an awaited expression twice.)

namespace {

using Parts = EleveRepositoryImpl::Parts;
using Json = nlohmann::ordered_json;

const QString entiteEleve = QStringLiteral("eleve");

EleveFilterCriteria criteresDe(const FiltreEleves& filtre) {
    EleveFilterCriteria criteres;
    criteres.recherche = filtre.recherche;
    criteres.classeId = filtre.classeId;
    if (filtre.statut)
        criteres.statut = filtre.statut->name();
    if (filtre.sexe)
        criteres.sexe = filtre.sexe->code();
    return criteres;
}

// The queue entry written in the same transaction as the local change; nothing without a queue.
EleveLocalDataSource::MemeTransaction entreeFile(const std::shared_ptr<SyncQueueDao>& queue, QString id,
                                                 QString operation, const Json& payload) {
    if (!queue)
        return {};
    SyncQueueDao::NewOperation entree{.entityId = std::move(id),
                                      .entityType = entiteEleve,
                                      .operation = std::move(operation),
                                      .payload = QString::fromStdString(payload.dump())};
    return [queue, entree = std::move(entree)](sql::Connection& c) { queue->enqueue(c, entree); };
}

// Removes the local students the web service no longer has, sparing those still waiting in
// the queue (pending or failed).
QCoro::Task<void> retirerElevesSupprimes(Parts parts, FiltreEleves filtre, QSet<QString> recus) {
    if (!filtre.estVide() || recus.size() >= EleveRepositoryImpl::limiteRecherche || !parts.queue)
        co_return;
    auto awaited1 = parts.queue->findPending(1000);
    const std::vector<SyncQueueRow> enAttente = co_await std::move(awaited1);
    QSet<QString> gardes;
    for (const SyncQueueRow& row : enAttente) {
        if (row.entityType() == entiteEleve)
            gardes.insert(row.entityId());
    }
    auto awaited2 = parts.local->rechercher(EleveFilterCriteria{});
    const std::vector<Eleve> locaux = co_await std::move(awaited2);
    for (const Eleve& eleve : locaux) {
        if (recus.contains(eleve.id) || gardes.contains(eleve.id))
            continue;
        std::exception_ptr echec;
        try {
            auto awaited3 = parts.local->supprimer(eleve.id);
            co_await std::move(awaited3);
        } catch (...) {
            echec = std::current_exception();
        }
        if (echec)
            appLogger().w(QStringLiteral("Élève ") + eleve.id +
                          QStringLiteral(" absent du serveur, non retiré : ") + describe(echec));
    }
}

// Brings the local store up to date for a filter; fails only when the service refuses this user
// the list (see isAccessRefusal).
QCoro::Task<void> refreshFromApi(Parts parts, FiltreEleves filtre) {
    appLogger().d(QStringLiteral(">>>>> _refreshFromApi START"));
    try {
        EleveSearchQuery query;
        query.limit = EleveRepositoryImpl::limiteRecherche;
        query.q = filtre.recherche;
        query.classeId = filtre.classeId;
        if (filtre.statut)
            query.statut = filtre.statut->name();
        if (filtre.sexe)
            query.sexe = filtre.sexe->code();
        auto awaited4 = parts.remote->rechercher(std::move(query));
        std::vector<EleveDto> recus = co_await std::move(awaited4);
        appLogger().d(QStringLiteral(">>>>> _refreshFromApi : %1 eleves recus du serveur").arg(recus.size()));
        QSet<QString> ids;
        for (const EleveDto& eleve : recus)
            ids.insert(eleve.id);
        const qsizetype total = static_cast<qsizetype>(recus.size());
        auto awaited5 = parts.local->cacherListeEleves(std::move(recus));
        const auto refuses = co_await std::move(awaited5);
        for (const auto& [id, erreur] : refuses)
            appLogger().d(QStringLiteral(">>>>> Erreur cacherEleve ") + id + QStringLiteral(" : ") + erreur);
        auto awaited6 = retirerElevesSupprimes(parts, filtre, ids);
        co_await std::move(awaited6);
        appLogger().d(QStringLiteral(">>>>> _refreshFromApi DONE : ok=%1 erreurs=%2")
                          .arg(total - static_cast<qsizetype>(refuses.size()))
                          .arg(refuses.size()));
    } catch (const http::HttpError& e) {
        appLogger().w(QStringLiteral("Refresh eleves echoue : ") + messageOf(e));
        appLogger().d(QStringLiteral(">>>>> _refreshFromApi ") + messageOf(e));
        if (isAccessRefusal(e))
            throw;
    } catch (const std::exception& e) {
        appLogger().d(QStringLiteral(">>>>> _refreshFromApi UNEXPECTED ERROR : ") +
                      QString::fromUtf8(e.what()));
    }
}

// Sends the parents; an error is logged and changes nothing for the caller.
QCoro::Task<void> envoyerParents(Parts parts, QString eleveId, std::vector<ParentDto> parents) {
    if (parents.empty())
        co_return;
    std::exception_ptr echec;
    try {
        auto awaited10 = parts.remote->enregistrerParents(eleveId, std::move(parents));
        co_await std::move(awaited10);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec)
        appLogger().e(QStringLiteral("Envoi des parents de l'élève ") + eleveId + QStringLiteral(" échoué"),
                      describe(echec));
}

} // namespace

EleveRepositoryImpl::EleveRepositoryImpl(std::shared_ptr<EleveRemoteDataSource> remote,
                                         std::shared_ptr<EleveLocalDataSource> local,
                                         std::shared_ptr<ConnectivityService> connectivity,
                                         std::shared_ptr<SyncQueueDao> syncQueueDao,
                                         std::chrono::milliseconds wait)
    : parts_{std::move(remote), std::move(local), std::move(connectivity), std::move(syncQueueDao)}
    , wait_(wait) {}

QCoro::Task<Result<std::vector<Eleve>>> EleveRepositoryImpl::rechercher(FiltreEleves filtre) {
    const Parts parts = parts_;
    const auto attente = wait_;
    const EleveFilterCriteria criteres = criteresDe(filtre);
    std::exception_ptr echec;
    try {
        auto lecture = readThroughRefresh<Eleve>([parts, criteres] { return parts.local->rechercher(criteres); },
                                                 *parts.connectivity,
                                                 [parts, filtre] { return refreshFromApi(parts, filtre); },
                                                 attente);
        std::vector<Eleve> lues = co_await std::move(lecture);
        co_return Result<std::vector<Eleve>>::success(std::move(lues));
    } catch (const http::HttpError& e) {
        // The service refused this user the list: the rows stored for another are not shown.
        co_return fail(failureFor(elevesFailures(), e));
    } catch (...) {
        echec = std::current_exception();
    }
    appLogger().e(QStringLiteral("Recherche d'élèves dans la base locale échouée"), describe(echec));
    co_return fail(CacheFailure::standard());
}

QCoro::Task<Result<Eleve>> EleveRepositoryImpl::obtenirParId(QString id) {
    const Parts parts = parts_;
    std::exception_ptr echec;
    try {
        auto awaited16 = parts.connectivity->isConnected();
        const bool enLigne = co_await std::move(awaited16);
        if (enLigne) {
            std::optional<EleveDto> recu;
            try {
                auto awaited17 = parts.remote->obtenirParId(id);
                recu = co_await std::move(awaited17);
            } catch (const http::HttpError& e) {
                appLogger().w(QStringLiteral("API élève KO, fallback cache : ") + messageOf(e));
            }
            if (recu) {
                auto awaited18 = parts.local->cacherEleve(*recu);
                co_await std::move(awaited18);
                co_return Result<Eleve>::success(EleveDtoMapper::toEntity(*recu));
            }
        }
        auto awaited19 = parts.local->obtenirParId(id);
        std::optional<Eleve> local = co_await std::move(awaited19);
        if (!local)
            co_return fail(NotFoundFailure::make(QStringLiteral("Élève introuvable.")));
        co_return Result<Eleve>::success(std::move(*local));
    } catch (...) {
        echec = std::current_exception();
    }
    co_return fail(eleveUnexpectedFailure(echec, QStringLiteral("Lecture de l'élève ") + id +
                                                     QStringLiteral(" échouée")));
}

QCoro::Task<Result<Eleve>> EleveRepositoryImpl::inscrire(Eleve eleve) {
    return envoyer(std::move(eleve), true);
}

QCoro::Task<Result<Eleve>> EleveRepositoryImpl::modifier(Eleve eleve) {
    return envoyer(std::move(eleve), false);
}

QCoro::Task<Result<Eleve>> EleveRepositoryImpl::envoyer(Eleve eleve, bool creation) {
    const Parts parts = parts_;
    const EleveDto envoye = EleveEntityMapper::toDto(eleve);
    const QString operation = creation ? QStringLiteral("create") : QStringLiteral("update");
    std::exception_ptr echec;
    try {
        auto awaited20 = parts.connectivity->isConnected();
        const bool enLigne = co_await std::move(awaited20);
        if (!enLigne) {
            auto awaited21 = parts.local->cacherEleve(
                envoye, entreeFile(parts.queue, envoye.id, operation, envoye.toJson()));
            co_await std::move(awaited21);
            co_return Result<Eleve>::success(std::move(eleve));
        }
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec)
        co_return fail(eleveUnexpectedFailure(echec, QStringLiteral("Enregistrement local de l'élève ") +
                                                         envoye.id + QStringLiteral(" échoué")));

    // Online. A success status whose answer cannot be read still means the service has the
    // student: the operation succeeds with the student as sent, and nothing is queued.
    std::optional<EleveDto> reponse;
    bool accepte = false;
    try {
        if (creation) {
            auto awaited22 = parts.remote->creer(envoye);
            reponse = co_await std::move(awaited22);
        } else {
            auto awaited23 = parts.remote->modifier(envoye);
            reponse = co_await std::move(awaited23);
        }
        accepte = true;
    } catch (const http::HttpError& e) {
        const auto status = e.statusCode();
        if (!status || *status < 200 || *status > 299)
            co_return fail(failureFor(elevesFailures(), e));
        accepte = true;
        appLogger().w(QStringLiteral("Réponse illisible du service pour l'élève ") + envoye.id, messageOf(e));
    } catch (const json::JsonShapeError& e) {
        accepte = true;
        appLogger().w(QStringLiteral("Réponse illisible du service pour l'élève ") + envoye.id,
                      QString::fromUtf8(e.what()));
    } catch (...) {
        echec = std::current_exception();
    }
    if (!accepte)
        co_return fail(eleveUnexpectedFailure(echec, QStringLiteral("Envoi de l'élève ") + envoye.id +
                                                         QStringLiteral(" échoué")));

    EleveDto aCacher = reponse.value_or(envoye);
    aCacher.parents = envoye.parents;
    auto awaited24 = envoyerParents(parts, aCacher.id, envoye.parents);
    co_await std::move(awaited24);
    try {
        auto awaited25 = parts.local->cacherEleve(aCacher);
        co_await std::move(awaited25);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec)
        appLogger().w(QStringLiteral("Élève ") + aCacher.id +
                          QStringLiteral(" enregistré par le service, non mis en cache"),
                      describe(echec));
    co_return Result<Eleve>::success(EleveDtoMapper::toEntity(aCacher));
}

QCoro::Task<Result<Unit>> EleveRepositoryImpl::archiver(QString id, StatutEleve statut) {
    const Parts parts = parts_;
    std::exception_ptr echec;
    std::optional<Eleve> avant;
    try {
        auto awaited26 = parts.local->obtenirParId(id);
        avant = co_await std::move(awaited26);
        auto awaited27 = parts.connectivity->isConnected();
        const bool enLigne = co_await std::move(awaited27);
        if (!enLigne) {
            Json payload = Json::object();
            payload["id"] = id.toStdString();
            payload["statut"] = statut.name().toStdString();
            auto awaited28 = parts.local->mettreAJourStatut(
                id, statut.name(), entreeFile(parts.queue, id, QStringLiteral("update"), payload));
            co_await std::move(awaited28);
            co_return success();
        }
        auto awaited29 = parts.local->mettreAJourStatut(id, statut.name());
        co_await std::move(awaited29);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec)
        co_return fail(
            eleveUnexpectedFailure(echec, QStringLiteral("Changement de statut local de l'élève ") + id +
                                              QStringLiteral(" échoué")));

    std::optional<http::HttpError> refus;
    try {
        auto awaited30 = parts.remote->archiver(id, statut.name());
        co_await std::move(awaited30);
        co_return success();
    } catch (const http::HttpError& e) {
        refus = e;
    } catch (...) {
        echec = std::current_exception();
    }
    if (!refus)
        co_return fail(eleveUnexpectedFailure(echec, QStringLiteral("Changement de statut de l'élève ") + id +
                                                         QStringLiteral(" échoué")));
    // The service answered and refused: the store goes back to what the service still holds.
    // Without an answer the new status stays, as the service may have applied it.
    if (refus->response() && avant) {
        std::exception_ptr retour;
        try {
            auto awaited31 = parts.local->mettreAJourStatut(id, avant->statut.name());
            co_await std::move(awaited31);
        } catch (...) {
            retour = std::current_exception();
        }
        if (retour)
            appLogger().e(QStringLiteral("Statut précédent de l'élève ") + id +
                              QStringLiteral(" non rétabli"),
                          describe(retour));
    }
    co_return fail(failureFor(elevesFailures(), *refus));
}

} // namespace korvane
