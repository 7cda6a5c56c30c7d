#include "features/classes/data/repositories/classe_repository_impl.h"

#include "core/school_register/eleve_failures.h"
#include "core/school_register/eleve_mappers.h"
#include "core/school_register/generation_echeances.h"
#include "core/sync/record_write.h"
#include "core/utils/app_logger.h"
#include "core/utils/bounded_wait.h"
#include "core/utils/offline_first.h"
#include "features/classes/data/models/classe_mappers.h"
#include "framework/async/fire_and_forget.h"

#include <QSet>

namespace korvane {

// (Every await is on a named task: g++ 12 destroys temporaries of an awaited expression twice.)

namespace {

using Parts = ClasseRepositoryImpl::Parts;
using Json = nlohmann::ordered_json;

const QString entiteClasse = QStringLiteral("classe");
// An assignment is a change of the student: queued under the student's record.
const QString entiteEleveAffecte = QStringLiteral("eleve");

ClasseFilterCriteria criteresDeClasseRepository(const FiltreClasses& filtre) {
    ClasseFilterCriteria criteres;
    criteres.recherche = filtre.recherche;
    if (filtre.niveau)
        criteres.niveau = filtre.niveau->name();
    criteres.anneeAcademique = filtre.anneeAcademique;
    criteres.actif = filtre.actif;
    return criteres;
}

QCoro::Task<void> refreshDepuisApiEtapes(Parts parts, FiltreClasses filtre) {
    ClasseSearchQuery query;
    query.q = filtre.recherche;
    if (filtre.niveau)
        query.niveau = filtre.niveau->code();
    query.anneeAcademique = filtre.anneeAcademique;
    query.actif = filtre.actif;
    // The service answers for the reader's establishment only: the others' classes are not absent.
    auto base = pruneBaseOf(parts.queue, entiteClasse, [parts, filtre] {
        return ownRows(parts.access, parts.local->rechercher(criteresDeClasseRepository(filtre)));
    });
    PruneBase avant = co_await std::move(base);
    auto awaited2 = parts.access.observe(parts.remote->rechercher(std::move(query)));
    const std::vector<ClasseDto> recues = co_await std::move(awaited2);

    std::vector<Classe> classes;
    classes.reserve(recues.size());
    QSet<QString> ids;
    for (const ClasseDto& dto : recues) {
        classes.push_back(ClasseDtoMapper::toEntity(dto));
        ids.insert(dto.id);
    }
    // A class with a change on its way keeps the store's copy, which holds that change.
    auto awaited3 = parts.local->cacherListeClasses(std::move(classes), keepWaiting(parts.queue));
    const auto refus = co_await std::move(awaited3);
    for (const auto& [id, erreur] : refus)
        appLogger().w(QStringLiteral("Classe ") + id + QStringLiteral(" refusée par la base locale : ") +
                      erreur);

    // Classes with a change on its way (created, changed or archived here) stay.
    auto retrait = pruneAbsent(
        std::move(avant), std::move(ids),
        [parts](const QString& id, SyncQueueDao::KeepLocal garder) {
            return parts.local->supprimerDefinitivement(id, garder);
        },
        [](const QString& id) {
            return QStringLiteral("Classe ") + id + QStringLiteral(" absente du serveur, non retirée : ");
        });
    co_await std::move(retrait);
}

// Brings the local store up to date for a filter; fails only when the service refuses this user
// the list.
QCoro::Task<void> refreshDepuisApi(Parts parts, FiltreClasses filtre) {
    return refreshUnlessRefused(refreshDepuisApiEtapes(std::move(parts), std::move(filtre)),
                                QStringLiteral("Refresh API classes échoué (mode offline ?) : "));
}

QCoro::Task<> rafraichirEtapes(Parts parts, QString id) {
    auto lecture = parts.access.observe(parts.remote->obtenirParId(id));
    const ClasseDto recue = co_await std::move(lecture);
    auto copie = parts.local->cacherClasse(ClasseDtoMapper::toEntity(recue), {}, keepWaiting(parts.queue));
    co_await std::move(copie);
}

QCoro::Task<> rafraichirUneClasse(Parts parts, QString id) {
    auto rafraichie =
        sideStep(rafraichirEtapes(std::move(parts), std::move(id)),
                 QStringLiteral("Refresh une classe échoué : "), log::Level::Warning, ErrorText::Appended);
    co_await std::move(rafraichie);
}

// The students of a class, or those without one, from the service when it answers, else from
// the store (for an account the service granted the students, those of its establishment); a
// class the store holds students of is waited for at most `wait`.
QCoro::Task<Result<std::vector<Eleve>>> lireEleves(Parts parts, QString id, bool deClasse,
                                                   std::chrono::milliseconds wait,
                                                   std::shared_ptr<std::map<QString, Eleve>> listes) {
    // Students, asked of the students' resource: their family decides.
    parts.access = parts.access.of(RecordFamily::eleves);
    auto connexion = parts.connectivity->isConnected();
    const bool enLigne = co_await std::move(connexion);
    StoreBound borne;
    borne.wait = wait;
    borne.holds = [parts, id, deClasse] {
        return holdsAny(deClasse ? parts.local->obtenirElevesDeClasse(id) : parts.local->obtenirElevesSansClasse(id));
    };
    auto lecture = serviceFirst<std::vector<EleveDto>>(
        parts.access, enLigne,
        [parts, id, deClasse] {
            return parts.access.observe(deClasse ? parts.remote->obtenirElevesDeClasse(id)
                                                 : parts.remote->obtenirElevesSansClasse(id));
        },
        Fallback::OnAnyError,
        deClasse ? QStringLiteral("Élèves de la classe : serveur injoignable, cache utilisé (")
                 : QStringLiteral("Élèves sans classe : serveur injoignable, cache utilisé ("),
        QStringLiteral(")"), std::move(borne));
    const ServiceRead<std::vector<EleveDto>> recus = co_await std::move(lecture);
    if (recus.value) {
        // Kept here: offline, the roster is the one the service last listed, not the part of the
        // school this computer happens to hold.
        auto copie = sideStep(parts.local->cacherEleves(*recus.value, keepWaiting(parts.queue)),
                              QStringLiteral("Élèves reçus non gardés dans la base locale"));
        const std::optional<std::vector<ClasseLocalDataSource::Refus>> refuses = co_await std::move(copie);
        if (refuses)
            for (const auto& [eleveId, erreur] : *refuses)
                appLogger().w(QStringLiteral("Élève ") + eleveId +
                              QStringLiteral(" refusé par la base locale : ") + erreur);
        std::vector<Eleve> eleves;
        eleves.reserve(recus.value->size());
        for (const EleveDto& dto : *recus.value) {
            eleves.push_back(EleveDtoMapper::toEntity(dto));
            (*listes)[dto.id] = eleves.back();
        }
        // A student whose assignment (or any change) waits to go is listed where the store has it.
        auto gardes = sideStep(parts.local->rosterGardant(eleves, id, deClasse, keepWaiting(parts.queue)),
                               QStringLiteral("Élèves en attente d'envoi non relus dans la base locale"));
        std::optional<std::vector<Eleve>> roster = co_await std::move(gardes);
        co_return Result<std::vector<Eleve>>::success(roster ? std::move(*roster) : std::move(eleves));
    }
    if (recus.refusal)
        co_return fail(recus.refusal);
    auto locale =
        deClasse ? parts.local->obtenirElevesDeClasse(id) : parts.local->obtenirElevesSansClasse(id);
    auto enCache = listStep<Eleve>(elevesFailures(), ownRows(parts.access, std::move(locale)),
                                   QStringLiteral("Lecture locale des élèves échouée"));
    co_return co_await std::move(enCache);
}

// Reads a class from the store, refreshed in the background online; a class the store does not
// hold, or that the account may not read there yet, is asked from the service. Online, the store
// is read only once the service granted the classes in this sign-in; offline, or while a verdict
// kept serves (the service leaving requests unanswered), the last verdict holds.
QCoro::Task<Result<Classe>> lireClasse(Parts parts, QString id) {
    auto droit = parts.access.storedRefusal();
    const FailurePtr refus = co_await std::move(droit);
    auto awaited18 = parts.connectivity->isConnected();
    const bool enLigne = co_await std::move(awaited18);
    auto confirme = parts.access.grantedSinceSignIn();
    const bool accordeIci = co_await std::move(confirme);
    auto sert = parts.access.keptVerdictServes();
    const bool gardeSert = co_await std::move(sert);
    if (!refus && (accordeIci || !enLigne || gardeSert)) {
        auto awaited17 = parts.local->obtenirParId(id);
        std::optional<Classe> locale = co_await std::move(awaited17);
        if (locale && parts.access.owns(locale->etablissementId)) {
            // The store answers at once; the service's copy, once kept, is read again by the pages
            // that show the class (a form among them keeps what its user typed).
            if (enLigne && !async::currentlyRereading()) {
                auto suite = finishedWithin(rafraichirUneClasse(parts, id), std::chrono::milliseconds::zero(),
                                            parts.access.reach());
                co_await std::move(suite);
            }
            co_return Result<Classe>::success(std::move(*locale));
        }
    }
    if (!enLigne) {
        if (refus)
            co_return fail(refus);
        co_return fail(NotFoundFailure::make(QStringLiteral("Classe introuvable hors ligne.")));
    }
    auto awaited19 = remoteRead(elevesFailures(), parts.access.observe(parts.remote->obtenirParId(id)));
    const Result<ClasseDto> recue = co_await std::move(awaited19);
    if (recue.isFailure())
        co_return fail(recue.failure());
    Classe classe = ClasseDtoMapper::toEntity(recue.value());
    // A class with a change on its way is shown as the store holds it, that change included.
    auto awaited20 = parts.local->cacherClasse(classe, {}, keepWaiting(parts.queue));
    const bool servie = co_await std::move(awaited20);
    if (!servie) {
        auto awaited21 = parts.local->obtenirParId(id);
        std::optional<Classe> locale = co_await std::move(awaited21);
        if (locale)
            co_return Result<Classe>::success(std::move(*locale));
    }
    co_return Result<Classe>::success(std::move(classe));
}

QCoro::Task<std::optional<ClasseDto>> classeEnStock(std::shared_ptr<ClasseLocalDataSource> local, QString id) {
    auto lecture = local->obtenirParId(std::move(id));
    const std::optional<Classe> classe = co_await std::move(lecture);
    if (!classe)
        co_return std::nullopt;
    co_return ClasseEntityMapper::toDto(*classe);
}

PutBackHooks<ClasseDto> classesRemises(std::shared_ptr<ClasseRemoteDataSource> remote,
                                       std::shared_ptr<ClasseLocalDataSource> local) {
    PutBackHooks<ClasseDto> hooks;
    hooks.read = [remote](const RefusedChange& change) { return readOne(remote->obtenirParId(change.entityId)); };
    hooks.stored = [local](const RefusedChange& change) { return classeEnStock(local, change.entityId); };
    hooks.write = [local](const RefusedChange&, ClasseDto classe, nlohmann::ordered_json refusee,
                          SyncQueueDao::KeepLocal garder) {
        return local->remettreClasse(std::move(classe), std::move(refusee), std::move(garder),
                                     ClassesDao::HeadCount::service);
    };
    // What the store held before the change counted the students as they stood then: the moves
    // made since are in the store's count.
    hooks.writeBefore = [local](const RefusedChange&, ClasseDto classe, nlohmann::ordered_json refusee,
                                SyncQueueDao::KeepLocal garder) {
        return local->remettreClasse(std::move(classe), std::move(refusee), std::move(garder),
                                     ClassesDao::HeadCount::store);
    };
    hooks.remove = [local](const RefusedChange& change, SyncQueueDao::KeepLocal garder) {
        return local->supprimerDefinitivement(change.entityId, std::move(garder));
    };
    hooks.context = [](const RefusedChange& change) {
        return QStringLiteral("Classe ") + change.entityId +
               QStringLiteral(" non relue après un refus");
    };
    return hooks;
}

// The class as the service recorded it, unless a later change of it waits.
QCoro::Task<> garderClasse(Parts parts, ClasseDto recue, SyncQueueDao::KeepLocal garder) {
    auto copie = parts.local->cacherClasse(ClasseDtoMapper::toEntity(recue), {}, std::move(garder));
    co_await std::move(copie);
}

// The students of an assignment that are sent now (their indexes in it).
QStringList elevesEnvoyes(const QStringList& eleveIds, const std::vector<std::size_t>& envoyes) {
    QStringList ids;
    for (const std::size_t i : envoyes)
        ids << eleveIds.at(qsizetype(i));
    return ids;
}

QCoro::Task<void> refreshClassesActivesEtapes(Parts parts) {
    auto lecture = parts.access.observe(parts.remote->obtenirClasses());
    std::vector<ClasseDto> classes = co_await std::move(lecture);
    auto copie = parts.local->cacherClassesRecues(std::move(classes), keepWaiting(parts.queue));
    co_await std::move(copie);
}

QCoro::Task<void> refreshClassesActives(Parts parts) {
    return refreshUnlessRefused(refreshClassesActivesEtapes(std::move(parts)),
                                QStringLiteral("Refresh classes échoué : "));
}

// The classes of the store (the reader's establishment's), brought up to date online within
// `attente`.
QCoro::Task<std::vector<Classe>> lireClassesActives(Parts parts, std::chrono::milliseconds attente) {
    auto awaited32 = ownRows(parts.access, parts.local->obtenirClasses());
    std::vector<Classe> locales = co_await std::move(awaited32);
    auto awaited33 = parts.connectivity->isConnected();
    const bool enLigne = co_await std::move(awaited33);
    if (!enLigne)
        co_return locales;
    auto awaited34 = finishedWithin(refreshClassesActives(parts), attente, parts.access.reach());
    const bool aTemps = co_await std::move(awaited34);
    if (!aTemps)
        co_return locales;
    auto awaited35 = ownRows(parts.access, parts.local->obtenirClasses());
    std::vector<Classe> apres = co_await std::move(awaited35);
    co_return apres;
}

} // namespace

RecordSettlement classeSettlement(std::shared_ptr<ClasseRemoteDataSource> remote,
                                  std::shared_ptr<ClasseLocalDataSource> local) {
    return settlementOf(classesRemises(std::move(remote), std::move(local)));
}

QCoro::Task<Result<std::vector<Classe>>> ClasseRepositoryImpl::rechercher(FiltreClasses filtre) {
    const Parts parts = parts_;
    const ClasseFilterCriteria criteres = criteresDeClasseRepository(filtre);
    auto lecture = offlineFirstList<Classe>(
        elevesFailures(), parts.access, [parts, criteres] { return parts.local->rechercher(criteres); },
        *parts.connectivity, [parts, filtre] { return refreshDepuisApi(parts, filtre); }, wait_,
        QStringLiteral("Lecture des classes locales échouée"));
    co_return co_await std::move(lecture);
}

QCoro::Task<Result<Classe>> ClasseRepositoryImpl::obtenirParId(QString id) {
    if (FailurePtr refus = parts_.access.standingRefusal())
        co_return fail(refus);
    auto lecture = localStep(lireClasse(parts_, id),
                             QStringLiteral("Lecture de la classe ") + id + QStringLiteral(" échouée"));
    co_return co_await std::move(lecture);
}

QCoro::Task<Result<Recorded<Classe>>> ClasseRepositoryImpl::creer(Classe classe) {
    return envoyer(std::move(classe), true, true);
}

QCoro::Task<Result<Recorded<Classe>>> ClasseRepositoryImpl::modifier(Classe classe, bool changeActif) {
    return envoyer(std::move(classe), false, changeActif);
}

QCoro::Task<Result<Recorded<Classe>>> ClasseRepositoryImpl::envoyer(Classe classe, bool creation,
                                                                    bool avecActif) {
    const Parts parts = parts_;
    const ClasseDto envoyee = ClasseEntityMapper::toDto(classe);
    RecordWrite<ClasseDto, std::optional<Classe>> ecriture;
    // An edit carries the active flag only when the user changed it: sent with the whole record, it
    // would undo an archive made elsewhere meanwhile.
    ecriture.changes.push_back({.entityType = entiteClasse,
                                .entityId = envoyee.id,
                                .operation = creation ? QStringLiteral("create") : QStringLiteral("update"),
                                .payload = avecActif ? envoyee.toJson() : envoyee.toEditJson(),
                                .fromForm = true});
    ecriture.writeLocal = [parts, classe, creation, avecActif](QueueEntries entrees) {
        return parts.local->enregistrer(classe, !creation, avecActif, std::move(entrees));
    };
    ecriture.send = [parts, envoyee, creation, avecActif](std::vector<std::size_t>) {
        return creation ? parts.remote->creer(envoyee) : parts.remote->modifier(envoyee, avecActif);
    };
    ecriture.settlement = classeSettlement(parts.remote, parts.local);
    ecriture.before = [](const std::optional<Classe>& avant, std::size_t) {
        return avant ? std::optional(ClasseEntityMapper::toDto(*avant).toJson()) : std::nullopt;
    };
    ecriture.keep = [parts](ClasseDto recue, SyncQueueDao::KeepLocal garder) {
        return garderClasse(parts, std::move(recue), std::move(garder));
    };
    ecriture.subject = QStringLiteral("de la classe ") + envoyee.id;
    auto envoi = writeRecords(elevesFailures(), writePartsOf(parts), std::move(ecriture));
    const Result<RecordWritten<ClasseDto>> ecrit = co_await std::move(envoi);
    co_return recordedOf(ecrit, std::move(classe), [](const ClasseDto& d) { return ClasseDtoMapper::toEntity(d); });
}

QCoro::Task<Result<Recorded<Unit>>> ClasseRepositoryImpl::supprimer(QString id, bool forcer) {
    const Parts parts = parts_;
    Json payload = Json::object();
    payload["id"] = id.toStdString();
    payload["actif"] = false;
    payload["forcer"] = forcer;
    RecordWrite<NoAnswer, EtatClasse> ecriture;
    ecriture.changes.push_back({.entityType = entiteClasse,
                                .entityId = id,
                                .operation = QStringLiteral("update"),
                                .payload = payload});
    ecriture.writeLocal = [parts, id](QueueEntries entrees) {
        return parts.local->desactiver(id, std::move(entrees));
    };
    ecriture.send = [parts, id, forcer](std::vector<std::size_t>) {
        return withoutAnswer(parts.remote->supprimer(id, forcer));
    };
    ecriture.settlement = classeSettlement(parts.remote, parts.local);
    ecriture.before = [](const EtatClasse& avant, std::size_t) -> std::optional<Json> {
        if (!avant.actif)
            return std::nullopt;
        Json champs = Json::object();
        champs["id"] = avant.classeId.toStdString();
        champs["actif"] = *avant.actif;
        return champs;
    };
    ecriture.subject = QStringLiteral("de l'archivage de la classe ") + id;
    auto envoi = writeRecords(elevesFailures(), writePartsOf(parts), std::move(ecriture));
    const Result<RecordWritten<NoAnswer>> ecrit = co_await std::move(envoi);
    if (ecrit.isFailure())
        co_return fail(ecrit.failure());
    co_return Result<Recorded<Unit>>::success({Unit{}, ecrit.value().deferral()});
}

QCoro::Task<Result<Recorded<Unit>>> ClasseRepositoryImpl::affecterEleves(QString classeId,
                                                                         QStringList eleveIds) {
    return deplacer(std::move(classeId), std::move(eleveIds), true);
}

QCoro::Task<Result<Recorded<Unit>>> ClasseRepositoryImpl::desaffecterEleves(QString classeId,
                                                                            QStringList eleveIds) {
    return deplacer(std::move(classeId), std::move(eleveIds), false);
}

// One change of each student: its class. The students sent now go in one request; one whose
// earlier change waits follows it through the queue.
QCoro::Task<Result<Recorded<Unit>>> ClasseRepositoryImpl::deplacer(QString classeId, QStringList eleveIds,
                                                                   bool affecter) {
    const Parts parts = parts_;
    RecordWrite<NoAnswer, EtatClasse> ecriture;
    for (const QString& eleveId : eleveIds) {
        Json payload = Json::object();
        payload["id"] = eleveId.toStdString();
        payload["classeId"] = affecter ? Json(classeId.toStdString()) : Json(nullptr);
        ecriture.changes.push_back({.entityType = entiteEleveAffecte,
                                    .entityId = eleveId,
                                    .operation = QStringLiteral("update"),
                                    .payload = std::move(payload)});
    }
    ecriture.writeLocal = [parts, classeId, eleveIds, affecter](QueueEntries entrees) {
        return affecter ? parts.local->affecterEleves(classeId, eleveIds, std::move(entrees))
                        : parts.local->desaffecterEleves(classeId, eleveIds, std::move(entrees));
    };
    ecriture.send = [parts, classeId, eleveIds, affecter](std::vector<std::size_t> envoyes) {
        const QStringList ids = elevesEnvoyes(eleveIds, envoyes);
        return withoutAnswer(affecter ? parts.remote->affecterEleves(classeId, ids)
                                      : parts.remote->desaffecterEleves(classeId, ids));
    };
    // The change is the student's: the students' settlement brings him back, the head counts
    // following, whichever road it took.
    // A student the store does not hold has nothing to go back to, only a name: the one the
    // service listed, for the author to know them by should the move be refused.
    ecriture.before = [eleveIds, listes = elevesListes_](const EtatClasse& avant,
                                                          std::size_t i) -> std::optional<Json> {
        const QString& eleveId = eleveIds.at(qsizetype(i));
        for (const auto& [id, classe] : avant.classesDesEleves)
            if (id == eleveId) {
                Json champs = Json::object();
                champs["id"] = id.toStdString();
                champs["classeId"] = classe ? Json(classe->toStdString()) : Json(nullptr);
                return champs;
            }
        const auto liste = listes->find(eleveId);
        if (liste == listes->end())
            return std::nullopt;
        Json nomme = Json::object();
        nomme["id"] = eleveId.toStdString();
        nomme["nom"] = liste->second.nom.toStdString();
        nomme["prenoms"] = liste->second.prenoms.toStdString();
        nomme["matricule"] = liste->second.matricule.toStdString();
        return nomme;
    };
    ecriture.subject = (affecter ? QStringLiteral("de l'affectation à la classe ")
                                 : QStringLiteral("du retrait de la classe ")) +
                       classeId;
    if (affecter) {
        // Each student's instalments follow its assignment, whichever road it takes.
        for (const QString& eleveId : eleveIds)
            ecriture.followUps.push_back(
                generationApresAffectation(eleveId, SyncQueueDao::recordKey(entiteEleveAffecte, eleveId)));
        ecriture.sendFollowUps = [parts, eleveIds](std::vector<std::size_t> envoyes) {
            Json corps = Json::object();
            corps["eleveIds"] = Json::array();
            for (std::size_t i : envoyes)
                corps["eleveIds"].push_back(eleveIds[qsizetype(i)].toStdString());
            return parts.remote->genererEcheances(std::move(corps));
        };
    }
    auto envoi = writeRecords(elevesFailures(), writePartsOf(parts), std::move(ecriture));
    const Result<RecordWritten<NoAnswer>> ecrit = co_await std::move(envoi);
    if (ecrit.isFailure())
        co_return fail(ecrit.failure());
    const RecordWritten<NoAnswer>& w = ecrit.value();
    co_return Result<Recorded<Unit>>::success({Unit{}, w.deferral(!w.deferred.empty()), w.followUpRefusal});
}

QCoro::Task<Result<std::vector<Eleve>>> ClasseRepositoryImpl::obtenirElevesDeClasse(QString classeId) {
    return eleves(std::move(classeId), true);
}

QCoro::Task<Result<std::vector<Eleve>>>
ClasseRepositoryImpl::obtenirElevesSansClasse(QString etablissementId) {
    return eleves(std::move(etablissementId), false);
}

QCoro::Task<Result<std::vector<Eleve>>> ClasseRepositoryImpl::eleves(QString id, bool deClasse) {
    if (FailurePtr refus = parts_.access.standingRefusal())
        co_return fail(refus);
    auto lecture = localStep(lireEleves(parts_, std::move(id), deClasse, wait_, elevesListes_),
                             QStringLiteral("Lecture locale des élèves échouée"));
    co_return co_await std::move(lecture);
}

QCoro::Task<Result<std::vector<Classe>>> ClasseRepositoryImpl::obtenirClasses() {
    const Parts parts = parts_;
    const std::chrono::milliseconds attente = wait_;
    auto lecture = grantedList<Classe>(
        elevesFailures(), parts.access, *parts.connectivity,
        [parts] { return parts.local->obtenirClasses(); }, [parts] { return refreshClassesActives(parts); },
        [parts, attente] { return lireClassesActives(parts, attente); },
        QStringLiteral("Lecture des classes locales échouée"));
    co_return co_await std::move(lecture);
}

QCoro::Task<Result<Classe>> ClasseRepositoryImpl::creerClasse(QString anneeAcademique,
                                                              QString etablissementId, QString niveau,
                                                              QString nom) {
    if (FailurePtr refus = parts_.access.standingRefusal())
        co_return fail(refus);
    const Parts parts = parts_;
    auto envoi = parts.remote->creerClasse(anneeAcademique, etablissementId, niveau, nom);
    auto appel = remoteCall(elevesFailures(), std::move(envoi));
    const Result<ClasseDto> classe = co_await std::move(appel);
    if (classe.isFailure())
        co_return fail(classe.failure());
    co_return Result<Classe>::success(ClasseDtoMapper::toEntity(classe.value()));
}

} // namespace korvane
