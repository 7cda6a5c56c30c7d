#include "features/eleves/data/repositories/eleve_repository_impl.h"

#include "core/school_register/eleve_failures.h"
#include "core/school_register/eleve_mappers.h"
#include "core/utils/app_logger.h"
#include "core/utils/bounded_wait.h"
#include "core/sync/record_write.h"
#include "core/sync/waiting_changes.h"
#include "core/utils/offline_first.h"
#include "framework/json/json_reading.h"

#include <QSet>

#include <map>
#include <set>
#include <tuple>

namespace korvane {

// (Every await is on a named task: g++ 12 destroys temporaries of an awaited expression twice.)

namespace {

using Parts = EleveRepositoryImpl::Parts;
using Json = nlohmann::ordered_json;

const QString entiteEleve = QStringLiteral("eleve");
const QString entiteParent = QStringLiteral("parent");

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

// What the store holds before a refresh for the filter: only the whole list prunes.
QCoro::Task<PruneBase> avantRefresh(Parts parts, FiltreEleves filtre) {
    if (!filtre.estVide()) {
        const PruneBase aucun;
        co_return aucun;
    }
    // The service answers for the reader's establishment only: the others' rows are not absent.
    auto base = pruneBaseOf(parts.queue, entiteEleve, [parts] {
        return ownRows(parts.access, parts.local->rechercher(EleveFilterCriteria{}));
    });
    co_return co_await std::move(base);
}

// Removes the local students the web service no longer has (see pruneAbsent); a full page may
// leave some out.
QCoro::Task<void> retirerElevesSupprimes(Parts parts, PruneBase avant, QSet<QString> recus) {
    if (recus.size() >= EleveRepositoryImpl::limiteRecherche)
        co_return;
    auto retrait = pruneAbsent(
        std::move(avant), std::move(recus),
        [parts](const QString& id, SyncQueueDao::KeepLocal garder) {
            return parts.local->supprimer(id, garder);
        },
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
    auto base = avantRefresh(parts, filtre);
    PruneBase avant = co_await std::move(base);
    auto awaited4 = parts.access.observe(parts.remote->rechercher(std::move(query)));
    std::vector<EleveDto> recus = co_await std::move(awaited4);
    appLogger().d(QStringLiteral(">>>>> _refreshFromApi : %1 eleves recus du serveur").arg(recus.size()));
    QSet<QString> ids;
    for (const EleveDto& eleve : recus)
        ids.insert(eleve.id);
    const qsizetype total = static_cast<qsizetype>(recus.size());
    // A student with a change on its way keeps the store's copy, which holds that change.
    auto awaited5 = parts.local->cacherListeEleves(std::move(recus), keepWaiting(parts.queue));
    const auto refuses = co_await std::move(awaited5);
    for (const auto& [id, erreur] : refuses)
        appLogger().d(QStringLiteral(">>>>> Erreur cacherEleve ") + id + QStringLiteral(" : ") + erreur);
    auto awaited6 = retirerElevesSupprimes(parts, std::move(avant), ids);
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

// A student as the service has it, and whether the store now holds it: a student with a change on
// its way stays as the store holds it, that change included.
struct EleveRecu {
    EleveDto dto;
    bool servi = false;
};

QCoro::Task<EleveRecu> eleveDuService(Parts parts, QString id) {
    auto lecture = parts.access.observe(parts.remote->obtenirParId(id));
    EleveRecu recu;
    recu.dto = co_await std::move(lecture);
    auto copie = parts.local->cacherEleve(recu.dto, {}, keepWaiting(parts.queue));
    recu.servi = co_await std::move(copie);
    co_return recu;
}

// Reads a student from the service when connected, else from the store (one of the reader's
// establishment, for an account the service granted the students); a student the store holds is
// waited for at most `wait`.
QCoro::Task<Result<Eleve>> lireEleve(Parts parts, QString id, std::chrono::milliseconds wait) {
    auto connexion = parts.connectivity->isConnected();
    const bool enLigne = co_await std::move(connexion);
    StoreBound borne;
    borne.wait = wait;
    borne.holds = [parts, id] { return holdsAny(parts.local->obtenirParId(id)); };
    auto lecture = serviceFirst<EleveRecu>(
        parts.access, enLigne, [parts, id] { return eleveDuService(parts, id); }, Fallback::OnHttpError,
        QStringLiteral("API élève KO, fallback cache : "), {}, std::move(borne));
    const ServiceRead<EleveRecu> recu = co_await std::move(lecture);
    if (recu.value && recu.value->servi)
        co_return Result<Eleve>::success(EleveDtoMapper::toEntity(recu.value->dto));
    if (recu.refusal)
        co_return fail(recu.refusal);
    auto awaited19 = parts.local->obtenirParId(id);
    std::optional<Eleve> local = co_await std::move(awaited19);
    if (!local || !parts.access.owns(local->etablissementId))
        co_return fail(NotFoundFailure::make(QStringLiteral("Élève introuvable.")));
    co_return Result<Eleve>::success(std::move(*local));
}

QCoro::Task<std::optional<EleveDto>> eleveEnStock(std::shared_ptr<EleveLocalDataSource> local, QString id) {
    auto lecture = local->obtenirParId(std::move(id));
    const std::optional<Eleve> eleve = co_await std::move(lecture);
    if (!eleve)
        co_return std::nullopt;
    co_return EleveEntityMapper::toDto(*eleve);
}

PutBackHooks<EleveDto> elevesRemis(std::shared_ptr<EleveRemoteDataSource> remote,
                                   std::shared_ptr<EleveLocalDataSource> local) {
    PutBackHooks<EleveDto> hooks;
    hooks.read = [remote](const RefusedChange& change) { return readOne(remote->obtenirParId(change.entityId)); };
    hooks.stored = [local](const RefusedChange& change) { return eleveEnStock(local, change.entityId); };
    hooks.write = [local](const RefusedChange&, EleveDto eleve, nlohmann::ordered_json refuse,
                          SyncQueueDao::KeepLocal garder) {
        return local->remettreEleve(std::move(eleve), std::move(refuse), std::move(garder));
    };
    hooks.remove = [local](const RefusedChange& change, SyncQueueDao::KeepLocal garder) {
        return local->retirerRefuse(change.entityId, std::move(garder));
    };
    hooks.context = [](const RefusedChange& change) {
        return QStringLiteral("Élève ") + change.entityId +
               QStringLiteral(" non relu après un refus");
    };
    hooks.followed = {"parents"};
    return hooks;
}

// The student's put-back for refused changes of its parents: without the service's copy, only the
// refused parents go back to what the store held before, or show their change again over that guess.
PutBackHooks<EleveDto> parentsRemis(std::shared_ptr<EleveRemoteDataSource> remote,
                                    std::shared_ptr<EleveLocalDataSource> local) {
    PutBackHooks<EleveDto> hooks = elevesRemis(std::move(remote), local);
    // The parents are the change here, not what follows it.
    hooks.followed.clear();
    // A write over a guess lays the change again: the refused parents only, not the student's list.
    hooks.write = [local, eleve = hooks.write](const RefusedChange& change, EleveDto relu,
                                               nlohmann::ordered_json refuse, SyncQueueDao::KeepLocal garder) {
        if (isGuessing(garder))
            return local->remettreParentsAvant(change.entityId, std::move(relu.parents), std::move(refuse),
                                               std::move(garder));
        return eleve(change, std::move(relu), std::move(refuse), std::move(garder));
    };
    hooks.writeBefore = [local](const RefusedChange& change, EleveDto avant, nlohmann::ordered_json refuse,
                                SyncQueueDao::KeepLocal garder) {
        return local->remettreParentsAvant(change.entityId, std::move(avant.parents), std::move(refuse),
                                           std::move(garder));
    };
    return hooks;
}

// A student's fields as the store held them before a change (none: a new one).
std::optional<Json> eleveAvant(const std::optional<Eleve>& avant, std::size_t) {
    if (!avant)
        return std::nullopt;
    return EleveEntityMapper::toDto(*avant).toJson();
}

// A parent of the student as the store held it before a change, under the student's record (no
// element: a new parent of the student). Nothing for a new student.
std::optional<Json> parentAvant(const std::optional<Eleve>& avant, const QString& parentId) {
    if (!avant)
        return std::nullopt;
    Json tenus = Json{{"parents", Json::array()}};
    for (const ParentDto& parent : EleveEntityMapper::toDto(*avant).parents)
        if (parent.id == parentId)
            tenus["parents"].push_back(parent.toJson());
    return tenus;
}

// The student as the store held it, then the change with its queue entry.
QCoro::Task<std::optional<Eleve>> ecrireEleve(Parts parts, EleveDto eleve, QueueEntries entrees) {
    const QString id = eleve.id;
    return heldBeforeWriting(parts.local->obtenirParId(id), [parts, eleve, entrees] {
        return parts.local->ecrireChangement(eleve, entrees);
    });
}

// The student as the service recorded it, unless a later change of it waits.
QCoro::Task<> garderEleve(Parts parts, EleveDto recu, SyncQueueDao::KeepLocal garder) {
    auto copie = parts.local->cacherEleve(std::move(recu), {}, std::move(garder));
    co_await std::move(copie);
}

QCoro::Task<std::optional<Eleve>> changerStatut(Parts parts, QString id, QString statut, QueueEntries entrees) {
    auto lecture = parts.local->obtenirParId(id);
    std::optional<Eleve> avant = co_await std::move(lecture);
    auto ecriture = parts.local->mettreAJourStatut(id, std::move(statut), std::move(entrees));
    co_await std::move(ecriture);
    co_return avant;
}

} // namespace

RecordSettlement eleveSettlement(std::shared_ptr<EleveRemoteDataSource> remote,
                                 std::shared_ptr<EleveLocalDataSource> local) {
    return settlementOf(elevesRemis(std::move(remote), std::move(local)));
}

RecordSettlement parentSettlement(std::shared_ptr<EleveRemoteDataSource> remote,
                                  std::shared_ptr<EleveLocalDataSource> local) {
    return [parents = settlementOf(parentsRemis(std::move(remote), std::move(local)))](
               std::vector<RefusedChange> refuses, PutBackRules regles) -> QCoro::Task<> {
        // The student read again, the refused parents as refused values of its list: the student's
        // later saves and the parents' own made over them are corrected. One read per student and
        // per kind of send (one the service may hold is never put back on a guess) and per guess
        // (a read refused shows again the changes put back on one).
        std::vector<RefusedChange> relus;
        std::map<std::tuple<QString, bool, bool>, std::size_t> vus;
        // The rows of the parents a read stands for, by the row it carries.
        auto lignes = std::make_shared<std::map<qint64, std::vector<qint64>>>();
        for (const RefusedChange& refus : refuses) {
            const QString eleveId = json::lenientText(refus.payload, "eleveId")
                                        .value_or(refus.key().section(QLatin1Char('\x1f'), 1));
            if (eleveId.isEmpty())
                continue;
            auto [place, nouveau] = vus.try_emplace({eleveId, refus.mayRepeat, refus.guessed}, relus.size());
            if (nouveau) {
                RefusedChange relu;
                relu.entityType = entiteEleve;
                relu.entityId = eleveId;
                relu.operation = QStringLiteral("update");
                relu.mayRepeat = refus.mayRepeat;
                relu.guessed = refus.guessed;
                relu.rowId = refus.rowId;
                relu.payload = Json::object();
                relu.payload["id"] = eleveId.toStdString();
                relu.payload["parents"] = Json::array();
                relus.push_back(std::move(relu));
            }
            RefusedChange& relu = relus[place->second];
            if (relu.rowId && refus.rowId)
                (*lignes)[*relu.rowId].push_back(*refus.rowId);
            if (!refus.payload.is_object() || !refus.payload.contains("id"))
                continue;
            // What the store held of the parent before its change, as its row kept it.
            const Json* avant = nullptr;
            if (refus.before && refus.before->contains("parents") && (*refus.before)["parents"].is_array())
                for (const Json& p : (*refus.before)["parents"])
                    if (p.is_object() && p.value("id", Json()) == refus.payload["id"])
                        avant = &p;
            // Only the fields the student's list writes as the parent's change does. Once put back
            // to what was held before, the parent as held then with the change laid over: what a
            // read refused shows again (those held before are what a later change carries,
            // RefusedChange::refusedFields); a new parent was never put back.
            Json parent = refus.guessed && avant ? *avant : Json::object();
            if (!refus.guessed || avant) {
                for (const char* cle : {"id", "nom", "prenoms", "telephone", "email", "adresse", "profession"})
                    if (refus.payload.contains(cle))
                        parent[cle] = refus.payload[cle];
                relu.payload["parents"].push_back(std::move(parent));
            }
            if (avant) {
                if (!relu.before)
                    relu.before = Json{{"parents", Json::array()}};
                (*relu.before)["parents"].push_back(*avant);
            }
        }
        // What the read tells of its row, each parent's row is told.
        PutBackRules parRead = regles;
        const auto chacune = [lignes](std::function<void(qint64)> dire) -> std::function<void(qint64)> {
            if (!dire)
                return {};
            return [lignes, dire = std::move(dire)](qint64 row) {
                const auto rows = lignes->find(row);
                if (rows == lignes->end())
                    return dire(row);
                for (const qint64 r : rows->second)
                    dire(r);
            };
        };
        parRead.unanswered = chacune(regles.unanswered);
        parRead.unknown = chacune(regles.unknown);
        auto remise = parents(std::move(relus), std::move(parRead));
        co_await std::move(remise);
    };
}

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
    auto lecture = localStep(lireEleve(parts_, id, wait_),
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
    const EleveDto envoye = EleveEntityMapper::toDto(eleve);
    RecordWrite<EleveDto, std::optional<Eleve>> ecriture;
    ecriture.changes.push_back({.entityType = entiteEleve,
                                .entityId = envoye.id,
                                .operation = creation ? QStringLiteral("create") : QStringLiteral("update"),
                                .payload = envoye.toJson(),
                                .fromForm = true});
    ecriture.writeLocal = [parts, envoye](QueueEntries entrees) { return ecrireEleve(parts, envoye, entrees); };
    ecriture.send = [parts, envoye, creation](std::vector<std::size_t>) {
        return creation ? parts.remote->creer(envoye) : parts.remote->modifier(envoye);
    };
    ecriture.settlement = eleveSettlement(parts.remote, parts.local);
    ecriture.before = eleveAvant;
    ecriture.keep = [parts, parents = envoye.parents](EleveDto recu, SyncQueueDao::KeepLocal garder) {
        recu.parents = parents;
        return garderEleve(parts, std::move(recu), std::move(garder));
    };
    ecriture.subject = QStringLiteral("de l'élève ") + envoye.id;
    // The parents and their links go behind the student, under the student's record: its reads
    // keep them in the store while they wait.
    for (const ParentDto& parent : envoye.parents)
        ecriture.followUps.push_back({.entityType = entiteParent,
                                      .entityId = parent.id,
                                      .operation = QStringLiteral("update"),
                                      .payload = parentChangeJson(envoye.id, parent),
                                      .recordKey = SyncQueueDao::recordKey(entiteEleve, envoye.id)});
    // Each parent by its own requests: one the service refuses holds back none of the others.
    ecriture.followUpsApart = true;
    ecriture.followUpBefore = [parents = envoye.parents](const std::optional<Eleve>& avant, std::size_t i) {
        return parentAvant(avant, parents[i].id);
    };
    ecriture.sendFollowUps = [parts, envoye](std::vector<std::size_t> envoyes) {
        std::vector<ParentDto> parents;
        for (std::size_t i : envoyes)
            parents.push_back(envoye.parents[i]);
        return parts.remote->enregistrerParents(envoye.id, std::move(parents));
    };
    auto envoi = writeRecords(elevesFailures(), writePartsOf(parts), std::move(ecriture));
    const Result<RecordWritten<EleveDto>> ecrit = co_await std::move(envoi);
    co_return recordedOf(ecrit, std::move(eleve), [&envoye](EleveDto recu) {
        recu.parents = envoye.parents;
        return EleveDtoMapper::toEntity(recu);
    });
}

QCoro::Task<Result<Recorded<Unit>>> EleveRepositoryImpl::archiver(QString id, StatutEleve statut) {
    const Parts parts = parts_;
    Json payload = Json::object();
    payload["id"] = id.toStdString();
    payload["statut"] = statut.name().toStdString();
    RecordWrite<NoAnswer, std::optional<Eleve>> ecriture;
    ecriture.changes.push_back(
        {.entityType = entiteEleve, .entityId = id, .operation = QStringLiteral("update"), .payload = payload});
    ecriture.writeLocal = [parts, id, statut](QueueEntries entrees) {
        return changerStatut(parts, id, statut.name(), std::move(entrees));
    };
    ecriture.send = [parts, id, statut](std::vector<std::size_t>) {
        return withoutAnswer(parts.remote->archiver(id, statut.name()));
    };
    ecriture.settlement = eleveSettlement(parts.remote, parts.local);
    ecriture.before = eleveAvant;
    ecriture.subject = QStringLiteral("du statut de l'élève ") + id;
    auto envoi = writeRecords(elevesFailures(), writePartsOf(parts), std::move(ecriture));
    const Result<RecordWritten<NoAnswer>> ecrit = co_await std::move(envoi);
    if (ecrit.isFailure())
        co_return fail(ecrit.failure());
    co_return Result<Recorded<Unit>>::success({Unit{}, ecrit.value().deferral()});
}

} // namespace korvane
