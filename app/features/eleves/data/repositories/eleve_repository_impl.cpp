#include "features/eleves/data/repositories/eleve_repository_impl.h"

#include "core/school_register/eleve_failures.h"
#include "core/school_register/eleve_mappers.h"
#include "core/utils/app_logger.h"
#include "core/utils/bounded_wait.h"
#include "core/utils/offline_first.h"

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

EleveLocalDataSource::MemeTransaction entreeFile(const std::shared_ptr<SyncQueueDao>& queue, QString id,
                                                 QString operation, const Json& payload) {
    return queueEntry(queue, entiteEleve, std::move(id), std::move(operation), payload);
}

// Removes the local students the web service no longer has, sparing those still waiting in
// the queue (pending or failed).
QCoro::Task<void> retirerElevesSupprimes(Parts parts, FiltreEleves filtre, QSet<QString> recus) {
    if (!filtre.estVide() || recus.size() >= EleveRepositoryImpl::limiteRecherche || !parts.queue)
        co_return;
    auto file = waitingIds(parts.queue, entiteEleve, 1000);
    QSet<QString> gardes = co_await std::move(file);
    // The service answered for the reader's establishment only: the others' rows are not absent.
    auto awaited2 = ownRows(parts.access, parts.local->rechercher(EleveFilterCriteria{}));
    std::vector<Eleve> locaux = co_await std::move(awaited2);
    auto retrait = pruneAbsent(
        std::move(locaux), std::move(recus), std::move(gardes),
        [parts](const QString& id) { return parts.local->supprimer(id); },
        [](const QString& id) {
            return QStringLiteral("Élève ") + id + QStringLiteral(" absent du serveur, non retiré : ");
        });
    co_await std::move(retrait);
}

QCoro::Task<void> refreshEtapes(Parts parts, FiltreEleves filtre) {
    appLogger().d(QStringLiteral(">>>>> _refreshFromApi START"));
    EleveSearchQuery query;
    query.limit = EleveRepositoryImpl::limiteRecherche;
    query.q = filtre.recherche;
    query.classeId = filtre.classeId;
    if (filtre.statut)
        query.statut = filtre.statut->name();
    if (filtre.sexe)
        query.sexe = filtre.sexe->code();
    auto awaited4 = parts.access.observe(parts.remote->rechercher(std::move(query)));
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
}

// Brings the local store up to date for a filter; fails only when the service refuses this user
// the list (see isAccessRefusal).
QCoro::Task<void> refreshFromApi(Parts parts, FiltreEleves filtre) {
    return refreshUnlessRefused(refreshEtapes(std::move(parts), std::move(filtre)),
                                QStringLiteral("Refresh eleves echoue : "));
}

// Sends the parents; an error is logged and changes nothing for the caller.
QCoro::Task<void> envoyerParents(Parts parts, QString eleveId, std::vector<ParentDto> parents) {
    if (parents.empty())
        co_return;
    auto envoi =
        sideStep(parts.remote->enregistrerParents(eleveId, std::move(parents)),
                 QStringLiteral("Envoi des parents de l'élève ") + eleveId + QStringLiteral(" échoué"),
                 log::Level::Error);
    co_await std::move(envoi);
}

// A student as the service has it, kept in the store.
QCoro::Task<EleveDto> eleveDuService(Parts parts, QString id) {
    auto lecture = parts.access.observe(parts.remote->obtenirParId(id));
    EleveDto recu = co_await std::move(lecture);
    auto copie = parts.local->cacherEleve(recu);
    co_await std::move(copie);
    co_return recu;
}

// Reads a student from the service when connected, else from the store (one of the reader's
// establishment, for an account the service granted the students).
QCoro::Task<Result<Eleve>> lireEleve(Parts parts, QString id) {
    auto connexion = parts.connectivity->isConnected();
    const bool enLigne = co_await std::move(connexion);
    auto lecture = serviceFirst<EleveDto>(
        parts.access, enLigne, [parts, id] { return eleveDuService(parts, id); }, Fallback::OnHttpError,
        QStringLiteral("API élève KO, fallback cache : "));
    const ServiceRead<EleveDto> recu = co_await std::move(lecture);
    if (recu.value)
        co_return Result<Eleve>::success(EleveDtoMapper::toEntity(*recu.value));
    if (recu.refusal)
        co_return fail(recu.refusal);
    auto awaited19 = parts.local->obtenirParId(id);
    std::optional<Eleve> local = co_await std::move(awaited19);
    if (!local || !parts.access.owns(local->etablissementId))
        co_return fail(NotFoundFailure::make(QStringLiteral("Élève introuvable.")));
    co_return Result<Eleve>::success(std::move(*local));
}

// Puts back the status the student had before a change the service refused.
QCoro::Task<> retablirStatutEleve(Parts parts, QString id, std::optional<Eleve> avant) {
    if (!avant)
        co_return;
    auto retour =
        sideStep(parts.local->mettreAJourStatut(id, avant->statut.name()),
                 QStringLiteral("Statut précédent de l'élève ") + id + QStringLiteral(" non rétabli"),
                 log::Level::Error);
    co_await std::move(retour);
}

} // namespace

QCoro::Task<Result<std::vector<Eleve>>> EleveRepositoryImpl::rechercher(FiltreEleves filtre) {
    const Parts parts = parts_;
    const EleveFilterCriteria criteres = criteresDe(filtre);
    auto lecture = offlineFirstList<Eleve>(
        elevesFailures(), parts.access, [parts, criteres] { return parts.local->rechercher(criteres); },
        *parts.connectivity, [parts, filtre] { return refreshFromApi(parts, filtre); }, wait_,
        QStringLiteral("Recherche d'élèves dans la base locale échouée"));
    co_return co_await std::move(lecture);
}

QCoro::Task<Result<Eleve>> EleveRepositoryImpl::obtenirParId(QString id) {
    if (FailurePtr refus = parts_.access.standingRefusal())
        co_return fail(refus);
    auto lecture = localStep(lireEleve(parts_, id),
                             QStringLiteral("Lecture de l'élève ") + id + QStringLiteral(" échouée"));
    co_return co_await std::move(lecture);
}

QCoro::Task<Result<Recorded<Eleve>>> EleveRepositoryImpl::inscrire(Eleve eleve) {
    return envoyer(std::move(eleve), true);
}

QCoro::Task<Result<Recorded<Eleve>>> EleveRepositoryImpl::modifier(Eleve eleve) {
    return envoyer(std::move(eleve), false);
}

QCoro::Task<Result<Recorded<Eleve>>> EleveRepositoryImpl::envoyer(Eleve eleve, bool creation) {
    const Parts parts = parts_;
    auto droit = parts.access.refusal();
    if (FailurePtr refus = co_await std::move(droit))
        co_return fail(refus);
    const EleveDto envoye = EleveEntityMapper::toDto(eleve);
    const QString operation = creation ? QStringLiteral("create") : QStringLiteral("update");
    auto sauvegarde = saveOnlineOrQueue<EleveDto>(
        elevesFailures(), sendNowUnlessWaiting(parts.connectivity, parts.queue, entiteEleve, envoye.id),
        [parts, envoye, operation] {
            return parts.local->cacherEleve(envoye,
                                            entreeFile(parts.queue, envoye.id, operation, envoye.toJson()));
        },
        [parts, envoye, creation] {
            return creation ? parts.remote->creer(envoye) : parts.remote->modifier(envoye);
        },
        QStringLiteral("Enregistrement local de l'élève ") + envoye.id + QStringLiteral(" échoué"),
        QStringLiteral("Réponse illisible du service pour l'élève ") + envoye.id);
    const Result<Saved<EleveDto>> sauve = co_await std::move(sauvegarde);
    if (sauve.isFailure())
        co_return fail(sauve.failure());
    if (sauve.value().queued)
        co_return Result<Recorded<Eleve>>::success({std::move(eleve), true});

    EleveDto aCacher = sauve.value().answer.value_or(envoye);
    aCacher.parents = envoye.parents;
    auto awaited24 = envoyerParents(parts, aCacher.id, envoye.parents);
    co_await std::move(awaited24);
    auto copie = sideStep(parts.local->cacherEleve(aCacher),
                          QStringLiteral("Élève ") + aCacher.id +
                              QStringLiteral(" enregistré par le service, non mis en cache"));
    co_await std::move(copie);
    co_return Result<Recorded<Eleve>>::success({EleveDtoMapper::toEntity(aCacher), false});
}

QCoro::Task<Result<Recorded<Unit>>> EleveRepositoryImpl::archiver(QString id, StatutEleve statut) {
    const Parts parts = parts_;
    auto droit = parts.access.refusal();
    if (FailurePtr refus = co_await std::move(droit))
        co_return fail(refus);
    // The status changes in the store first, with its queue entry: held while it is sent now,
    // waiting for a run offline or behind an earlier change of the student.
    std::shared_ptr<SyncQueueDao::Hold> hold = newHold(parts.queue);
    Json payload = Json::object();
    payload["id"] = id.toStdString();
    payload["statut"] = statut.name().toStdString();
    auto changement = changeLocallyFirst<Eleve>(
        [parts, id] { return parts.local->obtenirParId(id); },
        [parts, id] { return sendNowUnlessWaiting(parts.connectivity, parts.queue, entiteEleve, id); },
        [parts, id, statut, payload, garde = std::weak_ptr<SyncQueueDao::Hold>(hold)](bool maintenant) {
            auto entree = queueEntry(parts.queue, entiteEleve, id, QStringLiteral("update"), payload,
                                     maintenant ? garde : std::weak_ptr<SyncQueueDao::Hold>());
            return parts.local->mettreAJourStatut(id, statut.name(), std::move(entree));
        });
    auto local = localStep(std::move(changement), QStringLiteral("Changement de statut local de l'élève ") +
                                                      id + QStringLiteral(" échoué"));
    const Result<LocalFirst<Eleve>> change = co_await std::move(local);
    if (change.isFailure())
        co_return fail(change.failure());
    if (!change.value().sendNow)
        co_return Result<Recorded<Unit>>::success({Unit{}, true});

    // A refusal puts the store back to what the service still holds.
    const std::optional<Eleve> avant = change.value().before;
    auto envoi =
        sendHeld(elevesFailures(), parts.queue, std::move(hold), parts.remote->archiver(id, statut.name()),
                 [parts, id, avant] { return retablirStatutEleve(parts, id, avant); });
    const RemoteWrite<Unit> ecrit = co_await std::move(envoi);
    if (ecrit.outcome == WriteOutcome::Refused)
        co_return fail(ecrit.failure);
    if (ecrit.outcome == WriteOutcome::ToQueue)
        appLogger().w(QStringLiteral("Statut de l'élève ") + id +
                          QStringLiteral(" non reçu par le service, mis en file d'attente"),
                      ecrit.detail);
    co_return Result<Recorded<Unit>>::success({Unit{}, ecrit.outcome == WriteOutcome::ToQueue});
}

} // namespace korvane
