#include "features/classes/data/repositories/classe_repository_impl.h"

#include "core/school_register/eleve_failures.h"
#include "core/school_register/eleve_mappers.h"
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

ClasseFilterCriteria criteresDeClasseRepository(const FiltreClasses& filtre) {
    ClasseFilterCriteria criteres;
    criteres.recherche = filtre.recherche;
    if (filtre.niveau)
        criteres.niveau = filtre.niveau->name();
    criteres.anneeAcademique = filtre.anneeAcademique;
    criteres.actif = filtre.actif;
    return criteres;
}

// The queue entry, written in the transaction that caches the class; nothing without a queue.
ClasseLocalDataSource::MemeTransaction enqueue(const std::shared_ptr<SyncQueueDao>& queue, QString id,
                                               QString operation, const Json& payload) {
    return queueEntry(queue, entiteClasse, std::move(id), std::move(operation), payload);
}

QCoro::Task<void> refreshDepuisApiEtapes(Parts parts, FiltreClasses filtre) {
    ClasseSearchQuery query;
    query.q = filtre.recherche;
    if (filtre.niveau)
        query.niveau = filtre.niveau->code();
    query.anneeAcademique = filtre.anneeAcademique;
    query.actif = filtre.actif;
    auto awaited2 = parts.access.observe(parts.remote->rechercher(std::move(query)));
    const std::vector<ClasseDto> recues = co_await std::move(awaited2);

    std::vector<Classe> classes;
    classes.reserve(recues.size());
    QSet<QString> ids;
    for (const ClasseDto& dto : recues) {
        classes.push_back(ClasseDtoMapper::toEntity(dto));
        ids.insert(dto.id);
    }
    auto awaited3 = parts.local->cacherListeClasses(std::move(classes));
    const auto refus = co_await std::move(awaited3);
    for (const auto& [id, erreur] : refus)
        appLogger().w(QStringLiteral("Classe ") + id + QStringLiteral(" refusée par la base locale : ") +
                      erreur);

    // Classes created or changed offline that the service does not know yet stay.
    auto file = waitingIds(parts.queue, entiteClasse, 100000);
    QSet<QString> enFile = co_await std::move(file);
    // The service answered for the reader's establishment only: the others' classes are not absent.
    auto awaited5 = ownRows(parts.access, parts.local->rechercher(criteresDeClasseRepository(filtre)));
    std::vector<Classe> locales = co_await std::move(awaited5);
    auto retrait = pruneAbsent(
        std::move(locales), std::move(ids), std::move(enFile),
        [parts](const QString& id) { return parts.local->supprimerDefinitivement(id); },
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
    auto copie = parts.local->cacherClasse(ClasseDtoMapper::toEntity(recue));
    co_await std::move(copie);
}

QCoro::Task<> rafraichirUneClasse(Parts parts, QString id) {
    auto rafraichie =
        sideStep(rafraichirEtapes(std::move(parts), std::move(id)),
                 QStringLiteral("Refresh une classe échoué : "), log::Level::Warning, ErrorText::Appended);
    co_await std::move(rafraichie);
}

// Puts the store back as it was before a change the service refused.
QCoro::Task<void> retablir(Parts parts, std::optional<EtatClasse> etat) {
    if (!etat)
        co_return;
    const QString classeId = etat->classeId;
    auto retour = sideStep(parts.local->retablir(std::move(*etat)),
                           QStringLiteral("Classe ") + classeId +
                               QStringLiteral(" non rétablie après le refus du serveur"),
                           log::Level::Error);
    co_await std::move(retour);
}

// Sends a change already made locally when connected. A refusal by the service puts the class
// back as read before the change; no answer at all leaves the local change to the next run.
template <typename Send>
QCoro::Task<Result<Unit>> envoyerOuRetablir(Parts parts, std::optional<EtatClasse> avant, Send envoyer,
                                            QString contexte) {
    auto connexion = localStep(parts.connectivity->isConnected(), contexte);
    const Result<bool> enLigne = co_await std::move(connexion);
    if (enLigne.isFailure())
        co_return fail(enLigne.failure());
    if (!enLigne.value())
        co_return success();
    auto envoi = remoteWrite(elevesFailures(), envoyer());
    const RemoteWrite<Unit> ecrit = co_await std::move(envoi);
    if (ecrit.accepted())
        co_return success();
    if (ecrit.answered) {
        auto retour = retablir(parts, std::move(avant));
        co_await std::move(retour);
    }
    co_return fail(ecrit.failure);
}

// The students of a class, or those without one, from the service when it answers, else from
// the store (for an account the service granted the students, those of its establishment).
QCoro::Task<Result<std::vector<Eleve>>> lireEleves(Parts parts, QString id, bool deClasse) {
    // Students, asked of the students' resource: their family decides.
    parts.access = parts.access.of(RecordFamily::eleves);
    auto connexion = parts.connectivity->isConnected();
    const bool enLigne = co_await std::move(connexion);
    auto lecture = serviceFirst<std::vector<EleveDto>>(
        parts.access, enLigne,
        [parts, id, deClasse] {
            return parts.access.observe(deClasse ? parts.remote->obtenirElevesDeClasse(id)
                                                 : parts.remote->obtenirElevesSansClasse(id));
        },
        Fallback::OnAnyError,
        deClasse ? QStringLiteral("Élèves de la classe : serveur injoignable, cache utilisé (")
                 : QStringLiteral("Élèves sans classe : serveur injoignable, cache utilisé ("),
        QStringLiteral(")"));
    const ServiceRead<std::vector<EleveDto>> recus = co_await std::move(lecture);
    if (recus.value) {
        std::vector<Eleve> eleves;
        eleves.reserve(recus.value->size());
        for (const EleveDto& dto : *recus.value)
            eleves.push_back(EleveDtoMapper::toEntity(dto));
        co_return Result<std::vector<Eleve>>::success(std::move(eleves));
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
            if (enLigne)
                async::fireAndForget(rafraichirUneClasse(parts, id), QStringLiteral("Refresh une classe"));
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
    auto awaited20 = parts.local->cacherClasse(classe);
    co_await std::move(awaited20);
    co_return Result<Classe>::success(std::move(classe));
}

// Changes the store first and gives the state read before the change.
QCoro::Task<EtatClasse> deplacerLocalement(Parts parts, QString classeId, QStringList eleveIds,
                                           bool affecter) {
    auto lecture = parts.local->lireEtat(classeId, eleveIds);
    EtatClasse avant = co_await std::move(lecture);
    auto ecriture = affecter ? parts.local->affecterEleves(classeId, eleveIds)
                             : parts.local->desaffecterEleves(classeId, eleveIds);
    co_await std::move(ecriture);
    co_return avant;
}

QCoro::Task<void> refreshClassesActivesEtapes(Parts parts) {
    auto lecture = parts.access.observe(parts.remote->obtenirClasses());
    std::vector<ClasseDto> classes = co_await std::move(lecture);
    auto copie = parts.local->cacherClassesRecues(std::move(classes));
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
    return envoyer(std::move(classe), true);
}

QCoro::Task<Result<Recorded<Classe>>> ClasseRepositoryImpl::modifier(Classe classe) {
    return envoyer(std::move(classe), false);
}

QCoro::Task<Result<Recorded<Classe>>> ClasseRepositoryImpl::envoyer(Classe classe, bool creation) {
    const Parts parts = parts_;
    auto droit = parts.access.refusal();
    if (FailurePtr refus = co_await std::move(droit))
        co_return fail(refus);
    const ClasseDto envoyee = ClasseEntityMapper::toDto(classe);
    auto entree = enqueue(parts.queue, classe.id,
                          creation ? QStringLiteral("create") : QStringLiteral("update"), envoyee.toJson());
    auto sauvegarde = saveOnlineOrQueue<ClasseDto>(
        elevesFailures(), sendNowUnlessWaiting(parts.connectivity, parts.queue, entiteClasse, classe.id),
        [parts, classe, entree] { return parts.local->cacherClasse(classe, entree); },
        [parts, envoyee, creation] {
            return creation ? parts.remote->creer(envoyee) : parts.remote->modifier(envoyee);
        },
        QStringLiteral("Enregistrement local de la classe ") + classe.id + QStringLiteral(" échoué"),
        QStringLiteral("Réponse illisible du service pour la classe ") + classe.id);
    const Result<Saved<ClasseDto>> sauvee = co_await std::move(sauvegarde);
    if (sauvee.isFailure())
        co_return fail(sauvee.failure());
    if (sauvee.value().queued)
        co_return Result<Recorded<Classe>>::success({std::move(classe), true});

    const std::optional<ClasseDto>& reponse = sauvee.value().answer;
    Classe resultat = reponse ? ClasseDtoMapper::toEntity(*reponse) : classe;
    auto copie = sideStep(parts.local->cacherClasse(resultat),
                          QStringLiteral("Classe ") + resultat.id +
                              QStringLiteral(" enregistrée par le service, non mise en cache"));
    co_await std::move(copie);
    co_return Result<Recorded<Classe>>::success({std::move(resultat), false});
}

QCoro::Task<Result<Unit>> ClasseRepositoryImpl::supprimer(QString id, bool forcer) {
    const Parts parts = parts_;
    auto droit = parts.access.refusal();
    if (FailurePtr refus = co_await std::move(droit))
        co_return fail(refus);
    const QString echecLocal = QStringLiteral("Suppression locale classe échouée : ");
    auto lecture =
        sideStep(parts.local->lireEtat(id, {}), echecLocal, log::Level::Warning, ErrorText::Appended);
    const std::optional<EtatClasse> avant = co_await std::move(lecture);
    if (avant) {
        auto archivage =
            sideStep(parts.local->desactiver(id), echecLocal, log::Level::Warning, ErrorText::Appended);
        co_await std::move(archivage);
    }
    auto envoi = envoyerOuRetablir(
        parts, avant, [parts, id, forcer] { return parts.remote->supprimer(id, forcer); },
        QStringLiteral("Archivage de la classe ") + id + QStringLiteral(" échoué"));
    Result<Unit> resultat = co_await std::move(envoi);
    co_return resultat;
}

QCoro::Task<Result<Unit>> ClasseRepositoryImpl::affecterEleves(QString classeId, QStringList eleveIds) {
    return deplacer(std::move(classeId), std::move(eleveIds), true);
}

QCoro::Task<Result<Unit>> ClasseRepositoryImpl::desaffecterEleves(QString classeId, QStringList eleveIds) {
    return deplacer(std::move(classeId), std::move(eleveIds), false);
}

QCoro::Task<Result<Unit>> ClasseRepositoryImpl::deplacer(QString classeId, QStringList eleveIds,
                                                         bool affecter) {
    const Parts parts = parts_;
    auto droit = parts.access.refusal();
    if (FailurePtr refus = co_await std::move(droit))
        co_return fail(refus);
    auto local =
        localStep(deplacerLocalement(parts, classeId, eleveIds, affecter),
                  QStringLiteral("Affectation locale à la classe ") + classeId + QStringLiteral(" échouée"));
    Result<EtatClasse> avant = co_await std::move(local);
    if (avant.isFailure())
        co_return fail(avant.failure());

    auto envoi = envoyerOuRetablir(
        parts, std::optional<EtatClasse>(std::move(avant.value())),
        [parts, classeId, eleveIds, affecter] {
            return affecter ? parts.remote->affecterEleves(classeId, eleveIds)
                            : parts.remote->desaffecterEleves(classeId, eleveIds);
        },
        QStringLiteral("Affectation à la classe ") + classeId + QStringLiteral(" échouée"));
    Result<Unit> resultat = co_await std::move(envoi);
    co_return resultat;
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
    auto lecture = localStep(lireEleves(parts_, std::move(id), deClasse),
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
