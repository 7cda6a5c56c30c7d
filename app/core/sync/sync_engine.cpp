#include "core/sync/sync_engine.h"

#include "core/database/daos/frais_dao.h"
#include "core/database/daos/sync_metadata_dao.h"
#include "core/database/daos/sync_queue_dao.h"
#include "core/errors/exceptions.h"
#include "core/errors/store_failure.h"
#include "core/network/service_reach.h"
#include "core/sync/saves_under_way.h"
#include "core/utils/app_logger.h"
#include "framework/async/clock.h"
#include "framework/async/fire_and_forget.h"
#include "framework/http/http_error.h"
#include "framework/json/json_reading.h"
#include "framework/sql/sql_exception.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

namespace korvane {

namespace {

using Json = nlohmann::ordered_json;

const QString kGlobalScope = QStringLiteral("global");
const QString kPushPath = QStringLiteral("/sync/push");
const QString kChangesPath = QStringLiteral("/sync/changes");
const QString kNetworkError = QStringLiteral("Erreur réseau");
const QString kNoResult = QStringLiteral("Pas de résultat serveur");
const QString kInterrupted = QStringLiteral("Synchronisation interrompue");
// A row whose payload is not the JSON text of an object never reaches the service: refused here.
const QString kUnreadable = QStringLiteral("Modification illisible : son contenu enregistré sur ce poste n'est pas "
                                           "un objet JSON ; elle ne peut pas être envoyée au serveur.");

// The pull counts the records listed under these keys.
constexpr const char* kPulledKeys[] = {"etablissements",  "classes",   "eleves",         "parents",
                                       "grilles",         "paiements", "boursesRemises", "matieres",
                                       "matieresClasses", "periodes",  "notes"};

// The web service answered, but not in the shape the engine reads.
class SyncAnswerError : public std::runtime_error {
public:
    SyncAnswerError(const QString& path, const QString& what)
        : std::runtime_error(QStringLiteral("Réponse invalide de %1 : %2").arg(path, what).toStdString()) {}
};

// The receipt number the web service gave a payment created offline, and the provisional
// number it replaces.
struct ReceiptNumber {
    QString provisional;
    QString final;
};

// What the pull counted, or why it failed.
struct PullOutcome {
    qint64 count = 0;
    std::optional<QString> failure;
};

// The outcome of one pushed operation.
struct PushResultEntry {
    bool succeeded = false;
    bool isConflict = false;
    std::optional<QString> serverError;
    std::optional<ReceiptNumber> receipt;
};
const PushResultEntry kPushSuccess{true, false, std::nullopt, std::nullopt};

// The record a row changes.
QString recordOf(const SyncQueueRow& row) {
    return row.recordKey().value_or(SyncQueueDao::recordKey(row.entityType(), row.entityId()));
}

// The family of the school's records a queued entity type belongs to; none for a type of no
// family.
std::optional<RecordFamily> familyOfQueued(const QString& entityType) {
    static const std::map<QString, RecordFamily> families{
        {QStringLiteral("eleve"), RecordFamily::eleves},      {QStringLiteral("parent"), RecordFamily::eleves},
        {QStringLiteral("classe"), RecordFamily::classes},    {QStringLiteral("grille"), RecordFamily::frais},
        {QStringLiteral("paiement"), RecordFamily::frais},    {QStringLiteral("bourseRemise"), RecordFamily::frais},
        {QStringLiteral("echeancier"), RecordFamily::frais},
        {QStringLiteral("note"), RecordFamily::notes},        {QStringLiteral("matiere"), RecordFamily::notes},
        {QStringLiteral("periode"), RecordFamily::notes},     {QStringLiteral("matiereClasse"), RecordFamily::notes},
    };
    const auto found = families.find(entityType);
    if (found == families.end())
        return std::nullopt;
    return found->second;
}

QString utcMillisecondsText(qint64 epochMs) {
    return json::writeDateTime(QDateTime::fromMSecsSinceEpoch(epochMs, Qt::UTC));
}

// The operation sent for a row; nothing when its payload is not the JSON text of an object.
std::optional<Json> operationFor(const SyncQueueRow& row) {
    Json payload = nullptr;
    if (row.payload()) {
        payload = Json::parse(row.payload()->toStdString(), nullptr, false);
        if (!payload.is_object())
            return std::nullopt;
    }
    Json op = Json::object();
    op["localOpId"] = "queue_" + std::to_string(row.id());
    op["ressource"] = row.entityType().toStdString();
    op["operation"] = row.operation().toStdString();
    op["entiteId"] = row.entityId().toStdString();
    op["payload"] = std::move(payload);
    op["clientUpdatedAt"] = utcMillisecondsText(row.timestamp()).toStdString();
    return op;
}

// A refused row as the one settlement of refusals reads it.
RefusedChange refusedOf(const SyncQueueRow& row) {
    RefusedChange change;
    // A send left without an answer (a run's or an online save's, a program ended during it): the
    // service may hold it. The refused send itself is answered.
    change.mayRepeat = SyncQueueDao::mayHaveReached(row);
    change.entityType = row.entityType();
    change.entityId = row.entityId();
    change.operation = row.operation();
    change.recordKey = row.recordKey();
    change.rowId = row.id();
    change.author = row.authorId();
    change.guessed = SyncQueueDao::guessed(row);
    if (row.payload()) {
        Json payload = Json::parse(row.payload()->toStdString(), nullptr, false);
        if (payload.is_object())
            change.payload = std::move(payload);
    }
    if (row.heldBefore()) {
        Json before = Json::parse(row.heldBefore()->toStdString(), nullptr, false);
        if (before.is_object())
            change.before = std::move(before);
    }
    return change;
}

// The row id of "queue_<decimal integer>", else nothing.
std::optional<qint64> rowIdOf(const std::string& localOpId) {
    static const std::string prefix = "queue_";
    if (localOpId.size() <= prefix.size() || localOpId.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    const std::string digits = localOpId.substr(prefix.size());
    if (digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoll(digits);
}

// The session's end in its own words (SessionEndedException); else the answer's "message" when its
// body is an object with a text there; else the error's own message; else "Le service ne répond
// pas." for a request not sent while the service is silent; else "Erreur réseau".
QString extractError(const http::HttpError& error) {
    if (const auto* ended = error.causeAs<SessionEndedException>())
        return ended->message();
    if (const auto& response = error.response()) {
        if (auto message = json::lenientText(response->data, "message"))
            return *message;
    }
    if (error.message())
        return *error.message();
    // Not sent: the service leaves requests unanswered (ServiceReach::turnAway).
    if (const auto* cause = error.causeAs<NetworkException>();
        cause && cause->message() == ServiceReach::unansweredText())
        return cause->message();
    return kNetworkError;
}

// Outside the coroutines: g++ 12 destroys a braced temporary twice inside one.
void addMark(std::vector<SyncQueueDao::RowMark>& marks, qint64 id, SyncQueueDao::Mark mark,
             std::optional<QString> error = std::nullopt, bool refused = false, bool notTaken = false) {
    SyncQueueDao::RowMark m;
    m.id = id;
    m.mark = mark;
    m.error = std::move(error);
    m.refused = refused;
    m.notTaken = notTaken;
    marks.push_back(std::move(m));
}

QString errorText(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

// Why a run failed: the error's text, but for a store of a later version the sentence the pages
// give.
QString runFailureText(const std::exception& e, const std::exception_ptr& error) {
    if (isLaterVersionStore(error))
        return storeFailure(error)->message();
    return errorText(e);
}

// A receipt number the service gave a payment created offline.
struct ReceiptWrite {
    QString paymentId;
    ReceiptNumber receipt;
};

// A payment left with its provisional number, and why (an error's text, if one was raised).
struct KeptProvisional {
    QString message;
    QString error;
};

// Inside the caller's transaction, one savepoint per payment: a number one payment cannot take
// (another local payment holds it, the store refuses it) leaves it its provisional number and
// stops no other. Its row is settled all the same, since the service has applied it.
std::vector<KeptProvisional> writeReceiptNumbers(sql::Connection& c, const FraisDao& frais,
                                                 const std::vector<ReceiptWrite>& writes) {
    std::vector<KeptProvisional> kept;
    for (const ReceiptWrite& write : writes) {
        const QString& id = write.paymentId;
        const ReceiptNumber& receipt = write.receipt;
        try {
            const bool heldElsewhere = c.transaction([&](sql::Connection& s) {
                const std::optional<PaiementRow> holder = frais.findPaiementParNumeroRecu(s, receipt.final);
                if (holder && holder->id() != id) {
                    // A payment renumbered or removed meanwhile keeps nothing.
                    const std::optional<PaiementRow> own = frais.findPaiementById(s, id);
                    return own && own->numeroRecu() == receipt.provisional;
                }
                frais.remplacerNumeroRecu(s, id, receipt.provisional, receipt.final);
                return false;
            });
            if (heldElsewhere) {
                KeptProvisional k;
                k.message = QStringLiteral("Paiement %1 : le numéro de reçu %2 donné par le service est déjà "
                                           "porté par un autre paiement local ; il garde son numéro "
                                           "provisoire %3")
                                .arg(id, receipt.final, receipt.provisional);
                kept.push_back(std::move(k));
            }
        } catch (const std::exception& e) {
            KeptProvisional k;
            k.message = QStringLiteral("Paiement %1 : le numéro de reçu %2 donné par le service n'a pas pu "
                                       "être enregistré ; il garde son numéro provisoire %3")
                            .arg(id, receipt.final, receipt.provisional);
            k.error = errorText(e);
            kept.push_back(std::move(k));
        }
    }
    return kept;
}

} // namespace

bool SyncEngine::isConflictError(const std::optional<QString>& error) {
    QString text = error.value_or(QString()).toLower();
    // A text that says something does not exist names a missing dependency, which may come later.
    for (const QString& missing : {QStringLiteral("inexist"), QStringLiteral("n'existe pas"),
                                   QStringLiteral("n\u2019existe pas"), QStringLiteral("not exist")})
        text.remove(missing);
    for (const QString& word : {QStringLiteral("exist"), QStringLiteral("duplicate"),
                                QStringLiteral("doublon"), QStringLiteral("contraint")})
        if (text.contains(word))
            return true;
    return false;
}

struct SyncEngine::Core : std::enable_shared_from_this<SyncEngine::Core> {
    Core(std::shared_ptr<ApiClient> apiClient, std::shared_ptr<ConnectivityService> connectivityService,
         std::shared_ptr<AppDatabase> appDatabase, QString scope, std::chrono::milliseconds timerPeriod,
         std::size_t operationsPerRequest, std::shared_ptr<RecordAccess> recordAccess,
         std::shared_ptr<const RecordSettlements> recordSettlements)
        : api(std::move(apiClient))
        , connectivity(std::move(connectivityService))
        , database(std::move(appDatabase))
        , access(recordAccess ? std::move(recordAccess) : RecordAccess::unrestricted())
        , queue(*database, access->reader().userId)
        , metadata(*database)
        , scopeId(std::move(scope))
        , period(timerPeriod)
        , chunkSize(std::max<std::size_t>(1, operationsPerRequest))
        , settlements(std::move(recordSettlements)) {}

    std::shared_ptr<ApiClient> api;
    std::shared_ptr<ConnectivityService> connectivity;
    std::shared_ptr<AppDatabase> database;
    // The signed-in account: its reader is the author whose rows the engine pushes.
    std::shared_ptr<RecordAccess> access;
    SyncQueueDao queue;
    SyncMetadataDao metadata;
    QString scopeId;
    std::chrono::milliseconds period;
    std::size_t chunkSize;
    // How each type's refused changes go back to the service's records.
    std::shared_ptr<const RecordSettlements> settlements;
    // Each status reaches the listeners on a later event-loop turn, in the order published.
    state::StreamController<SyncStatus> publisher;
    state::StreamController<SettledRecords> settledPublisher;
    state::Subscription connectivitySubscription;
    std::shared_ptr<void> serviceBack;
    std::shared_ptr<void> saveReleased;
    std::unique_ptr<QTimer> timer;
    bool busy = false;
    // The service answered again while the run under way went on: once it ends, what still waits goes.
    bool spellEndedInRun = false;
    // An online save's answer let changes go that waited behind it while the run under way went on.
    bool releasedInRun = false;
    bool disposed = false;
    bool anyPublished = false;
    // Refused rows left unsettled are being settled again.
    bool settling = false;
    // The status last published, and why the last run that ended failed (nothing once one completed).
    SyncStatus lastStatus = SyncStatus::idle;
    std::optional<QString> lastFailure;

    void publish(SyncStatus status);
    void announce(SettledRecords settled);
    void close();
    // Rows left "syncing" by a killed process go back to the queue as failed.
    QCoro::Task<> failInterrupted();

    static void startInBackground(const std::shared_ptr<Core>& core, bool asked = false);
    static QCoro::Task<> runInBackground(std::shared_ptr<Core> core, bool asked);
    static QCoro::Task<> recoverInBackground(std::shared_ptr<Core> core);
    // `asked`: the user's own run, which asks the service even when no interface is reported up.
    // `serviceAnswered`: the service's answer started it, which says more than the platform: it is
    // not asked. `afterSpell`: started as the run before it ended, the service having answered
    // again meanwhile.
    static QCoro::Task<SyncReport> synchronize(std::shared_ptr<Core> core, bool asked = false,
                                               bool serviceAnswered = false, bool afterSpell = false);
    static QCoro::Task<std::map<qint64, PushResultEntry>> pushChunk(std::shared_ptr<Core> core,
                                                                    std::vector<Json> operations);
    static QCoro::Task<PullOutcome> pullChanges(std::shared_ptr<Core> core);
    // Which rows without an author are this account's to send: those of a family the service
    // granted it, and those of no family. A run asks the service when the family was not granted
    // in this sign-in (`askService`); a count goes by the verdicts kept.
    static QCoro::Task<SyncQueueDao::UnownedAllowed> unownedAllowed(std::shared_ptr<Core> core,
                                                                    bool askService);
    // `askPlatform`: with no interface reported up, no run (the service's answer, when it came,
    // said more).
    static QCoro::Task<> synchronizeIfOwnWaiting(std::shared_ptr<Core> core, bool askPlatform = true,
                                                 bool afterSpell = false);
    // The refused rows, already marked, go back to the service's records (settleRefused).
    static QCoro::Task<> settleRefusedRows(std::shared_ptr<Core> core, std::vector<RefusedChange> refused);
    // The refused rows whose put-back was not done (a program ended meanwhile, a put-back that
    // failed) are settled again.
    static QCoro::Task<> settleUnsettled(std::shared_ptr<Core> core);
};

QCoro::Task<> SyncEngine::Core::settleRefusedRows(std::shared_ptr<Core> core, std::vector<RefusedChange> refused) {
    if (refused.empty())
        co_return;
    SettledRecords settled;
    for (const RefusedChange& change : refused)
        settled.push_back({change.entityType, change.entityId});
    auto remise = settleRefused(core->settlements, core->queue, std::move(refused));
    co_await std::move(remise);
    core->announce(std::move(settled));
}

QCoro::Task<> SyncEngine::Core::settleUnsettled(std::shared_ptr<Core> core) {
    if (!core->settlements || core->settling)
        co_return;
    // One at a time: the recovery at the engine's start and a run's may meet.
    core->settling = true;
    auto lecture = async::settle(core->queue.unsettled());
    async::Settled<std::vector<SyncQueueRow>> lu = co_await std::move(lecture);
    if (lu.error || !lu.value || lu.value->empty()) {
        core->settling = false;
        if (lu.error)
            std::rethrow_exception(lu.error);
        co_return;
    }
    const std::vector<SyncQueueRow> rows = std::move(*lu.value);
    appLogger().w(QStringLiteral("%1 modifications refusées non remises : remise comme le service les tient")
                      .arg(rows.size()));
    std::vector<RefusedChange> refused;
    for (const SyncQueueRow& row : rows)
        refused.push_back(refusedOf(row));
    auto remise = async::settle(Core::settleRefusedRows(core, std::move(refused)));
    const async::Settled<void> fin = co_await std::move(remise);
    core->settling = false;
    if (fin.error)
        std::rethrow_exception(fin.error);
}

QCoro::Task<SyncQueueDao::UnownedAllowed> SyncEngine::Core::unownedAllowed(std::shared_ptr<Core> core,
                                                                           bool askService) {
    auto lecture = core->queue.unownedTypes();
    const QStringList types = co_await std::move(lecture);
    std::set<QString> allowed;
    std::map<RecordFamily, bool> granted;
    for (const QString& type : types) {
        const std::optional<RecordFamily> family = familyOfQueued(type);
        if (family && !granted.count(*family)) {
            auto refus = askService ? core->access->refusal(*family) : core->access->storedRefusal(*family);
            const FailurePtr refusal = co_await std::move(refus);
            granted[*family] = !refusal;
        }
        if (!family || granted[*family])
            allowed.insert(type);
    }
    co_return [allowed = std::move(allowed)](const QString& type) { return allowed.count(type) > 0; };
}

QCoro::Task<> SyncEngine::Core::synchronizeIfOwnWaiting(std::shared_ptr<Core> core, bool askPlatform,
                                                       bool afterSpell) {
    // The recovery the constructor started is the store's job before this one's: a row a killed
    // process left "syncing" is waiting again when the account's rows are looked at.
    bool connected = true;
    if (askPlatform) {
        auto connexion = core->connectivity->isConnected();
        connected = co_await std::move(connexion);
    }
    if (core->disposed)
        co_return;
    if (!connected) {
        // Offline from the start: the button says so before any run or connectivity event.
        if (!core->anyPublished && !core->busy)
            core->publish(SyncStatus::offline);
        co_return;
    }
    // A store that cannot tell whether changes wait gets a run all the same: its failure is the
    // run's, and the button says why.
    bool waiting = true;
    bool unsettled = false;
    try {
        auto own = core->queue.findOwnPending(1, [](const QString&) { return false; });
        const std::vector<SyncQueueRow> rows = co_await std::move(own);
        waiting = !rows.empty();
        if (!waiting && core->settlements) {
            auto lecture = core->queue.unsettled();
            unsettled = !(co_await std::move(lecture)).empty();
        }
    } catch (const sql::SqlException& e) {
        appLogger().w(QStringLiteral("Modifications en attente illisibles : synchronisation"), errorText(e));
    }
    if (core->disposed || core->busy || (!waiting && !unsettled))
        co_return;
    // A refusal put back without the service's copy is read again, and what waited behind it goes
    // in the same run (its start settles the refusals, then it sends).
    appLogger().i(QStringLiteral("Modifications de ce compte en attente : synchronisation"));
    auto run = Core::synchronize(core, false, !askPlatform, afterSpell);
    co_await std::move(run);
}

void SyncEngine::Core::publish(SyncStatus status) {
    if (disposed)
        return;
    lastStatus = status;
    anyPublished = true;
    // Posted to the application, which outlives every engine; the listener may drop the engine.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak = weak_from_this(), status] {
            if (const auto core = weak.lock())
                core->publisher.add(status);
        },
        Qt::QueuedConnection);
}

void SyncEngine::Core::announce(SettledRecords settled) {
    if (disposed || settled.empty())
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak = weak_from_this(), settled = std::move(settled)] {
            if (const auto core = weak.lock())
                core->settledPublisher.add(settled);
        },
        Qt::QueuedConnection);
}

void SyncEngine::Core::close() {
    if (std::exchange(disposed, true))
        return;
    if (timer)
        timer->stop();
    connectivitySubscription.cancel();
    serviceBack.reset();
    saveReleased.reset();
}

QCoro::Task<> SyncEngine::Core::failInterrupted() {
    // The rows a live run of this process holds (another scope's engine, say) are spared.
    auto task = queue.failInterrupted(kInterrupted);
    const std::vector<qint64> recovered = co_await std::move(task);
    if (!recovered.empty())
        appLogger().w(QStringLiteral("%1 opérations interrompues remises en file").arg(recovered.size()));
}

void SyncEngine::Core::startInBackground(const std::shared_ptr<Core>& core, bool asked) {
    async::fireAndForget(runInBackground(core, asked), QStringLiteral("Synchronisation en échec"));
}

QCoro::Task<> SyncEngine::Core::runInBackground(std::shared_ptr<Core> core, bool asked) {
    auto run = Core::synchronize(std::move(core), asked);
    co_await std::move(run);
}

QCoro::Task<> SyncEngine::Core::recoverInBackground(std::shared_ptr<Core> core) {
    auto recover = core->failInterrupted();
    co_await std::move(recover);
    auto remise = Core::settleUnsettled(core);
    co_await std::move(remise);
}

QCoro::Task<SyncReport> SyncEngine::Core::synchronize(std::shared_ptr<Core> core, bool asked,
                                                      bool serviceAnswered, bool afterSpell) {
    if (core->disposed)
        co_return SyncReport::empty;
    if (core->busy) {
        appLogger().w(QStringLiteral("Synchronisation déjà en cours : demande ignorée"));
        co_return SyncReport::empty;
    }
    // Set before the connectivity check, so that a second run cannot pass during it.
    core->busy = true;
    core->spellEndedInRun = false;

    bool connected = serviceAnswered;
    std::exception_ptr checkError;
    try {
        if (!connected) {
            auto check = core->connectivity->isConnected();
            connected = co_await std::move(check);
        }
    } catch (...) {
        checkError = std::current_exception();
    }
    if (checkError) {
        core->busy = false;
        std::rethrow_exception(checkError);
    }
    if (core->disposed) {
        core->busy = false;
        co_return SyncReport::empty;
    }
    // The platform's report may lag behind the network: the user's own run asks the service, on a
    // connection of its own (one kept from before the network went would carry the question into
    // the void), and goes on only once it answered. The requests on their way are left alone.
    if (!connected && asked) {
        auto question = core->api->reach()->ask();
        connected = co_await std::move(question);
        if (core->disposed) {
            core->busy = false;
            co_return SyncReport::empty;
        }
    }
    if (!connected) {
        core->busy = false;
        core->publish(SyncStatus::offline);
        co_return SyncReport::empty;
    }
    if (core->access->standingRefusal()) {
        core->busy = false;
        core->publish(SyncStatus::idle);
        co_return SyncReport::empty;
    }

    core->publish(SyncStatus::syncing);
    QElapsedTimer stopwatch;
    stopwatch.start();
    SyncReport report;
    std::optional<QString> runError;
    SyncQueueDao::Hold held(*core->database); // rows marked "syncing" by this run
    std::vector<qint64> unsettled;            // of those, the rows whose outcome is not written yet
    qint64 answered = 0;                      // rows the service took or refused

    try {
        auto recover = core->failInterrupted();
        co_await std::move(recover);
        auto remises = Core::settleUnsettled(core);
        co_await std::move(remises);

        // Each change goes under its author's token: another account's rows wait for it, and so
        // does every later change of the same record.
        auto allow = Core::unownedAllowed(core, true);
        const SyncQueueDao::UnownedAllowed unowned = co_await std::move(allow);

        // Request after request until the account's sendable rows are sent or the service stops
        // answering. A request carries at most one change per record, each going only once the
        // service has applied the one before it: a change it never answered holds back the later
        // ones of its record for the rest of the run, one it refused until its put-back is done.
        std::set<QString> heldBack;
        qint64 after = 0;
        while (!core->disposed && !runError) {
            auto find = core->queue.nextBatch(static_cast<qint64>(core->chunkSize), unowned, heldBack, after);
            const SyncQueueDao::Batch batch = co_await std::move(find);
            heldBack.insert(batch.heldBack.begin(), batch.heldBack.end());
            after = batch.resumeAfter;
            if (batch.rows.empty())
                break;
            appLogger().i(QStringLiteral("Push : %1 opérations à pousser").arg(batch.rows.size()));

            // Every operation is built before any row is marked; a row that cannot be read is
            // refused at once, as the service would refuse it, and holds nothing back. The rows
            // are taken in one transaction.
            std::vector<SyncQueueDao::RowMark> taking;
            std::vector<Json> operations;
            std::vector<const SyncQueueRow*> toSend;
            std::vector<RefusedChange> unreadable;
            qint64 invalid = 0;
            for (const SyncQueueRow& row : batch.rows) {
                std::optional<Json> operation = operationFor(row);
                if (!operation) {
                    addMark(taking, row.id(), SyncQueueDao::Mark::failed, kUnreadable, true);
                    unreadable.push_back(refusedOf(row));
                    ++invalid;
                    continue;
                }
                addMark(taking, row.id(), SyncQueueDao::Mark::syncing);
                toSend.push_back(&row);
                operations.push_back(std::move(*operation));
            }
            std::vector<qint64> ids;
            for (const SyncQueueRow* row : toSend) {
                ids.push_back(row->id());
                held.add(row->id());
            }
            auto take = core->queue.markAll(std::move(taking));
            co_await std::move(take);
            // A take that failed was rolled back: no row of it is "syncing".
            unsettled = ids;
            report.failedCount += invalid;
            auto illisibles = Core::settleRefusedRows(core, std::move(unreadable));
            co_await std::move(illisibles);
            if (toSend.empty())
                continue;

            // The outcomes are written, in one transaction, as soon as the answer is read, so a
            // run stopped later (killed, failed) sends none of them again.
            std::map<qint64, PushResultEntry> results;
            std::optional<QString> pushError;
            bool pushNotTaken = false;
            try {
                auto push = Core::pushChunk(core, std::move(operations));
                results = co_await std::move(push);
            } catch (const http::HttpError& e) {
                pushError = extractError(e);
                pushNotTaken = notTaken(e);
            }

            // A payment created offline takes the receipt number the service gave it before its
            // row is done, the request's payments in one job. A payment that cannot take its
            // number keeps its provisional one (writeReceiptNumbers); should the whole job fail,
            // the rows go out again and the service answers the same numbers.
            if (!pushError) {
                std::vector<ReceiptWrite> receipts;
                for (const SyncQueueRow* row : toSend) {
                    const auto found = results.find(row->id());
                    if (found == results.end() || !found->second.receipt ||
                        row->entityType() != QLatin1String("paiement") ||
                        row->operation() != QLatin1String("create"))
                        continue;
                    ReceiptWrite write;
                    write.paymentId = row->entityId();
                    write.receipt = *found->second.receipt;
                    receipts.push_back(std::move(write));
                }
                if (!receipts.empty()) {
                    const FraisDao frais(*core->database);
                    auto renumber = core->database->transaction([&frais, &receipts](sql::Connection& c) {
                        return writeReceiptNumbers(c, frais, receipts);
                    });
                    const std::vector<KeptProvisional> kept = co_await std::move(renumber);
                    for (const KeptProvisional& k : kept)
                        appLogger().w(k.message, k.error);
                }
            }

            std::vector<SyncQueueDao::RowMark> outcomes;
            std::vector<RefusedChange> refused;
            SyncReport counted;
            // A push that did not go through fails its rows, and the run ends as an error.
            if (pushError)
                appLogger().w(QStringLiteral("Push bulk échoué : ") + *pushError);
            for (const SyncQueueRow* row : toSend) {
                const qint64 id = row->id();
                const auto found = results.find(id);
                if (pushError) {
                    addMark(outcomes, id, SyncQueueDao::Mark::failed, *pushError, false, pushNotTaken);
                    ++counted.failedCount;
                } else if (found == results.end()) {
                    addMark(outcomes, id, SyncQueueDao::Mark::failed, kNoResult);
                    ++counted.failedCount;
                } else if (found->second.succeeded) {
                    addMark(outcomes, id, SyncQueueDao::Mark::done);
                    ++counted.pushedCount;
                } else if (found->second.isConflict) {
                    addMark(outcomes, id, SyncQueueDao::Mark::conflict,
                            found->second.serverError.value_or(QStringLiteral("Conflit")));
                    refused.push_back(refusedOf(*row));
                    ++counted.conflictCount;
                } else {
                    addMark(outcomes, id, SyncQueueDao::Mark::failed,
                            found->second.serverError.value_or(QStringLiteral("Échec")), true);
                    refused.push_back(refusedOf(*row));
                    ++counted.failedCount;
                }
                // A refusal holds its record's later changes only until its put-back has read the
                // service's copy, which the queue itself tells (SyncQueueDao::nextBatch).
                if (pushError || found == results.end())
                    heldBack.insert(recordOf(*row));
                else
                    ++answered;
            }
            async::AsyncMutex::Guard tour = co_await localWrites().lock();
            auto apply = core->queue.markAll(std::move(outcomes));
            const SyncQueueDao::Marked marked = co_await std::move(apply);
            const std::vector<qint64>& overRefused = marked.overRefused;
            tour.release();
            unsettled.clear();
            // A record whose refused change the store kept for a later one, now applied, shows the
            // service's record again: read as after a refused change of a record the service holds.
            for (const SyncQueueRow* row : toSend) {
                if (std::find(overRefused.begin(), overRefused.end(), row->id()) == overRefused.end())
                    continue;
                RefusedChange reread = refusedOf(*row);
                reread.operation = QStringLiteral("update");
                reread.applied = true;
                reread.rowId.reset();
                reread.before.reset();
                refused.push_back(std::move(reread));
            }
            // What followed a refused change never reached the service: its record goes back too,
            // as one refused on its only send (its row is settled already).
            for (const SyncQueueRow& row : marked.followersRefused) {
                RefusedChange follower = refusedOf(row);
                follower.mayRepeat = false;
                follower.guessed = false;
                follower.rowId.reset();
                refused.push_back(std::move(follower));
            }
            // Refused as an online save's refusal is: the store goes back to the service's records.
            // The rows stay held meanwhile: nothing else settles them twice.
            auto remise = Core::settleRefusedRows(core, std::move(refused));
            co_await std::move(remise);
            held.release(ids);
            // Taken or refused, the records the pages show read again (a payment's receipt number).
            SettledRecords sent;
            for (const SyncQueueRow* row : toSend)
                sent.push_back({row->entityType(), row->entityId()});
            core->announce(std::move(sent));
            report.pushedCount += counted.pushedCount;
            report.failedCount += counted.failedCount;
            report.conflictCount += counted.conflictCount;
            if (pushError)
                runError = pushError;
        }

        // A disposed engine stops here: its scope is over, so nothing more is asked or recorded.
        if (!core->disposed) {
            auto pull = Core::pullChanges(core);
            const PullOutcome pulled = co_await std::move(pull);
            report.pulledCount = pulled.count;
            // Changes the service could not list are not seen: the run is not complete.
            if (pulled.failure && !runError)
                runError = pulled.failure;
        }
        if (!core->disposed && !runError) {
            const QDateTime now = async::clock().nowUtc();
            auto record = core->metadata.recordSuccess(core->scopeId, now);
            co_await std::move(record);
            core->lastFailure.reset();
            core->publish(SyncStatus::idle);
        }
    } catch (const std::exception& e) {
        appLogger().e(QStringLiteral("Synchronisation en échec"), errorText(e));
        runError = runFailureText(e, std::current_exception());
    } catch (...) {
        appLogger().e(QStringLiteral("Synchronisation en échec"));
        runError = QStringLiteral("Erreur inconnue");
    }

    // A run that ended early (an answer of the wrong shape, a store error, a disposal between
    // two chunks) gives the rows whose outcome it has not written back to the queue as failed,
    // so that the next run sends them again; results read before the fault are dropped with
    // the answer.
    if ((runError || core->disposed) && !unsettled.empty()) {
        std::vector<SyncQueueDao::RowMark> giveBack;
        for (qint64 id : unsettled)
            addMark(giveBack, id, SyncQueueDao::Mark::failed, runError.value_or(kInterrupted));
        try {
            auto mark = core->queue.markAll(std::move(giveBack));
            co_await std::move(mark);
            report.failedCount += static_cast<qint64>(unsettled.size());
        } catch (const std::exception& e) {
            // The rows stay "syncing": the next run's recovery brings them back.
            appLogger().e(QStringLiteral("Opérations non remises en file"), errorText(e));
        }
    }


    std::exception_ptr recordError;
    if (runError && !core->disposed) {
        core->lastFailure = runError;
        core->publish(SyncStatus::error);
        try {
            auto record = core->metadata.recordFailure(core->scopeId, *runError);
            co_await std::move(record);
        } catch (...) {
            recordError = std::current_exception();
        }
    }
    held.release(held.ids());
    core->busy = false;
    // What an online save let go while this run went on (past the batch that would have taken it).
    if (std::exchange(core->releasedInRun, false) && !core->disposed && !core->api->reach()->unanswered())
        async::fireAndForget(Core::synchronizeIfOwnWaiting(core, false), QStringLiteral("Synchronisation en échec"));
    // The service answered again while this run went on: what the account can still send goes now,
    // whichever part of the run the return met. A run so started that the service answered nothing
    // starts no other, so a service that answers the reads and never the changes is not asked forever.
    if (std::exchange(core->spellEndedInRun, false) && !core->disposed && !core->api->reach()->unanswered() &&
        (!afterSpell || answered > 0))
        async::fireAndForget(Core::synchronizeIfOwnWaiting(core, false, true),
                             QStringLiteral("Synchronisation en échec"));
    report.elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::nanoseconds(stopwatch.nsecsElapsed()));
    if (recordError)
        std::rethrow_exception(recordError);
    co_return report;
}

QCoro::Task<std::map<qint64, PushResultEntry>> SyncEngine::Core::pushChunk(std::shared_ptr<Core> core,
                                                                           std::vector<Json> operations) {
    std::map<qint64, PushResultEntry> results;
    Json body = Json::object();
    body["operations"] = Json::array();
    for (Json& operation : operations)
        body["operations"].push_back(std::move(operation));

    // Under this account's token only: signed out meanwhile, its changes wait for its next session.
    http::RequestParams params;
    params.onBehalfOf = core->access->reader().userId.value_or(QString());
    auto post = core->api->client().post(kPushPath, std::move(body), std::move(params));
    const http::Response answer = co_await std::move(post);
    if (!answer.hasBody())
        co_return results;
    const Json& data = answer.data;
    if (!data.is_object())
        throw SyncAnswerError(kPushPath, QStringLiteral("la réponse n'est pas un objet"));
    const auto list = data.find("results");
    if (list == data.end() || list->is_null())
        co_return results;
    if (!list->is_array())
        throw SyncAnswerError(kPushPath, QStringLiteral("« results » n'est pas une liste"));
    for (const Json& result : *list) {
        if (!result.is_object())
            throw SyncAnswerError(kPushPath, QStringLiteral("un résultat n'est pas un objet"));
        const auto localOpId = result.find("localOpId");
        if (localOpId == result.end() || !localOpId->is_string())
            throw SyncAnswerError(kPushPath, QStringLiteral("« localOpId » absent ou pas un texte"));
        const auto id = rowIdOf(localOpId->get<std::string>());
        if (!id)
            continue;
        const auto status = result.find("status");
        if (status == result.end() || !status->is_string())
            throw SyncAnswerError(kPushPath, QStringLiteral("« status » absent ou pas un texte"));
        if (status->get<std::string>() == "success") {
            PushResultEntry success = kPushSuccess;
            const auto final = json::lenientText(result, "numeroRecu");
            const auto provisional = json::lenientText(result, "numeroProvisoire");
            if (final && provisional && !final->isEmpty())
                success.receipt = ReceiptNumber{*provisional, *final};
            results[*id] = std::move(success);
            continue;
        }
        std::optional<QString> error;
        const auto errorIt = result.find("error");
        if (errorIt != result.end() && !errorIt->is_null()) {
            if (!errorIt->is_string())
                throw SyncAnswerError(kPushPath, QStringLiteral("« error » n'est pas un texte"));
            error = QString::fromStdString(errorIt->get<std::string>());
        }
        // Built apart: g++ 12 destroys a braced temporary twice inside a coroutine.
        PushResultEntry refusal;
        refusal.isConflict = isConflictError(error);
        refusal.serverError = std::move(error);
        results[*id] = std::move(refusal);
    }
    co_return results;
}

QCoro::Task<PullOutcome> SyncEngine::Core::pullChanges(std::shared_ptr<Core> core) {
    auto find = core->metadata.findByScope(core->scopeId);
    const std::optional<SyncMetadataRow> row = co_await std::move(find);
    std::optional<QString> since;
    if (row && row->lastSyncAt() && row->lastSyncAt()->isValid())
        since = row->lastSyncAt()->toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));

    http::RequestParams params;
    if (since)
        params.query.emplace_back(QStringLiteral("since"), *since);
    if (core->scopeId != kGlobalScope)
        params.query.emplace_back(QStringLiteral("etablissementId"), core->scopeId);
    params.onBehalfOf = core->access->reader().userId.value_or(QString());

    http::Response answer;
    PullOutcome outcome;
    try {
        auto get = core->api->client().get(kChangesPath, std::move(params));
        answer = co_await std::move(get);
    } catch (const http::HttpError& e) {
        outcome.failure = extractError(e);
    }
    if (outcome.failure) {
        appLogger().w(QStringLiteral("Pull /sync/changes échoué : ") + *outcome.failure);
        co_return outcome;
    }
    if (!answer.hasBody())
        co_return outcome;
    if (!answer.data.is_object())
        throw SyncAnswerError(kChangesPath, QStringLiteral("la réponse n'est pas un objet"));

    qint64 sum = 0;
    for (const char* key : kPulledKeys) {
        const auto it = answer.data.find(key);
        if (it != answer.data.end() && it->is_array())
            sum += static_cast<qint64>(it->size());
    }
    if (sum > 0)
        appLogger().i(QStringLiteral("Pull : %1 entités modifiées depuis %2")
                          .arg(sum)
                          .arg(since.value_or(QStringLiteral("(jamais)"))));
    outcome.count = sum;
    co_return outcome;
}

SyncEngine::SyncEngine(std::shared_ptr<ApiClient> apiClient,
                       std::shared_ptr<ConnectivityService> connectivity,
                       std::shared_ptr<AppDatabase> database, QString scopeId,
                       std::chrono::milliseconds period, std::size_t operationsPerRequest,
                       std::shared_ptr<RecordAccess> access, std::shared_ptr<const RecordSettlements> settlements)
    : core_(std::make_shared<Core>(std::move(apiClient), std::move(connectivity), std::move(database),
                                   std::move(scopeId), period, operationsPerRequest, std::move(access),
                                   std::move(settlements))) {
    std::weak_ptr<Core> weak = core_;
    // The service answers again: what waits goes now, not at the next tick.
    core_->serviceBack = core_->api->reach()->onSpellEnded([weak] {
        // Heard at once by the run under way, which sends what still waits as it ends.
        if (const auto core = weak.lock(); core && core->busy) {
            core->spellEndedInRun = true;
            return;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak] {
                const auto core = weak.lock();
                if (!core || core->disposed || core->access->standingRefusal())
                    return;
                if (core->busy) {
                    core->spellEndedInRun = true;
                    return;
                }
                appLogger().i(QStringLiteral("Le service répond de nouveau"));
                async::fireAndForget(Core::synchronizeIfOwnWaiting(core, false),
                                     QStringLiteral("Synchronisation en échec"));
            },
            Qt::QueuedConnection);
    });
    // An online save answered lets go what waited behind it: sent now, not at the next tick. The
    // service just answered, so the platform is not asked; during a spell the spell's end sends it.
    // Told by the save on the UI thread: the run is under way before the save ends.
    core_->saveReleased = savesUnderWay().onReleased([weak] {
        const auto core = weak.lock();
        if (!core || core->disposed || core->access->standingRefusal() || core->api->reach()->unanswered())
            return;
        if (core->busy) {
            core->releasedInRun = true;
            return;
        }
        async::fireAndForget(Core::synchronizeIfOwnWaiting(core, false), QStringLiteral("Synchronisation en échec"));
    });
    core_->connectivitySubscription =
        core_->connectivity->onConnectivityChanged().listen([weak](bool connected) {
            const auto core = weak.lock();
            if (!core || core->disposed)
                return;
            if (!connected) {
                core->publish(SyncStatus::offline);
                return;
            }
            if (core->busy)
                return;
            appLogger().i(QStringLiteral("Connexion rétablie : synchronisation"));
            // The network's return may end a spell without answers: the run waits for a probe's word
            // rather than being turned away.
            core->api->reach()->userRetried();
            Core::startInBackground(core);
        });
    // Rows that a killed process left "syncing" go back to the queue as failed.
    if (!core_->access->standingRefusal())
        async::fireAndForget(Core::recoverInBackground(core_),
                             QStringLiteral("Reprise des opérations interrompues en échec"));
}

SyncEngine::~SyncEngine() {
    core_->close();
}

const QString& SyncEngine::scopeId() const {
    return core_->scopeId;
}

state::Stream<SyncStatus> SyncEngine::statusStream() const {
    if (core_->disposed)
        return {};
    return core_->publisher.stream();
}

state::Stream<SettledRecords> SyncEngine::settledRecords() const {
    if (core_->disposed)
        return {};
    return core_->settledPublisher.stream();
}

void SyncEngine::startPeriodicSync() {
    if (core_->disposed)
        return;
    if (!core_->timer) {
        core_->timer = std::make_unique<QTimer>();
        std::weak_ptr<Core> weak = core_;
        QObject::connect(core_->timer.get(), &QTimer::timeout, core_->timer.get(), [weak] {
            const auto core = weak.lock();
            if (core && !core->disposed && !core->busy)
                Core::startInBackground(core);
        });
    }
    core_->timer->stop();
    core_->timer->start(core_->period);
    appLogger().i(
        QStringLiteral("Synchronisation périodique toutes les %1 s").arg(core_->period.count() / 1000.0));
}

QCoro::Task<SyncReport> SyncEngine::synchronize() {
    return Core::synchronize(core_);
}

void SyncEngine::synchronizeInBackground() {
    Core::startInBackground(core_);
}

void SyncEngine::synchronizeNow() {
    Core::startInBackground(core_, true);
}

QCoro::Task<void> SyncEngine::dispose() {
    core_->close();
    co_return;
}

void SyncEngine::synchronizeIfOwnWaiting() {
    if (core_->disposed || core_->access->standingRefusal())
        return;
    async::fireAndForget(Core::synchronizeIfOwnWaiting(core_), QStringLiteral("Synchronisation en échec"));
}

QCoro::Task<SyncQueueDao::OwnState> SyncEngine::ownState() {
    const auto core = core_; // the engine may go while the store counts
    if (core->access->standingRefusal())
        co_return SyncQueueDao::OwnState{};
    // Rows without an author count as this account's when a run of it would send them.
    auto allow = Core::unownedAllowed(core, false);
    SyncQueueDao::UnownedAllowed unowned = co_await std::move(allow);
    auto count = core->queue.ownState(std::move(unowned));
    co_return co_await std::move(count);
}

QCoro::Task<std::vector<RefusalShown>> SyncEngine::refusalsToShow() {
    const auto core = core_; // the engine may go while the store reads
    if (core->access->standingRefusal())
        co_return std::vector<RefusalShown>{};
    // The same rows as ownState counts refused.
    auto allow = Core::unownedAllowed(core, false);
    SyncQueueDao::UnownedAllowed unowned = co_await std::move(allow);
    auto lecture = core->queue.ownRefusals(std::move(unowned));
    std::vector<SyncQueueDao::Refusal> refusals = co_await std::move(lecture);
    auto noms = describeRefusals(core->database, std::move(refusals));
    co_return co_await std::move(noms);
}

QCoro::Task<void> SyncEngine::markRefusalsSeen(std::vector<qint64> ids) {
    const auto core = core_;
    auto marque = core->queue.markRefusalsSeen(std::move(ids));
    co_await std::move(marque);
}

QCoro::Task<SyncQueueDao::OthersWaiting> SyncEngine::waitingForOthers() {
    const auto core = core_; // the engine may go while the store counts
    auto count = core->queue.countWaitingForOthers();
    co_return co_await std::move(count);
}

SyncStatus SyncEngine::lastStatus() const {
    return core_->lastStatus;
}

std::optional<QString> SyncEngine::lastFailure() const {
    return core_->lastFailure;
}

bool SyncEngine::isBusy() const {
    return core_->busy;
}

bool SyncEngine::isDisposed() const {
    return core_->disposed;
}

} // namespace korvane
