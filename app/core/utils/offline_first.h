#pragma once

// The steps every offline-first repository is made of: the list read over the store, the store
// steps that fail as a CacheFailure, the steps whose failure costs only themselves, the queue
// entry written with the local change, and the after-save step of an accepted write. With
// remoteWrite (core/network/remote_call) they leave a repository its decisions only.

#include "core/auth/record_access.h"
#include "core/database/daos/sync_queue_dao.h"
#include "core/errors/exception_text.h"
#include "core/errors/result.h"
#include "core/errors/store_failure.h"
#include "core/network/remote_call.h"
#include "core/network/service_reach.h"
#include "core/utils/app_logger.h"
#include "core/utils/read_through_refresh.h"
#include "framework/async/wait_at_most.h"

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace korvane {

// The failure of a step that raised `error`, logged as an error with `context`: CacheFailure for
// a store error (storeFailure), UnknownFailure for anything else.
FailurePtr stepFailure(const std::exception_ptr& error, const QString& context);

// Runs a step over the store (and whatever it awaits). What it raises is logged as an error with
// `context` and gives a failure: CacheFailure for a store error (storeFailure), UnknownFailure's
// standard text for anything else.
template <typename T> QCoro::Task<Result<T>> localStep(QCoro::Task<T> task, QString context) {
    auto pas = async::settle(std::move(task));
    async::Settled<T> fin = co_await std::move(pas);
    if (fin.error)
        co_return fail(stepFailure(fin.error, context));
    co_return Result<T>::success(std::move(*fin.value));
}

// A step that gives its own failures: those pass as they are.
template <typename T> QCoro::Task<Result<T>> localStep(QCoro::Task<Result<T>> task, QString context) {
    auto pas = async::settle(std::move(task));
    async::Settled<Result<T>> fin = co_await std::move(pas);
    if (fin.error)
        co_return fail(stepFailure(fin.error, context));
    co_return std::move(*fin.value);
}

QCoro::Task<Result<Unit>> localStep(QCoro::Task<> task, QString context);

// Where a log entry puts the error's text: as the entry's error, or at the end of its message.
enum class ErrorText { Apart, Appended };

// Logs the failure of a step that costs only itself.
void logSideStep(log::Level level, const QString& context, const std::exception_ptr& error, ErrorText where);

// What a side step gives: whether it went through, or its value when it went through.
template <typename T> using SideStepResult = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;

// A step whose failure costs only itself (a copy in the store, a rollback, a side request): a
// failure is logged at `level` as `context` with the error's text.
template <typename T>
QCoro::Task<SideStepResult<T>> sideStep(QCoro::Task<T> task, QString context,
                                        log::Level level = log::Level::Warning,
                                        ErrorText where = ErrorText::Apart) {
    auto pas = async::settle(std::move(task));
    async::Settled<T> fin = co_await std::move(pas);
    if (fin.error)
        logSideStep(level, context, fin.error, where);
    if constexpr (std::is_void_v<T>)
        co_return !fin.error;
    else
        co_return std::move(fin.value);
}

// The refresh of a list from the service: a failure is logged as a warning, `context` followed
// by the error's text; only an access refusal (isAccessRefusal) reaches the caller, so the list
// is not shown from the store.
QCoro::Task<> refreshUnlessRefused(QCoro::Task<> refresh, QString context);

// Which errors of a read from the service leave the read to the store.
enum class Fallback { OnHttpError, OnAnyError };

// What a read from the service with the store behind it gave: the service's answer; or nothing,
// and the caller reads the store; or `refusal`, given instead of both.
template <typename T> struct ServiceRead {
    std::optional<T> value;
    FailurePtr refusal;
};

// Keeps what `read` gives in `into`.
template <typename T> QCoro::Task<> keepInto(QCoro::Task<T> read, std::shared_ptr<std::optional<T>> into) {
    T value = co_await std::move(read);
    *into = std::move(value);
}

// A read from the service with the store behind it, for the family of `access`. The read's
// completion is no verdict of the family: `read()` observes its own requests of the family
// (FamilyAccess::observe), and those of any other family it asks first with theirs, and keeps in
// the store what it is answered. Offline, `read()` is not called. A 403, whichever request got it,
// gives the service's refusal, never the store. An error of the kind `on` is logged as a warning
// (`before`, the error's text, `after`) and leaves the read to the store; so does being offline.
// The store is left to an account the service granted the family only: any other gets its refusal
// (RecordAccess::storedRefusal). Any other error reaches the caller.
// For an account holding a grant of the family, the read is not awaited while the service leaves
// requests unanswered, nor once it leaves one unanswered meanwhile (ServiceReach): the store
// answers at once, as offline, and the read goes on in the background.
template <typename T, typename Read>
QCoro::Task<ServiceRead<T>> serviceFirst(FamilyAccess access, bool online, Read read, Fallback on,
                                         QString before, QString after = {}) {
    ServiceRead<T> lu;
    if (online) {
        std::shared_ptr<ServiceReach> guet;
        if (access.reach()) {
            auto droit = access.storedRefusal();
            const FailurePtr refus = co_await std::move(droit);
            if (!refus)
                guet = access.reach();
        }
        std::exception_ptr error;
        try {
            auto valeur = std::make_shared<std::optional<T>>();
            auto attente = finishedWithin(keepInto<T>(read(), valeur), async::noTimeLimit, std::move(guet));
            if (co_await std::move(attente)) {
                lu.value = std::move(*valeur);
                co_return lu;
            }
        } catch (const http::HttpError& e) {
            if (e.statusCode() == 403)
                lu.refusal = RecordAccess::refusalOf(e);
            error = std::current_exception();
        } catch (...) {
            if (on == Fallback::OnHttpError)
                throw;
            error = std::current_exception();
        }
        if (error)
            appLogger().w(before + describeException(error) + after);
    }
    if (!lu.refusal) {
        auto refus = access.storedRefusal();
        lu.refusal = co_await std::move(refus);
    }
    co_return lu;
}

// The failure `table` gives for what a read of the service raised, but for a 403 the service's own
// refusal (RecordAccess::refusalOf).
FailurePtr readFailure(const FailureTable& table, const std::exception_ptr& error);

// A read from the service alone: its value, or readFailure. Its requests keep their verdicts
// themselves (FamilyAccess::observe).
template <typename T> QCoro::Task<Result<T>> remoteRead(const FailureTable& table, QCoro::Task<T> task) {
    auto lecture = async::settle(std::move(task));
    async::Settled<T> fin = co_await std::move(lecture);
    if (fin.error)
        co_return fail(readFailure(table, fin.error));
    co_return Result<T>::success(std::move(*fin.value));
}

// A list read over the store: an HTTP error the read lets through (an access refusal) gives
// `table`'s failure, but a 403 the service's own refusal; anything else raised is logged as an
// error with `localContext` and gives CacheFailure (storeFailure).
template <typename T>
QCoro::Task<Result<std::vector<T>>> listStep(const FailureTable& table, QCoro::Task<std::vector<T>> read,
                                             QString localContext) {
    std::exception_ptr error;
    try {
        std::vector<T> rows = co_await std::move(read);
        co_return Result<std::vector<T>>::success(std::move(rows));
    } catch (const http::HttpError&) {
        co_return fail(readFailure(table, std::current_exception()));
    } catch (...) {
        error = std::current_exception();
    }
    appLogger().e(localContext, describeException(error));
    co_return fail(storeFailure(error));
}

// The rows `read` gives of the reader's establishment (FamilyAccess::keepOwn).
template <typename T>
QCoro::Task<std::vector<T>> ownRows(FamilyAccess access, QCoro::Task<std::vector<T>> read) {
    std::vector<T> rows = co_await std::move(read);
    co_return access.keepOwn(std::move(rows));
}

// Online, `refresh()` awaited whole, or until the service leaves a request unanswered when
// `reach` is given (see finishedWithin); nothing offline. Gives no row: the store is read after.
template <typename T, typename Refresh>
QCoro::Task<std::vector<T>> refreshWhole(const ConnectivityService& connectivity, Refresh refresh,
                                         std::shared_ptr<ServiceReach> reach = nullptr) {
    auto connexion = connectivity.isConnected();
    const bool enLigne = co_await std::move(connexion);
    if (enLigne) {
        auto complet = finishedWithin(refresh(), async::noTimeLimit, std::move(reach));
        co_await std::move(complet);
    }
    co_return std::vector<T>{};
}

// A list over the store, for the family of `access`. An account granted the family since this
// sign-in reads `grantedRead()` (its own establishment's rows). Any other first waits, online, for
// the whole `refresh()`, whose request of the family keeps the service's verdict, and reads the
// store only if the service granted it; offline, or while a verdict kept serves
// (RecordAccess::keptVerdictServes: the family left unanswered, or the service leaving requests
// unanswered), the last verdict kept decides without that wait (see RecordAccess::storedRefusal),
// a grant reading `grantedRead()`; a grant kept stops waiting as soon as the service leaves a
// request unanswered. Errors are mapped by listStep.
template <typename T, typename ReadLocal, typename Refresh, typename GrantedRead>
QCoro::Task<Result<std::vector<T>>>
grantedList(const FailureTable& table, FamilyAccess access, const ConnectivityService& connectivity,
            ReadLocal readLocal, Refresh refresh, GrantedRead grantedRead, QString localContext) {
    if (FailurePtr refus = access.standingRefusal())
        co_return fail(refus);
    auto droit = access.grantedSinceSignIn();
    bool accorde = co_await std::move(droit);
    if (!accorde) {
        auto sert = access.keptVerdictServes();
        if (co_await std::move(sert)) {
            auto garde = access.storedRefusal();
            if (FailurePtr refus = co_await std::move(garde))
                co_return fail(refus);
            accorde = true;
        }
    }
    if (!accorde) {
        auto avant = access.storedRefusal();
        const FailurePtr refusAvant = co_await std::move(avant);
        std::shared_ptr<ServiceReach> guet = refusAvant ? nullptr : access.reach();
        auto verification =
            listStep<T>(table, refreshWhole<T>(connectivity, refresh, std::move(guet)), localContext);
        const Result<std::vector<T>> verifie = co_await std::move(verification);
        if (verifie.isFailure())
            co_return fail(verifie.failure());
        auto apres = access.storedRefusal();
        if (FailurePtr refus = co_await std::move(apres))
            co_return fail(refus);
        auto lecture = listStep<T>(table, ownRows<T>(access, readLocal()), std::move(localContext));
        co_return co_await std::move(lecture);
    }
    auto lecture = listStep<T>(table, grantedRead(), std::move(localContext));
    co_return co_await std::move(lecture);
}

// The offline-first list: for a granted account, readThroughRefresh (the store, brought up to date
// online, at once while the service leaves requests unanswered; see there); see grantedList for
// the others.
template <typename T, typename ReadLocal, typename Refresh>
QCoro::Task<Result<std::vector<T>>> offlineFirstList(const FailureTable& table, FamilyAccess access,
                                                     ReadLocal readLocal,
                                                     const ConnectivityService& connectivity, Refresh refresh,
                                                     std::chrono::milliseconds wait, QString localContext) {
    auto propres = [access, readLocal] { return ownRows<T>(access, readLocal()); };
    auto lecture = grantedList<T>(
        table, access, connectivity, readLocal, refresh,
        [propres, &connectivity, refresh, wait, access] {
            return readThroughRefresh<T>(propres, connectivity, refresh, wait, access.reach());
        },
        std::move(localContext));
    co_return co_await std::move(lecture);
}

// The ids of one entity type waiting in the queue (pending or failed) among its `limit` oldest
// rows; none without a queue.
QCoro::Task<QSet<QString>> waitingIds(std::shared_ptr<SyncQueueDao> queue, QString entityType, qint64 limit);

// After a refresh, removes from the store each local record (`locals`, with an `id`) the service
// did not send (`received`) and that is not waiting in the queue (`waiting`). One the store keeps
// costs a warning: `notRemoved(id)` followed by the error's text.
template <typename Record, typename Remove, typename NotRemoved>
QCoro::Task<> pruneAbsent(std::vector<Record> locals, QSet<QString> received, QSet<QString> waiting,
                          Remove remove, NotRemoved notRemoved) {
    for (const Record& record : locals) {
        if (received.contains(record.id) || waiting.contains(record.id))
            continue;
        auto retrait =
            sideStep(remove(record.id), notRemoved(record.id), log::Level::Warning, ErrorText::Appended);
        co_await std::move(retrait);
    }
}

// A change made in the store before it is sent: `sendNow()` says whether the service is to be
// asked now (connected, say), then `write(now)` changes the store, with its queue entry when the
// change is not sent now. Gives `now`.
template <typename SendNow, typename Write>
QCoro::Task<bool> writeLocallyFirst(SendNow sendNow, Write write) {
    auto decision = sendNow();
    const bool now = co_await std::move(decision);
    auto ecriture = write(now);
    static_cast<void>(co_await std::move(ecriture));
    co_return now;
}

// What a change made in the store first found: the record as it was (to put it back after a
// refusal) and whether the change goes to the service now.
template <typename Before> struct LocalFirst {
    std::optional<Before> before;
    bool sendNow = false;
};

// writeLocallyFirst after `readBefore()` has kept the record as it was.
template <typename Before, typename ReadBefore, typename SendNow, typename Write>
QCoro::Task<LocalFirst<Before>> changeLocallyFirst(ReadBefore readBefore, SendNow sendNow, Write write) {
    LocalFirst<Before> etat;
    auto lecture = readBefore();
    etat.before = co_await std::move(lecture);
    auto ecriture = writeLocallyFirst(std::move(sendNow), std::move(write));
    etat.sendNow = co_await std::move(ecriture);
    co_return etat;
}

// Whether a change of a record goes to the service now: connected, and no earlier change of the
// record on its way (SyncQueueDao::hasWaitingChange: waiting, being sent or held, whoever made
// it), which the change must then follow through the queue. Without a queue, connected is enough.
QCoro::Task<bool> sendNowUnlessWaiting(std::shared_ptr<ConnectivityService> connectivity,
                                       std::shared_ptr<SyncQueueDao> queue, QString entityType,
                                       QString entityId);

// Where a save ended: kept in the store with its queue entry (offline, behind a waiting change of
// the record, or not taken by the service), or accepted by the service, with its answer when that
// could be read.
template <typename Dto> struct Saved {
    bool queued = false;
    std::optional<Dto> answer;
};

// The save of a record the service takes first (nothing is written here before it answers). When
// `sendNow` says so (see sendNowUnlessWaiting) the service gets `send()`: an accepted answer is
// the caller's to keep (one that cannot be read is logged as a warning, `unreadable`), a refusal
// gives the table's failure and nothing is stored. Otherwise, and when the service gave no answer
// worth keeping (remoteWrite's ToQueue), `storeQueued()` keeps the record in the store with its
// queue entry. A failing store gives localStep's failure (`storeContext`).
template <typename Dto, typename StoreQueued, typename Send>
QCoro::Task<Result<Saved<Dto>>> saveOnlineOrQueue(const FailureTable& table, QCoro::Task<bool> sendNow,
                                                  StoreQueued storeQueued, Send send, QString storeContext,
                                                  QString unreadable) {
    auto decision = localStep(std::move(sendNow), storeContext);
    const Result<bool> maintenant = co_await std::move(decision);
    if (maintenant.isFailure())
        co_return fail(maintenant.failure());
    Saved<Dto> saved;
    if (maintenant.value()) {
        auto envoi = remoteWrite(table, send());
        RemoteWrite<Dto> written = co_await std::move(envoi);
        if (written.outcome == WriteOutcome::Refused)
            co_return fail(written.failure);
        if (written.accepted()) {
            if (!written.answer)
                appLogger().w(unreadable, written.detail);
            saved.answer = std::move(written.answer);
            co_return Result<Saved<Dto>>::success(std::move(saved));
        }
        appLogger().w(QStringLiteral("Enregistrement non reçu par le service, mis en file d'attente : ") +
                      written.detail);
    }
    auto ecriture = localStep(storeQueued(), storeContext);
    const Result<Unit> ecrit = co_await std::move(ecriture);
    if (ecrit.isFailure())
        co_return fail(ecrit.failure());
    saved.queued = true;
    co_return Result<Saved<Dto>>::success(std::move(saved));
}

// The queue entry that goes with a local change, written in the same transaction; nothing
// without a queue. With a live `hold` the entry is held (SyncQueueDao::enqueue): the caller sends
// the change now and settles it (sendHeld). A hold gone by then leaves the entry to wait for a run.
std::function<void(sql::Connection&)> queueEntry(const std::shared_ptr<SyncQueueDao>& queue,
                                                 QString entityType, QString entityId, QString operation,
                                                 const nlohmann::ordered_json& payload,
                                                 std::weak_ptr<SyncQueueDao::Hold> hold = {});

// A hold for the entries of a change sent now; none without a queue.
std::shared_ptr<SyncQueueDao::Hold> newHold(const std::shared_ptr<SyncQueueDao>& queue);

// The entries `hold` holds go (SyncQueueDao::settleHeld): the service answered their change. A
// store that fails is logged; the entries then wait for a run once the hold is gone, and the
// service applies them again as the same change.
QCoro::Task<> settleHeld(std::shared_ptr<SyncQueueDao> queue, std::shared_ptr<SyncQueueDao::Hold> hold);

// The request of a change already in the store with its queue entries held by `hold` (the only
// owner of the hold: moved in). Accepted (its answer read or not) or refused, the entries go,
// after `restore()` has put the store back for a refusal; without an answer worth keeping
// (ToQueue) the hold is dropped and the entries wait for a run. Gives remoteWrite's verdict. Were
// the program closed or killed meanwhile, the entries stay in the store, pending: the change ends
// on the service or in the queue, never only in the store.
template <typename T> struct HeldWrite { using type = RemoteWrite<T>; };
template <> struct HeldWrite<void> { using type = RemoteWrite<Unit>; };
template <typename T, typename Restore>
QCoro::Task<typename HeldWrite<T>::type>
sendHeld(const FailureTable& table, std::shared_ptr<SyncQueueDao> queue,
         std::shared_ptr<SyncQueueDao::Hold> hold, QCoro::Task<T> request, Restore restore) {
    auto envoi = remoteWrite(table, std::move(request));
    typename HeldWrite<T>::type written = co_await std::move(envoi);
    if (written.outcome == WriteOutcome::ToQueue) {
        hold.reset();
        co_return written;
    }
    if (written.outcome == WriteOutcome::Refused) {
        auto retour = restore();
        co_await std::move(retour);
    }
    auto reglement = settleHeld(std::move(queue), std::move(hold));
    co_await std::move(reglement);
    co_return written;
}

// The after-save step of a write the service accepted (`written`), over a local copy written
// before sending: the service's own record, read with `toEntity`, replaces that copy (`keep`
// gives the task). Without a readable answer (logged as a warning, `unreadable`) or when the
// store refuses the record (a warning, `notKept`), the write is a success with the record sent.
template <typename T, typename Dto, typename ToEntity, typename Keep>
QCoro::Task<Result<T>> afterSave(T sent, RemoteWrite<Dto> written, ToEntity toEntity, Keep keep,
                                 QString unreadable, QString notKept) {
    if (!written.answer) {
        appLogger().w(unreadable, written.detail);
        co_return Result<T>::success(std::move(sent));
    }
    T received = toEntity(*written.answer);
    auto copie = sideStep(keep(received), std::move(notKept));
    const auto gardee = co_await std::move(copie);
    if (!gardee)
        co_return Result<T>::success(std::move(sent));
    co_return Result<T>::success(std::move(received));
}

} // namespace korvane
