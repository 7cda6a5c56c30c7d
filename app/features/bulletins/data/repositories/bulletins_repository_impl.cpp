#include "features/bulletins/data/repositories/bulletins_repository_impl.h"

#include "core/sync/record_write.h"
#include "core/sync/waiting_changes.h"
#include "core/utils/app_logger.h"
#include "core/utils/clock_id_generator.h"
#include "core/utils/offline_first.h"
#include "features/bulletins/data/models/bulletins_mappers.h"
#include "features/bulletins/data/repositories/bulletins_failures.h"
#include "framework/json/json_reading.h"

namespace korvane {

// (Every await is on a named task: g++ 12 destroys temporaries of an awaited expression twice.)

namespace {

using Parts = BulletinsRepositoryImpl::Parts;
using Refus = BulletinsLocalDataSource::Refus;

void signalerRefus(const Refus& refus) {
    for (const auto& [id, erreur] : refus)
        appLogger().w(QStringLiteral("Bulletins : ligne ") + id +
                      QStringLiteral(" ignorée dans le cache local (") + erreur + QStringLiteral(")"));
}

template <typename Dto, typename ToEntity>
auto enEntitesBulletinsRepository(const std::vector<Dto>& dtos, ToEntity toEntity) {
    using Entite = decltype(toEntity(dtos.front()));
    std::vector<Entite> out;
    out.reserve(dtos.size());
    for (const Dto& dto : dtos)
        out.push_back(toEntity(dto));
    return out;
}

// A subject's and a period's mappings by overload: their write and put-back are written once.
MatiereDto toDtoBulletins(const Matiere& m) {
    return MatiereEntityMapper::toDto(m);
}

PeriodeEvaluationDto toDtoBulletins(const PeriodeEvaluation& p) {
    return PeriodeEntityMapper::toDto(p);
}

Matiere toEntityBulletins(const MatiereDto& dto) {
    return MatiereDtoMapper::toEntity(dto);
}

PeriodeEvaluation toEntityBulletins(const PeriodeEvaluationDto& dto) {
    return PeriodeDtoMapper::toEntity(dto);
}

// The service's rows, cached in the store (a row the store refuses is skipped with a warning).
template <typename Entite, typename Dto, typename Fetch, typename ToEntity, typename Cache>
QCoro::Task<std::vector<Dto>> rafraichirBulletins(FamilyAccess access, Fetch fetch, ToEntity toEntity,
                                                  Cache cache) {
    auto requete = access.observe(fetch());
    std::vector<Dto> recus = co_await std::move(requete);
    auto ecriture = cache(enEntitesBulletinsRepository(recus, toEntity));
    const Refus rejets = co_await std::move(ecriture);
    signalerRefus(rejets);
    co_return recus;
}

// Whether the store holds the page: rows of it, or the service answered it in this sign-in or
// (`repondueIci`, when given) on this machine before: a period without grades yet holds no row.
template <typename ReadLocal>
QCoro::Task<bool> pageTenue(bool repondue, ReadLocal readLocal, std::function<QCoro::Task<bool>()> repondueIci) {
    if (repondue)
        co_return true;
    auto lecture = holdsAny(readLocal());
    if (co_await std::move(lecture))
        co_return true;
    if (!repondueIci)
        co_return false;
    auto noteeIci = repondueIci();
    co_return co_await std::move(noteeIci);
}

// What the grid's read gives, once the grid is kept among those the service answered, in this
// sign-in and in the store.
template <typename T>
QCoro::Task<T> noteeRepondue(QCoro::Task<T> lecture, std::shared_ptr<QSet<QString>> repondues, QString cle,
                             std::shared_ptr<BulletinsLocalDataSource> local, QString matiereClasseId,
                             QString periodeId) {
    T valeur = co_await std::move(lecture);
    repondues->insert(cle);
    auto note = local->noterGrilleRepondue(std::move(matiereClasseId), std::move(periodeId));
    co_await std::move(note);
    co_return valeur;
}

// Online, the service's rows are cached first (an HTTP error ends that silently); the answer is
// always the store's, once the service has granted this account the grades. A refusal, or the
// store of an account never granted them, gives the refusal; a malformed answer or a store error
// reaches the caller. The store answers without waiting for a service that leaves requests
// unanswered, the refresh going on in the background (serviceFirst); rows the store holds are
// waited for at most `wait`, and so is a page the service answered in this sign-in (`repondue`) or
// on this machine before (`repondueIci`).
template <typename Entite, typename Dto, typename Fetch, typename ToEntity, typename Cache,
          typename ReadLocal>
QCoro::Task<Result<std::vector<Entite>>> rafraichirPuisLire(Parts parts, std::chrono::milliseconds wait,
                                                            Fetch fetch, ToEntity toEntity, Cache cache,
                                                            ReadLocal readLocal, bool repondue = false,
                                                            std::function<QCoro::Task<bool>()> repondueIci = {}) {
    if (FailurePtr refus = parts.access.standingRefusal())
        co_return fail(refus);
    auto connexion = parts.connectivity->isConnected();
    const bool enLigne = co_await std::move(connexion);
    StoreBound borne;
    borne.wait = wait;
    borne.holds = [readLocal, repondue, repondueIci] { return pageTenue(repondue, readLocal, repondueIci); };
    auto requete = serviceFirst<std::vector<Dto>>(
        parts.access, enLigne,
        [access = parts.access, fetch, toEntity, cache] {
            return rafraichirBulletins<Entite, Dto>(access, fetch, toEntity, cache);
        },
        Fallback::OnHttpError, QStringLiteral("Bulletins : rafraîchissement impossible, lecture locale : "), {},
        std::move(borne));
    const ServiceRead<std::vector<Dto>> recus = co_await std::move(requete);
    if (recus.refusal)
        co_return fail(recus.refusal);
    auto lecture = readLocal();
    std::vector<Entite> locales = co_await std::move(lecture);
    co_return Result<std::vector<Entite>>::success(std::move(locales));
}

// A write of the service's record into the store, whether it wrote or kept a later change.
QCoro::Task<> ecritureGardee(QCoro::Task<bool> ecriture) {
    co_await std::move(ecriture);
}

// A subject or a period goes through the one write path: written locally with its queue entry,
// sent when connected and nothing of it waits, and the service's record then cached on its natural
// key; offline or unanswered it waits for a run; refused, the store is put back (to what it held
// before when the service's copy cannot be read). A natural key another local record holds gives
// `doublon`, and nothing is written, queued or sent.
template <typename Entite, typename Dto, typename Lire, typename Ecrire, typename Send, typename ToEntity,
          typename Cache>
QCoro::Task<Result<Recorded<Entite>>> ecrireEtEnvoyer(Parts parts, Entite entite, bool creation, QString type,
                                                      Lire lire, Ecrire ecrire, Send send, ToEntity toEntity,
                                                      Cache cache, RecordSettlement settlement, QString sujet,
                                                      FailurePtr doublon) {
    // The local change gives whether it wrote, and the record the store held before.
    RecordWrite<Dto, WrittenOver<Entite, bool>> ecriture;
    ecriture.changes.push_back({.entityType = type,
                                .entityId = entite.id,
                                .operation = creation ? QStringLiteral("create") : QStringLiteral("update"),
                                .payload = toDtoBulletins(entite).toJson(),
                                .fromForm = true});
    ecriture.writeLocal = [lire, ecrire, entite](QueueEntries entrees) {
        return heldBeforeWritingKept(lire(entite.id), [ecrire, entite, entrees = std::move(entrees)]() mutable {
            return ecrire(entite, std::move(entrees));
        });
    };
    ecriture.refusedHere = [doublon](const WrittenOver<Entite, bool>& fait) {
        return fait.written ? FailurePtr() : doublon;
    };
    ecriture.before = [](const WrittenOver<Entite, bool>& fait, std::size_t) {
        return fait.before ? std::optional(toDtoBulletins(*fait.before).toJson()) : std::nullopt;
    };
    ecriture.send = [send, entite](std::vector<std::size_t>) { return send(entite); };
    ecriture.settlement = std::move(settlement);
    // The service's record, but for one a later change of which waits.
    ecriture.keep = [cache, toEntity](Dto recu, SyncQueueDao::KeepLocal garder) {
        return ecritureGardee(cache(toEntity(recu), std::move(garder)));
    };
    ecriture.subject = sujet + entite.id;
    auto envoi = writeRecords(bulletinsFailures(), writePartsOf(parts), std::move(ecriture));
    const Result<RecordWritten<Dto>> ecrit = co_await std::move(envoi);
    co_return recordedOf(ecrit, entite, toEntity);
}

FailurePtr matiereEnDouble() {
    return ValidationFailure::make(
        QStringLiteral("Une matière avec ce code existe déjà dans l'établissement."),
        FieldErrors{{QStringLiteral("code"), QStringLiteral("Code déjà utilisé dans cet établissement.")}});
}

FailurePtr periodeEnDouble() {
    return ValidationFailure::make(QStringLiteral("Cette période existe déjà pour l'année."));
}

const QString entiteNote = QStringLiteral("note");

// A grade as the queue knows it: its student, class subject and period, whatever its id.
QString cleNote(const Note& note) {
    return SyncQueueDao::gradeKey(note.eleveId, note.matiereClasseId, note.periodeId);
}

std::vector<Note> notesAux(const std::vector<Note>& notes, const std::vector<std::size_t>& indexes) {
    std::vector<Note> choisies;
    choisies.reserve(indexes.size());
    for (const std::size_t i : indexes)
        choisies.push_back(notes[i]);
    return choisies;
}

QCoro::Task<std::vector<NoteDto>> envoyerLot(Parts parts, std::vector<Note> notes) {
    std::vector<NoteDto> dtos;
    dtos.reserve(notes.size());
    for (const Note& note : notes)
        dtos.push_back(NoteEntityMapper::toDto(note));
    auto envoi = parts.remote->enregistrerNotesEnLot(std::move(dtos));
    co_return co_await std::move(envoi);
}

// A refused grade's student, class subject and period: the grade as the service knows it.
struct CleNote {
    QString eleveId;
    QString matiereClasseId;
    QString periodeId;

    bool complete() const { return !eleveId.isEmpty() && !matiereClasseId.isEmpty() && !periodeId.isEmpty(); }
};

CleNote cleDe(const RefusedChange& change) {
    return {json::lenientText(change.payload, "eleveId").value_or(QString()),
            json::lenientText(change.payload, "matiereClasseId").value_or(QString()),
            json::lenientText(change.payload, "periodeId").value_or(QString())};
}

// The grids a put-back read, by class subject and period, with what each read ended with.
using GrillesLues = std::map<std::pair<QString, QString>, async::Settled<std::vector<NoteDto>>>;

// The service's grade of a refused one, its grid read once for every refused grade of it: nothing
// when the grid lists none; the grid's read failed, its error for each.
QCoro::Task<std::optional<NoteDto>> noteDuService(std::shared_ptr<BulletinsRemoteDataSource> remote,
                                                  std::shared_ptr<GrillesLues> lues, CleNote cle) {
    auto grille = lues->find({cle.matiereClasseId, cle.periodeId});
    if (grille == lues->end()) {
        auto lecture = async::settle(remote->listerNotesParAffectation(cle.matiereClasseId, cle.periodeId));
        async::Settled<std::vector<NoteDto>> lue = co_await std::move(lecture);
        grille = lues->emplace(std::pair{cle.matiereClasseId, cle.periodeId}, std::move(lue)).first;
    }
    if (grille->second.error)
        std::rethrow_exception(grille->second.error);
    for (const NoteDto& dto : *grille->second.value)
        if (dto.eleveId == cle.eleveId)
            co_return dto;
    co_return std::nullopt;
}

QCoro::Task<std::optional<NoteDto>> noteEnStock(std::shared_ptr<BulletinsLocalDataSource> local, CleNote cle) {
    auto lecture = local->listerNotesParAffectation(cle.matiereClasseId, cle.periodeId);
    const std::vector<Note> tenues = co_await std::move(lecture);
    for (const Note& note : tenues)
        if (note.eleveId == cle.eleveId)
            co_return NoteEntityMapper::toDto(note);
    co_return std::nullopt;
}

// What `garder` keeps, a later change of the grade on its way then holding `tenue` (the service's
// grade; an empty record: none) as its before, no longer what the store held before the refused one.
SyncQueueDao::KeepLocal tenueAvant(SyncQueueDao::KeepLocal garder, nlohmann::ordered_json tenue) {
    return [garder = std::move(garder), tenue = std::move(tenue)](sql::Connection& c, const QString& cle) {
        if (!garder || !garder(c, cle))
            return false;
        holdAsBefore(c, cle, tenue);
        return true;
    };
}

QCoro::Task<> ecrireNote(std::shared_ptr<BulletinsLocalDataSource> local, NoteDto dto,
                         SyncQueueDao::KeepLocal garder) {
    // What the store held before, a guess, is never what a later change holds as its before.
    if (!isGuessing(garder))
        garder = tenueAvant(std::move(garder), dto.toJson());
    auto ecriture = local->cacherNotes({NoteDtoMapper::toEntity(dto)}, std::move(garder));
    const Refus refus = co_await std::move(ecriture);
    signalerRefus(refus);
}

// Grades the service refused go through the one put-back (putBack), read from the service's grids
// of their class subjects and periods, each read once. A grade is written whole on its key: typed
// over one the store held, it is a change of that one (read again, put back to it), and only one new
// here is a creation. Unlike other records, a grade the service does not hold takes no later change
// of it along: that change is a whole grade the service takes on its own, holding none as before it.
QCoro::Task<> remettreNotes(std::shared_ptr<BulletinsRemoteDataSource> remote,
                            std::shared_ptr<BulletinsLocalDataSource> local, std::vector<RefusedChange> refuses,
                            PutBackRules regles) {
    std::vector<RefusedChange> notes;
    for (RefusedChange& refus : refuses) {
        if (!cleDe(refus).complete())
            continue;
        if (refus.isCreation() && !(refus.before && refus.before->is_object() && refus.before->empty()))
            refus.operation = QStringLiteral("update");
        notes.push_back(std::move(refus));
    }
    PutBackHooks<NoteDto> hooks;
    hooks.read = [remote, lues = std::make_shared<GrillesLues>()](const RefusedChange& change) {
        return noteDuService(remote, lues, cleDe(change));
    };
    hooks.stored = [local](const RefusedChange& change) { return noteEnStock(local, cleDe(change)); };
    hooks.write = [local](const RefusedChange&, NoteDto dto, nlohmann::ordered_json, SyncQueueDao::KeepLocal garder) {
        return ecrireNote(local, std::move(dto), std::move(garder));
    };
    hooks.remove = [local, garder = regles.keepLocal](const RefusedChange& change, SyncQueueDao::KeepLocal) {
        const CleNote cle = cleDe(change);
        return local->retirerNote(cle.eleveId, cle.matiereClasseId, cle.periodeId,
                                  tenueAvant(garder, nlohmann::ordered_json::object()));
    };
    hooks.context = [](const RefusedChange&) {
        return QStringLiteral("Notes non relues après un refus : la prochaine lecture les reprendra");
    };
    auto remise = putBack<NoteDto>(std::move(notes), std::move(hooks), std::move(regles));
    co_await std::move(remise);
}

// The service's grades, but for a grade a later change of which waits.
QCoro::Task<> garderLot(Parts parts, std::vector<Note> recues, SyncQueueDao::KeepLocal garder) {
    auto copie = parts.local->cacherNotes(std::move(recues), std::move(garder));
    const Refus refus = co_await std::move(copie);
    signalerRefus(refus);
}

// Only the grades typed or changed since the grid was loaded are written, queued and sent: a grade
// sent back untouched could put back over the store, and the service, a value older than what
// they hold. Each is a change of its grade (its natural key) on the one write path.
// The grades the store held before a batch, one per grade of it (none for a new one), then the
// batch with its queue entries.
QCoro::Task<std::vector<std::optional<Note>>> ecrireLot(Parts parts, std::vector<Note> changees, QueueEntries entrees) {
    std::map<std::pair<QString, QString>, std::vector<Note>> grilles;
    for (const Note& note : changees)
        grilles[{note.matiereClasseId, note.periodeId}];
    for (auto& [cle, tenues] : grilles) {
        auto lecture = parts.local->listerNotesParAffectation(cle.first, cle.second);
        tenues = co_await std::move(lecture);
    }
    std::vector<std::optional<Note>> avant;
    avant.reserve(changees.size());
    for (const Note& note : changees) {
        std::optional<Note> tenue;
        for (const Note& t : grilles[{note.matiereClasseId, note.periodeId}])
            if (t.eleveId == note.eleveId)
                tenue = t;
        avant.push_back(std::move(tenue));
    }
    auto ecriture = parts.local->upsertNotesEnLot(std::move(changees), std::move(entrees));
    co_await std::move(ecriture);
    co_return avant;
}

QCoro::Task<Result<LotNotesEnregistre>> enregistrerLot(Parts parts, std::vector<Note> notes,
                                                       QSet<QString> untouched) {
    std::vector<Note> changees;
    changees.reserve(notes.size());
    for (Note& note : notes) {
        if (!note.id.isEmpty() && untouched.contains(note.id))
            continue;
        if (note.id.isEmpty())
            note.id = ClockIdGenerator::microseconds(QStringLiteral("n_"));
        changees.push_back(std::move(note));
    }
    if (changees.empty()) {
        auto droit = parts.access.refusal();
        if (FailurePtr refus = co_await std::move(droit))
            co_return fail(refus);
        co_return Result<LotNotesEnregistre>::success({});
    }

    RecordWrite<std::vector<NoteDto>, std::vector<std::optional<Note>>> ecriture;
    ecriture.changes.reserve(changees.size());
    for (const Note& note : changees)
        ecriture.changes.push_back({.entityType = entiteNote,
                                    .entityId = note.id,
                                    .operation = QStringLiteral("create"),
                                    .payload = NoteEntityMapper::toDto(note).toJson(),
                                    .recordKey = cleNote(note)});
    ecriture.writeLocal = [parts, changees](QueueEntries entrees) {
        return ecrireLot(parts, changees, std::move(entrees));
    };
    ecriture.before = [](const std::vector<std::optional<Note>>& avant,
                          std::size_t i) -> std::optional<nlohmann::ordered_json> {
        // None held: an empty record, so that a later grade's refusal never goes back to this one.
        if (i >= avant.size() || !avant[i])
            return nlohmann::ordered_json::object();
        return NoteEntityMapper::toDto(*avant[i]).toJson();
    };
    ecriture.send = [parts, changees](std::vector<std::size_t> envoyees) {
        return envoyerLot(parts, notesAux(changees, envoyees));
    };
    ecriture.settlement = noteSettlement(parts.remote, parts.local);
    ecriture.keep = [parts](std::vector<NoteDto> recues, SyncQueueDao::KeepLocal garder) {
        return garderLot(parts, enEntitesBulletinsRepository(recues, &NoteDtoMapper::toEntity), std::move(garder));
    };
    ecriture.subject = QStringLiteral("du lot de notes");
    auto envoi = writeRecords(bulletinsFailures(), writePartsOf(parts), std::move(ecriture));
    const Result<RecordWritten<std::vector<NoteDto>>> ecrit = co_await std::move(envoi);
    if (ecrit.isFailure())
        co_return fail(ecrit.failure());

    const RecordWritten<std::vector<NoteDto>>& issue = ecrit.value();
    LotNotesEnregistre lot{{},
                           static_cast<qsizetype>(issue.sent.size()),
                           static_cast<qsizetype>(issue.deferred.size()),
                           issue.behindAccount, issue.behindRefusal, issue.unanswered};
    if (issue.answer)
        lot.notes = enEntitesBulletinsRepository(*issue.answer, &NoteDtoMapper::toEntity);
    else
        lot.notes = notesAux(changees, issue.sent);
    for (Note& note : notesAux(changees, issue.deferred))
        lot.notes.push_back(std::move(note));
    co_return Result<LotNotesEnregistre>::success(std::move(lot));
}

const QString kContexteBulletin = QStringLiteral("Calcul du bulletin échoué");
const QString kContexteClassement = QStringLiteral("Calcul du classement échoué");

FailurePtr periodeIntrouvable() {
    return NotFoundFailure::make(QStringLiteral("Période introuvable."));
}

QCoro::Task<Result<Bulletin>> calculerBulletin(Parts parts, std::shared_ptr<EleveRepository> eleves,
                                               std::shared_ptr<ClasseRepository> classes, QString eleveId,
                                               QString periodeId) {
    auto lectureEleve = localStep(eleves->obtenirParId(std::move(eleveId)), kContexteBulletin);
    const Result<Eleve> eleve = co_await std::move(lectureEleve);
    if (eleve.isFailure())
        co_return fail(eleve.failure());

    auto lecturePeriode = localStep(parts.local->obtenirPeriode(std::move(periodeId)), kContexteBulletin);
    const Result<std::optional<PeriodeEvaluation>> periode = co_await std::move(lecturePeriode);
    if (periode.isFailure())
        co_return fail(periode.failure());
    if (!periode.value())
        co_return fail(periodeIntrouvable());

    const QString classeId = eleve.value().classeId.value_or(QString());
    if (classeId.isEmpty())
        co_return fail(ValidationFailure::make(
            QStringLiteral("Cet élève n'est affecté à aucune classe — impossible de générer un bulletin.")));

    // A class that cannot be read costs only its label.
    auto lectureClasse = localStep(classes->obtenirParId(classeId), kContexteBulletin);
    const Result<Classe> classe = co_await std::move(lectureClasse);
    const QString classeLibelle = classe.isSuccess() ? classe.value().libelleAffichage() : classeId;

    auto lecture = localStep(parts.local->lireDonneesBulletin(eleve.value().id, classeId, *periode.value()),
                             kContexteBulletin);
    const Result<DonneesBulletin> donnees = co_await std::move(lecture);
    if (donnees.isFailure())
        co_return fail(donnees.failure());

    const EnteteBulletin entete{eleve.value().nomComplet(), eleve.value().matricule, classeId, classeLibelle,
                                *periode.value()};
    co_return Result<Bulletin>::success(CalculBulletin::construire(
        entete, donnees.value().affectations, donnees.value().notesEleve, donnees.value().effectif));
}

QCoro::Task<Result<std::vector<RangEleve>>> calculerClassement(Parts parts, QString classeId,
                                                               QString periodeId) {
    auto lecturePeriode = localStep(parts.local->obtenirPeriode(std::move(periodeId)), kContexteClassement);
    const Result<std::optional<PeriodeEvaluation>> periode = co_await std::move(lecturePeriode);
    if (periode.isFailure())
        co_return fail(periode.failure());
    if (!periode.value())
        co_return fail(periodeIntrouvable());

    auto lecture = localStep(parts.local->lireDonneesClassement(std::move(classeId), *periode.value()),
                             kContexteClassement);
    const Result<DonneesClassement> donnees = co_await std::move(lecture);
    if (donnees.isFailure())
        co_return fail(donnees.failure());
    co_return Result<std::vector<RangEleve>>::success(
        CalculClassement::classer(donnees.value().affectations, donnees.value().notesClasse));
}

} // namespace

namespace {

// A subject or a period, as the service lists them (`lister`), put back under its id.
template <typename Entite, typename Dto, typename Lister, typename Lire, typename Retablir>
PutBackHooks<Dto> remisParId(Lister lister, Lire lire, Retablir retablir, QString contexte) {
    PutBackHooks<Dto> hooks;
    hooks.read = [lister](const RefusedChange& change) { return listedAs<Dto>(lister(change), change.entityId); };
    hooks.stored = [lire](const RefusedChange& change) -> QCoro::Task<std::optional<Dto>> {
        auto lecture = lire(change.entityId);
        const std::optional<Entite> locale = co_await std::move(lecture);
        co_return locale ? std::optional<Dto>(toDtoBulletins(*locale)) : std::nullopt;
    };
    hooks.write = [retablir](const RefusedChange& change, Dto dto, nlohmann::ordered_json refuse,
                             SyncQueueDao::KeepLocal garder) {
        return retablir(change.entityId, std::optional<Entite>(toEntityBulletins(dto)), std::move(refuse),
                        std::move(garder));
    };
    hooks.remove = [retablir](const RefusedChange& change, SyncQueueDao::KeepLocal garder) {
        return retablir(change.entityId, std::optional<Entite>(), change.refusedFields(), std::move(garder));
    };
    hooks.context = [contexte](const RefusedChange&) { return contexte; };
    return hooks;
}

} // namespace

RecordSettlement matiereSettlement(std::shared_ptr<BulletinsRemoteDataSource> remote,
                                   std::shared_ptr<BulletinsLocalDataSource> local) {
    return settlementOf(remisParId<Matiere, MatiereDto>(
        [remote](const RefusedChange&) { return remote->listerMatieres(); },
        [local](QString id) { return local->obtenirMatiere(std::move(id)); },
        [local](QString id, std::optional<Matiere> m, nlohmann::ordered_json refuse, SyncQueueDao::KeepLocal g) {
            return local->retablirMatiere(std::move(id), std::move(m), std::move(refuse), std::move(g));
        },
        QStringLiteral("Matière non relue après un refus")));
}

RecordSettlement periodeSettlement(std::shared_ptr<BulletinsRemoteDataSource> remote,
                                   std::shared_ptr<BulletinsLocalDataSource> local) {
    return settlementOf(remisParId<PeriodeEvaluation, PeriodeEvaluationDto>(
        [remote](const RefusedChange& refus) {
            return remote->listerPeriodes(json::lenientText(refus.payload, "anneeAcademique").value_or(QString()));
        },
        [local](QString id) { return local->obtenirPeriode(std::move(id)); },
        [local](QString id, std::optional<PeriodeEvaluation> p, nlohmann::ordered_json refuse,
                SyncQueueDao::KeepLocal g) {
            return local->retablirPeriode(std::move(id), std::move(p), std::move(refuse), std::move(g));
        },
        QStringLiteral("Période non relue après un refus")));
}

RecordSettlement noteSettlement(std::shared_ptr<BulletinsRemoteDataSource> remote,
                                std::shared_ptr<BulletinsLocalDataSource> local) {
    return [remote = std::move(remote), local = std::move(local)](std::vector<RefusedChange> refuses,
                                                                  PutBackRules regles) {
        return remettreNotes(remote, local, std::move(refuses), std::move(regles));
    };
}

BulletinsRepositoryImpl::BulletinsRepositoryImpl(
    std::shared_ptr<BulletinsRemoteDataSource> remote, std::shared_ptr<BulletinsLocalDataSource> local,
    std::shared_ptr<ConnectivityService> connectivity, std::shared_ptr<EleveRepository> eleveRepository,
    std::shared_ptr<ClasseRepository> classeRepository, std::shared_ptr<SyncQueueDao> queue,
    std::shared_ptr<RecordAccess> access, std::chrono::milliseconds wait)
    : OfflineFirstRepository(std::move(remote), std::move(local), std::move(connectivity), std::move(queue),
                             wait, std::move(access))
    , eleveRepository_(std::move(eleveRepository))
    , classeRepository_(std::move(classeRepository)) {}

QCoro::Task<Result<std::vector<Matiere>>> BulletinsRepositoryImpl::listerMatieres() {
    const Parts parts = parts_;
    auto lecture = localStep(
        rafraichirPuisLire<Matiere, MatiereDto>(
            parts, wait_, [parts] { return parts.remote->listerMatieres(); }, &MatiereDtoMapper::toEntity,
            // A subject with a change on its way stays as the store holds it.
            [parts](std::vector<Matiere> recues) {
                return parts.local->cacherMatieres(std::move(recues), keepWaiting(parts.queue));
            },
            [parts] { return ownRows(parts.access, parts.local->listerMatieres()); }),
        QStringLiteral("Lecture des matières échouée"));
    co_return co_await std::move(lecture);
}

QCoro::Task<Result<std::vector<PeriodeEvaluation>>>
BulletinsRepositoryImpl::listerPeriodes(QString anneeAcademique) {
    const Parts parts = parts_;
    auto lecture = localStep(
        rafraichirPuisLire<PeriodeEvaluation, PeriodeEvaluationDto>(
            parts, wait_, [parts, anneeAcademique] { return parts.remote->listerPeriodes(anneeAcademique); },
            &PeriodeDtoMapper::toEntity,
            [parts](std::vector<PeriodeEvaluation> recues) {
                return parts.local->cacherPeriodes(std::move(recues), keepWaiting(parts.queue));
            },
            [parts, anneeAcademique] {
                return ownRows(parts.access, parts.local->listerPeriodes(anneeAcademique));
            }),
        QStringLiteral("Lecture des périodes ") + anneeAcademique + QStringLiteral(" échouée"));
    co_return co_await std::move(lecture);
}

QCoro::Task<Result<std::vector<MatiereClasse>>>
BulletinsRepositoryImpl::listerAffectationsClasse(QString classeId, QString anneeAcademique) {
    const Parts parts = parts_;
    auto lecture = localStep(rafraichirPuisLire<MatiereClasse, MatiereClasseDto>(
                                 parts, wait_,
                                 [parts, classeId, anneeAcademique] {
                                     return parts.remote->listerAffectationsClasse(classeId, anneeAcademique);
                                 },
                                 &MatiereClasseDtoMapper::toEntity,
                                 [parts](std::vector<MatiereClasse> recues) {
                                     return parts.local->cacherAffectations(std::move(recues));
                                 },
                                 [parts, classeId, anneeAcademique] {
                                     return parts.local->listerAffectationsClasse(classeId, anneeAcademique);
                                 }),
                             QStringLiteral("Lecture des matières de la classe ") + classeId +
                                 QStringLiteral(" échouée"));
    co_return co_await std::move(lecture);
}

QCoro::Task<Result<std::vector<Note>>>
BulletinsRepositoryImpl::listerNotesParAffectation(QString matiereClasseId, QString periodeId) {
    const Parts parts = parts_;
    const QString cle = matiereClasseId + QLatin1Char('|') + periodeId;
    const bool repondue = notesRepondues_->contains(cle);
    auto lecture = localStep(
        rafraichirPuisLire<Note, NoteDto>(
            parts, wait_,
            [parts, matiereClasseId, periodeId, repondues = notesRepondues_, cle] {
                return noteeRepondue(parts.remote->listerNotesParAffectation(matiereClasseId, periodeId),
                                     repondues, cle, parts.local, matiereClasseId, periodeId);
            },
            &NoteDtoMapper::toEntity,
            // A grade with a change on its way stays as the store holds it.
            [parts](std::vector<Note> recues) {
                return parts.local->cacherNotes(std::move(recues), keepWaiting(parts.queue));
            },
            [parts, matiereClasseId, periodeId] {
                return parts.local->listerNotesParAffectation(matiereClasseId, periodeId);
            },
            repondue, [parts, matiereClasseId, periodeId] { return parts.local->grilleRepondue(matiereClasseId, periodeId); }),
        QStringLiteral("Lecture des notes de ") + matiereClasseId + QStringLiteral(" échouée"));
    co_return co_await std::move(lecture);
}

QCoro::Task<Result<Recorded<Matiere>>> BulletinsRepositoryImpl::creerMatiere(Matiere matiere) {
    if (matiere.id.isEmpty())
        matiere.id = ClockIdGenerator::microseconds(QStringLiteral("mat_"));
    return enregistrerMatiere(std::move(matiere), true);
}

QCoro::Task<Result<Recorded<Matiere>>> BulletinsRepositoryImpl::modifierMatiere(Matiere matiere) {
    return enregistrerMatiere(std::move(matiere), false);
}

QCoro::Task<Result<Recorded<Matiere>>> BulletinsRepositoryImpl::enregistrerMatiere(Matiere matiere,
                                                                                   bool creation) {
    const Parts parts = parts_;
    auto ecriture = ecrireEtEnvoyer<Matiere, MatiereDto>(
        parts, std::move(matiere), creation, QStringLiteral("matiere"),
        [parts](QString id) { return parts.local->obtenirMatiere(std::move(id)); },
        [parts](const Matiere& m, QueueEntries entrees) {
            return parts.local->ecrireMatiere(m, std::move(entrees));
        },
        [parts, creation](const Matiere& m) {
            return creation ? parts.remote->creerMatiere(MatiereEntityMapper::toDto(m))
                            : parts.remote->modifierMatiere(MatiereEntityMapper::toDto(m));
        },
        &MatiereDtoMapper::toEntity,
        [parts](const Matiere& m, SyncQueueDao::KeepLocal garder) {
            return parts.local->cacherMatiere(m, std::move(garder));
        },
        matiereSettlement(parts.remote, parts.local), QStringLiteral("de la matière "), matiereEnDouble());
    co_return co_await std::move(ecriture);
}

QCoro::Task<Result<Recorded<PeriodeEvaluation>>>
BulletinsRepositoryImpl::creerPeriode(PeriodeEvaluation periode) {
    if (periode.id.isEmpty())
        periode.id = ClockIdGenerator::microseconds(QStringLiteral("per_"));
    return enregistrerPeriode(std::move(periode), true);
}

QCoro::Task<Result<Recorded<PeriodeEvaluation>>>
BulletinsRepositoryImpl::modifierPeriode(PeriodeEvaluation periode) {
    return enregistrerPeriode(std::move(periode), false);
}

QCoro::Task<Result<Recorded<PeriodeEvaluation>>>
BulletinsRepositoryImpl::enregistrerPeriode(PeriodeEvaluation periode, bool creation) {
    const Parts parts = parts_;
    auto ecriture = ecrireEtEnvoyer<PeriodeEvaluation, PeriodeEvaluationDto>(
        parts, std::move(periode), creation, QStringLiteral("periode"),
        [parts](QString id) { return parts.local->obtenirPeriode(std::move(id)); },
        [parts](const PeriodeEvaluation& p, QueueEntries entrees) {
            return parts.local->ecrirePeriode(p, std::move(entrees));
        },
        [parts, creation](const PeriodeEvaluation& p) {
            return creation ? parts.remote->creerPeriode(PeriodeEntityMapper::toDto(p))
                            : parts.remote->modifierPeriode(PeriodeEntityMapper::toDto(p));
        },
        &PeriodeDtoMapper::toEntity,
        [parts](const PeriodeEvaluation& p, SyncQueueDao::KeepLocal garder) {
            return parts.local->cacherPeriode(p, std::move(garder));
        },
        periodeSettlement(parts.remote, parts.local), QStringLiteral("de la période "), periodeEnDouble());
    co_return co_await std::move(ecriture);
}

QCoro::Task<Result<LotNotesEnregistre>>
BulletinsRepositoryImpl::enregistrerNotesEnLot(std::vector<Note> notes, QSet<QString> untouched) {
    auto lot = enregistrerLot(parts_, std::move(notes), std::move(untouched));
    co_return co_await std::move(lot);
}

QCoro::Task<Result<Bulletin>> BulletinsRepositoryImpl::genererBulletin(QString eleveId, QString periodeId) {
    auto droit = parts_.access.refusal();
    if (FailurePtr refus = co_await std::move(droit))
        co_return fail(refus);
    auto calcul = calculerBulletin(parts_, eleveRepository_, classeRepository_, std::move(eleveId),
                                   std::move(periodeId));
    co_return co_await std::move(calcul);
}

QCoro::Task<Result<std::vector<RangEleve>>> BulletinsRepositoryImpl::classementClasse(QString classeId,
                                                                                      QString periodeId) {
    auto droit = parts_.access.refusal();
    if (FailurePtr refus = co_await std::move(droit))
        co_return fail(refus);
    auto calcul = calculerClassement(parts_, std::move(classeId), std::move(periodeId));
    co_return co_await std::move(calcul);
}

} // namespace korvane
