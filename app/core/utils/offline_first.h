#pragma once

// The steps every offline-first repository is made of: the list read over the store, the store
// steps that fail as a CacheFailure, the steps whose failure costs only themselves, and what a
// read from the service leaves as the store has it. Writes go through writeRecords
// (core/sync/record_write.h).

#include "core/auth/record_access.h"
#include "core/database/daos/sync_queue_dao.h"
#include "core/database/record_touches.h"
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
#include <QStringList>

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

// How long a read from the service waits when the store holds what it reads (`holds()`): as long
// as it takes without a bound, else at most `wait` (the lists' few seconds), the read then going on
// in the background and keeping what it gets for the next opening.
struct StoreBound {
    std::chrono::milliseconds wait = async::noTimeLimit;
    std::function<QCoro::Task<bool>()> holds;
};

// Whether `read` gives anything: for StoreBound::holds.
template <typename T> QCoro::Task<bool> holdsAny(QCoro::Task<T> read) {
    T rows = co_await std::move(read);
    if constexpr (requires { rows.empty(); })
        co_return !rows.empty();
    else
        co_return rows.has_value();
}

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
// answers at once, as offline, and the read goes on in the background; when the store holds what
// it reads, the read is awaited at most `bound.wait` (see StoreBound), at once while the service is
// slow (ServiceReach::slow). A page's second reading once such a read has ended
// (async::currentlyRereading) reads the store alone, as offline.
template <typename T, typename Read>
QCoro::Task<ServiceRead<T>> serviceFirst(FamilyAccess access, bool online, Read read, Fallback on,
                                         QString before, QString after = {}, StoreBound bound = {}) {
    ServiceRead<T> lu;
    // A second reading of what a read left going on brought asks nothing anew.
    if (online && !async::currentlyRereading()) {
        std::shared_ptr<ServiceReach> guet;
        std::chrono::milliseconds limite = async::noTimeLimit;
        if (access.reach()) {
            auto droit = access.storedRefusal();
            const FailurePtr refus = co_await std::move(droit);
            if (!refus) {
                guet = access.reach();
                if (bound.holds && bound.wait != async::noTimeLimit) {
                    auto stock = bound.holds();
                    if (co_await std::move(stock))
                        limite = bound.wait;
                }
            }
        }
        std::exception_ptr error;
        try {
            auto valeur = std::make_shared<std::optional<T>>();
            auto attente = finishedWithin(keepInto<T>(read(), valeur), limite, std::move(guet));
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
    if (enLigne && !async::currentlyRereading()) {
        auto complet = finishedWithin(refresh(), async::noTimeLimit, std::move(reach));
        co_await std::move(complet);
    }
    co_return std::vector<T>{};
}

// A list over the store, for the family of `access`. An account granted the family since this
// sign-in, or holding a grant kept from an earlier one, reads `grantedRead()` (its own
// establishment's rows; a kept grant is asked again by the read's own refresh). Any other first
// waits, online, for the whole `refresh()`, whose request of the family keeps the service's
// verdict, and reads the store only if the service granted it; offline, or while a verdict kept
// serves (RecordAccess::keptVerdictServes: the family left unanswered, or the service leaving
// requests unanswered), the last verdict kept decides without that wait (see
// RecordAccess::storedRefusal). Errors are mapped by listStep.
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
        // A grant kept from an earlier sign-in reads as a granted account does: the store within
        // the lists' few seconds, the refresh (whose request asks the family again) going on; a
        // refusal it brings then is the page's second reading's (async::Cancellation::lateStarted).
        accorde = !refusAvant;
    }
    if (!accorde) {
        auto verification = listStep<T>(table, refreshWhole<T>(connectivity, refresh), localContext);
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
    // The refresh asks the family's question: no read sends another meanwhile.
    auto question = [access, refresh] { return access.questioning(refresh()); };
    auto lecture = grantedList<T>(
        table, access, connectivity, readLocal, refresh,
        [propres, &connectivity, question, wait, access] {
            return readThroughRefresh<T>(propres, connectivity, question, wait, access.reach());
        },
        std::move(localContext));
    co_return co_await std::move(lecture);
}

// What a read from the service leaves as the store has it: a record with a change on its way
// (SyncQueueDao::keepWaiting), so that no page hides a change the service has not applied yet.
// Nothing is kept without a queue.
SyncQueueDao::KeepLocal keepWaiting(const std::shared_ptr<SyncQueueDao>& queue);

// The ids of the records of one entity type with a change on its way (SyncQueueDao::waitingIds);
// none without a queue.
QCoro::Task<QSet<QString>> waitingIds(std::shared_ptr<SyncQueueDao> queue, QString entityType);

// What a refresh that prunes notes of the store before its request leaves (pruneBaseOf): the
// records it may remove once answered, those of them with a change on its way then (the service
// may answer before it applies it), and the last change made so far (RecordTouches): a change of a
// record after it spares the record. Without a queue nothing is pruned.
struct PruneBase {
    std::shared_ptr<SyncQueueDao> queue;
    QString entityType;
    QStringList present;
    QSet<QString> waiting;
    RecordTouches::Generation since = 0;
};

// The prune base of a refresh of `entityType`, whose records `readLocals()` reads (each with an
// `id`): to be taken before the refresh's request leaves. A store that cannot be read gives a base
// that prunes nothing (logged).
template <typename ReadLocals>
QCoro::Task<PruneBase> pruneBaseOf(std::shared_ptr<SyncQueueDao> queue, QString entityType,
                                   ReadLocals readLocals) {
    PruneBase base;
    if (!queue)
        co_return base;
    // Taken first: whatever is written while the store is read counts as written after.
    base.since = RecordTouches::now();
    // A store that cannot be read prunes nothing; the refresh goes on and meets it itself.
    const QString context =
        QStringLiteral("Relevé local avant le rafraîchissement échoué, rien n'en sera retiré");
    auto lecture = sideStep(readLocals(), context);
    const auto locals = co_await std::move(lecture);
    auto file = sideStep(queue->waitingIds(entityType), context);
    std::optional<QSet<QString>> waiting = co_await std::move(file);
    if (!locals || !waiting)
        co_return base;
    for (const auto& record : *locals)
        base.present.push_back(record.id);
    base.waiting = std::move(*waiting);
    base.queue = std::move(queue);
    base.entityType = std::move(entityType);
    co_return base;
}

// Whether the store keeps a record a prune would remove (asked inside the removal's transaction,
// with the record's key): a change of it is on its way, or was made after the prune base was taken.
SyncQueueDao::KeepLocal keptSince(const PruneBase& base);

// After a refresh, removes from the store each record of `base` the service did not send
// (`received`): only one that was there before the request left, with no change on its way then,
// and that no change touched since. `remove(id, keep)` removes it unless `keep` spares it, asked
// in its transaction (keptSince). One the store keeps costs a warning: `notRemoved(id)` followed
// by the error's text.
template <typename Remove, typename NotRemoved>
QCoro::Task<> pruneAbsent(PruneBase base, QSet<QString> received, Remove remove, NotRemoved notRemoved) {
    if (!base.queue)
        co_return;
    const SyncQueueDao::KeepLocal keep = keptSince(base);
    for (const QString& id : base.present) {
        if (received.contains(id) || base.waiting.contains(id))
            continue;
        auto retrait = sideStep(remove(id, keep), notRemoved(id), log::Level::Warning, ErrorText::Appended);
        co_await std::move(retrait);
    }
}

} // namespace korvane
