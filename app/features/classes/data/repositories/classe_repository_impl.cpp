#include "features/classes/data/repositories/classe_repository_impl.h"

#include "core/school_register/eleve_failures.h"
#include "core/school_register/eleve_mappers.h"
#include "core/utils/app_logger.h"
#include "core/utils/bounded_wait.h"
#include "core/utils/read_through_refresh.h"
#include "features/classes/data/models/classe_mappers.h"
#include "framework/async/fire_and_forget.h"
#include "framework/json/json_error.h"
#include "framework/sql/sql_exception.h"

#include <QSet>

namespace korvane {

// (Every await is on a named task: g++ 12 destroys temporaries of an awaited expression twice.)

namespace {

using Parts = ClasseRepositoryImpl::Parts;
using Json = nlohmann::ordered_json;

const QString entiteClasse = QStringLiteral("classe");

ClasseFilterCriteria criteresDe(const FiltreClasses& filtre) {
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
    if (!queue)
        return {};
    SyncQueueDao::NewOperation entree{.entityId = std::move(id),
                                      .entityType = entiteClasse,
                                      .operation = std::move(operation),
                                      .payload = QString::fromStdString(payload.dump())};
    return [queue, entree = std::move(entree)](sql::Connection& c) { queue->enqueue(c, entree); };
}

// Classes created or changed offline that the service does not know yet: pending or failed.
QCoro::Task<QSet<QString>> classesEnFile(Parts parts) {
    QSet<QString> ids;
    if (!parts.queue)
        co_return ids;
    auto awaited1 = parts.queue->findPending(100000);
    const std::vector<SyncQueueRow> rows = co_await std::move(awaited1);
    for (const SyncQueueRow& row : rows) {
        if (row.entityType() == entiteClasse)
            ids.insert(row.entityId());
    }
    co_return ids;
}

QCoro::Task<void> refreshDepuisApiEtapes(Parts parts, FiltreClasses filtre) {
    ClasseSearchQuery query;
    query.q = filtre.recherche;
    if (filtre.niveau)
        query.niveau = filtre.niveau->code();
    query.anneeAcademique = filtre.anneeAcademique;
    query.actif = filtre.actif;
    auto awaited2 = parts.remote->rechercher(std::move(query));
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

    auto awaited4 = classesEnFile(parts);
    const QSet<QString> enFile = co_await std::move(awaited4);
    auto awaited5 = parts.local->rechercher(criteresDe(filtre));
    const std::vector<Classe> locales = co_await std::move(awaited5);
    for (const Classe& classe : locales) {
        if (ids.contains(classe.id) || enFile.contains(classe.id))
            continue;
        std::exception_ptr echec;
        try {
            auto awaited6 = parts.local->supprimerDefinitivement(classe.id);
            co_await std::move(awaited6);
        } catch (...) {
            echec = std::current_exception();
        }
        if (echec)
            appLogger().w(QStringLiteral("Classe ") + classe.id +
                          QStringLiteral(" absente du serveur, non retirée : ") + describe(echec));
    }
}

// Brings the local store up to date for a filter; fails only when the service refuses this user
// the list.
QCoro::Task<void> refreshDepuisApi(Parts parts, FiltreClasses filtre) {
    std::exception_ptr echec;
    bool refus = false;
    try {
        auto awaited7 = refreshDepuisApiEtapes(parts, std::move(filtre));
        co_await std::move(awaited7);
    } catch (const http::HttpError& e) {
        echec = std::current_exception();
        refus = isAccessRefusal(e);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec)
        appLogger().w(QStringLiteral("Refresh API classes échoué (mode offline ?) : ") + describe(echec));
    if (refus)
        std::rethrow_exception(echec);
}

QCoro::Task<> rafraichirUneClasse(Parts parts, QString id) {
    std::exception_ptr echec;
    try {
        auto awaited9 = parts.remote->obtenirParId(id);
        const ClasseDto recue = co_await std::move(awaited9);
        auto awaited10 = parts.local->cacherClasse(ClasseDtoMapper::toEntity(recue));
        co_await std::move(awaited10);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec)
        appLogger().w(QStringLiteral("Refresh une classe échoué : ") + describe(echec));
}

// Puts the store back as it was before a change the service refused.
QCoro::Task<void> retablir(Parts parts, std::optional<EtatClasse> etat) {
    if (!etat)
        co_return;
    const QString classeId = etat->classeId;
    std::exception_ptr echec;
    try {
        auto awaited11 = parts.local->retablir(std::move(*etat));
        co_await std::move(awaited11);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec)
        appLogger().e(QStringLiteral("Classe ") + classeId +
                          QStringLiteral(" non rétablie après le refus du serveur"),
                      describe(echec));
}

bool aRepondu(const http::HttpError& e) {
    return e.statusCode().has_value();
}

// Sends a change already made locally when connected. A refusal by the service puts the class
// back as read before the change; no answer at all leaves the local change to the next run.
template <typename Send>
QCoro::Task<Result<Unit>> envoyerOuRetablir(Parts parts, std::optional<EtatClasse> avant, Send envoyer,
                                            QString contexte) {
    std::optional<http::HttpError> refus;
    std::exception_ptr echec;
    try {
        auto connexion = parts.connectivity->isConnected();
        const bool enLigne = co_await std::move(connexion);
        if (!enLigne)
            co_return success();
        auto envoi = envoyer();
        co_await std::move(envoi);
        co_return success();
    } catch (const http::HttpError& e) {
        refus = e;
    } catch (...) {
        echec = std::current_exception();
    }
    if (!refus) {
        appLogger().e(contexte, describe(echec));
        co_return fail(UnknownFailure::standard());
    }
    if (aRepondu(*refus)) {
        auto retour = retablir(parts, std::move(avant));
        co_await std::move(retour);
    }
    co_return fail(failureFor(elevesFailures(), *refus));
}

QCoro::Task<void> refreshClassesActives(Parts parts) {
    std::vector<ClasseDto> classes;
    bool recues = false;
    try {
        auto awaited7 = parts.remote->obtenirClasses();
        classes = co_await std::move(awaited7);
        recues = true;
    } catch (const http::HttpError& e) {
        appLogger().w(QStringLiteral("Refresh classes échoué : ") + messageOf(e));
        if (isAccessRefusal(e))
            throw;
    }
    if (recues) {
        auto awaited8 = parts.local->cacherClassesRecues(std::move(classes));
        co_await std::move(awaited8);
    }
}

} // namespace

ClasseRepositoryImpl::ClasseRepositoryImpl(std::shared_ptr<ClasseRemoteDataSource> remote,
                                           std::shared_ptr<ClasseLocalDataSource> local,
                                           std::shared_ptr<ConnectivityService> connectivity,
                                           std::shared_ptr<SyncQueueDao> syncQueueDao,
                                           std::chrono::milliseconds wait)
    : parts_{std::move(remote), std::move(local), std::move(connectivity), std::move(syncQueueDao)}
    , wait_(wait) {}

QCoro::Task<Result<std::vector<Classe>>> ClasseRepositoryImpl::rechercher(FiltreClasses filtre) {
    const Parts parts = parts_;
    const auto attente = wait_;
    const ClasseFilterCriteria criteres = criteresDe(filtre);
    std::exception_ptr echec;
    try {
        auto lecture = readThroughRefresh<Classe>([parts, criteres] { return parts.local->rechercher(criteres); },
                                                  *parts.connectivity,
                                                  [parts, filtre] { return refreshDepuisApi(parts, filtre); },
                                                  attente);
        std::vector<Classe> lues = co_await std::move(lecture);
        co_return Result<std::vector<Classe>>::success(std::move(lues));
    } catch (const http::HttpError& e) {
        // The service refused this user the list: the rows stored for another are not shown.
        co_return fail(failureFor(elevesFailures(), e));
    } catch (...) {
        echec = std::current_exception();
    }
    appLogger().e(QStringLiteral("Lecture des classes locales échouée"), describe(echec));
    co_return fail(CacheFailure::standard());
}

QCoro::Task<Result<Classe>> ClasseRepositoryImpl::obtenirParId(QString id) {
    const Parts parts = parts_;
    std::exception_ptr echec;
    try {
        auto awaited17 = parts.local->obtenirParId(id);
        std::optional<Classe> locale = co_await std::move(awaited17);
        auto awaited18 = parts.connectivity->isConnected();
        const bool enLigne = co_await std::move(awaited18);
        if (locale) {
            if (enLigne)
                async::fireAndForget(rafraichirUneClasse(parts, id), QStringLiteral("Refresh une classe"));
            co_return Result<Classe>::success(std::move(*locale));
        }
        if (!enLigne)
            co_return fail(NotFoundFailure::make(QStringLiteral("Classe introuvable hors ligne.")));
        auto demande = parts.remote->obtenirParId(id);
        auto awaited19 = remoteCall(elevesFailures(), std::move(demande));
        const Result<ClasseDto> recue = co_await std::move(awaited19);
        if (recue.isFailure())
            co_return fail(recue.failure());
        Classe classe = ClasseDtoMapper::toEntity(recue.value());
        auto awaited20 = parts.local->cacherClasse(classe);
        co_await std::move(awaited20);
        co_return Result<Classe>::success(std::move(classe));
    } catch (...) {
        echec = std::current_exception();
    }
    appLogger().e(QStringLiteral("Lecture de la classe ") + id + QStringLiteral(" échouée"), describe(echec));
    co_return fail(UnknownFailure::standard());
}

QCoro::Task<Result<Classe>> ClasseRepositoryImpl::creer(Classe classe) {
    return envoyer(std::move(classe), true);
}

QCoro::Task<Result<Classe>> ClasseRepositoryImpl::modifier(Classe classe) {
    return envoyer(std::move(classe), false);
}

QCoro::Task<Result<Classe>> ClasseRepositoryImpl::envoyer(Classe classe, bool creation) {
    const Parts parts = parts_;
    const ClasseDto envoyee = ClasseEntityMapper::toDto(classe);
    const QString operation = creation ? QStringLiteral("create") : QStringLiteral("update");
    bool enLigne = false;
    bool horsLigneEchoue = false;
    try {
        auto awaited21 = parts.connectivity->isConnected();
        enLigne = co_await std::move(awaited21);
        if (!enLigne) {
            auto awaited22 = parts.local->cacherClasse(
                classe, enqueue(parts.queue, classe.id, operation, envoyee.toJson()));
            co_await std::move(awaited22);
            co_return Result<Classe>::success(std::move(classe));
        }
    } catch (...) {
        horsLigneEchoue = true;
    }
    if (horsLigneEchoue)
        co_return fail(CacheFailure::standard());

    // Online. A success status whose answer cannot be read still means the service holds the
    // class: the operation succeeds with the class as sent, and nothing is queued.
    std::optional<ClasseDto> reponse;
    bool accepte = false;
    std::exception_ptr echec;
    try {
        if (creation) {
            auto awaited23 = parts.remote->creer(envoyee);
            reponse = co_await std::move(awaited23);
        } else {
            auto awaited24 = parts.remote->modifier(envoyee);
            reponse = co_await std::move(awaited24);
        }
        accepte = true;
    } catch (const http::HttpError& e) {
        const auto status = e.statusCode();
        if (!status || *status < 200 || *status > 299)
            co_return fail(failureFor(elevesFailures(), e));
        accepte = true;
        appLogger().w(QStringLiteral("Réponse illisible du service pour la classe ") + classe.id,
                      messageOf(e));
    } catch (const json::JsonShapeError& e) {
        accepte = true;
        appLogger().w(QStringLiteral("Réponse illisible du service pour la classe ") + classe.id,
                      QString::fromUtf8(e.what()));
    } catch (...) {
        echec = std::current_exception();
    }
    if (!accepte) {
        appLogger().e(QStringLiteral("Envoi de la classe ") + classe.id + QStringLiteral(" échoué"),
                      describe(echec));
        co_return fail(UnknownFailure::standard());
    }

    Classe resultat = reponse ? ClasseDtoMapper::toEntity(*reponse) : classe;
    try {
        auto awaited25 = parts.local->cacherClasse(resultat);
        co_await std::move(awaited25);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec)
        appLogger().w(QStringLiteral("Classe ") + resultat.id +
                          QStringLiteral(" enregistrée par le service, non mise en cache"),
                      describe(echec));
    co_return Result<Classe>::success(std::move(resultat));
}

QCoro::Task<Result<Unit>> ClasseRepositoryImpl::supprimer(QString id, bool forcer) {
    const Parts parts = parts_;
    std::optional<EtatClasse> avant;
    std::exception_ptr echec;
    try {
        auto awaited26 = parts.local->lireEtat(id, {});
        avant = co_await std::move(awaited26);
        auto awaited27 = parts.local->desactiver(id);
        co_await std::move(awaited27);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec)
        appLogger().w(QStringLiteral("Suppression locale classe échouée : ") + describe(echec));

    auto envoi = envoyerOuRetablir(
        parts, std::move(avant), [parts, id, forcer] { return parts.remote->supprimer(id, forcer); },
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
    std::optional<EtatClasse> avant;
    std::exception_ptr echec;
    try {
        auto awaited31 = parts.local->lireEtat(classeId, eleveIds);
        avant = co_await std::move(awaited31);
        if (affecter) {
            auto awaited32 = parts.local->affecterEleves(classeId, eleveIds);
            co_await std::move(awaited32);
        } else {
            auto awaited33 = parts.local->desaffecterEleves(classeId, eleveIds);
            co_await std::move(awaited33);
        }
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec) {
        appLogger().e(QStringLiteral("Affectation locale à la classe ") + classeId +
                          QStringLiteral(" échouée"),
                      describe(echec));
        co_return fail(CacheFailure::standard());
    }

    auto envoi = envoyerOuRetablir(
        parts, std::move(avant),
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
    const Parts parts = parts_;
    std::exception_ptr echec;
    try {
        auto awaited38 = parts.connectivity->isConnected();
        const bool enLigne = co_await std::move(awaited38);
        if (enLigne) {
            std::vector<EleveDto> recus;
            if (deClasse) {
                auto awaited39 = parts.remote->obtenirElevesDeClasse(id);
                recus = co_await std::move(awaited39);
            } else {
                auto awaited40 = parts.remote->obtenirElevesSansClasse(id);
                recus = co_await std::move(awaited40);
            }
            std::vector<Eleve> eleves;
            eleves.reserve(recus.size());
            for (const EleveDto& dto : recus)
                eleves.push_back(EleveDtoMapper::toEntity(dto));
            co_return Result<std::vector<Eleve>>::success(std::move(eleves));
        }
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec)
        appLogger().w((deClasse
                           ? QStringLiteral("Élèves de la classe : serveur injoignable, cache utilisé (")
                           : QStringLiteral("Élèves sans classe : serveur injoignable, cache utilisé (")) +
                      describe(echec) + QStringLiteral(")"));
    echec = nullptr;
    try {
        if (deClasse) {
            auto awaited41 = parts.local->obtenirElevesDeClasse(id);
            std::vector<Eleve> locaux = co_await std::move(awaited41);
            co_return Result<std::vector<Eleve>>::success(std::move(locaux));
        }
        auto awaited42 = parts.local->obtenirElevesSansClasse(id);
        std::vector<Eleve> locaux = co_await std::move(awaited42);
        co_return Result<std::vector<Eleve>>::success(std::move(locaux));
    } catch (...) {
        echec = std::current_exception();
    }
    appLogger().e(QStringLiteral("Lecture locale des élèves échouée"), describe(echec));
    co_return fail(CacheFailure::standard());
}

QCoro::Task<Result<std::vector<Classe>>> ClasseRepositoryImpl::obtenirClasses() {
    const Parts parts = parts_;
    const auto attente = wait_;
    std::exception_ptr echec;
    try {
        auto awaited32 = parts.local->obtenirClasses();
        std::vector<Classe> locales = co_await std::move(awaited32);
        auto awaited33 = parts.connectivity->isConnected();
        const bool enLigne = co_await std::move(awaited33);
        if (!enLigne)
            co_return Result<std::vector<Classe>>::success(std::move(locales));
        auto awaited34 = finishedWithin(refreshClassesActives(parts), attente);
        const bool aTemps = co_await std::move(awaited34);
        if (!aTemps)
            co_return Result<std::vector<Classe>>::success(std::move(locales));
        auto awaited35 = parts.local->obtenirClasses();
        std::vector<Classe> apres = co_await std::move(awaited35);
        co_return Result<std::vector<Classe>>::success(std::move(apres));
    } catch (const http::HttpError& e) {
        co_return fail(failureFor(elevesFailures(), e));
    } catch (...) {
        echec = std::current_exception();
    }
    appLogger().e(QStringLiteral("Lecture des classes locales échouée"), describe(echec));
    co_return fail(CacheFailure::standard());
}

QCoro::Task<Result<Classe>> ClasseRepositoryImpl::creerClasse(QString anneeAcademique, QString etablissementId,
                                                             QString niveau, QString nom) {
    const Parts parts = parts_;
    auto envoi = parts.remote->creerClasse(anneeAcademique, etablissementId, niveau, nom);
    auto appel = remoteCall(elevesFailures(), std::move(envoi));
    const Result<ClasseDto> classe = co_await std::move(appel);
    if (classe.isFailure())
        co_return fail(classe.failure());
    co_return Result<Classe>::success(ClasseDtoMapper::toEntity(classe.value()));
}

} // namespace korvane
