/*
 * Sorts what store and service steps raise into failures, log entries or a rethrow, and builds the
 * tests by which a refresh spares local records. Errors travel as exception_ptr and are mostly
 * rethrown just to learn their type. Without a queue, the tests come back empty and no id is
 * waiting.
 */
#include "core/utils/offline_first.h"

#include "core/errors/store_failure.h"

#include "framework/sql/sql_exception.h"

namespace korvane {

FailurePtr stepFailure(const std::exception_ptr& error, const QString& context) {
    appLogger().e(context, describeException(error));
    try {
        // The pointer must not be null: rethrowing a null one is undefined.
        std::rethrow_exception(error);
    } catch (const sql::SqlException&) {
        return storeFailure(error);
    } catch (...) {
    }
    return UnknownFailure::standard();
}

FailurePtr readFailure(const FailureTable& table, const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const http::HttpError& e) {
        // Any other status leaves the handler and gets the table's failure below.
        if (e.statusCode() == 403)
            return RecordAccess::refusalOf(e);
    } catch (...) {
    }
    return failureFor(table, error);
}

QCoro::Task<Result<Unit>> localStep(QCoro::Task<> task, QString context) {
    auto pas = async::settle(std::move(task));
    const async::Settled<void> fin = co_await std::move(pas);
    if (fin.error)
        co_return fail(stepFailure(fin.error, context));
    co_return success();
}

void logSideStep(log::Level level, const QString& context, const std::exception_ptr& error, ErrorText where) {
    // Nothing is put between the two, so the context must end with its own separator.
    if (where == ErrorText::Appended)
        appLogger().log(level, context + describeException(error));
    else
        appLogger().log(level, context, describeException(error));
}

QCoro::Task<> refreshUnlessRefused(QCoro::Task<> refresh, QString context) {
    // Kept outside the handlers so that both share one warning, logged before a refusal is
    // rethrown.
    std::exception_ptr error;
    bool refused = false;
    try {
        co_await std::move(refresh);
        co_return;
    } catch (const http::HttpError& e) {
        error = std::current_exception();
        refused = isAccessRefusal(e);
    } catch (...) {
        error = std::current_exception();
    }
    appLogger().w(context + describeException(error));
    if (refused)
        std::rethrow_exception(error);
}

SyncQueueDao::KeepLocal keepWaiting(const std::shared_ptr<SyncQueueDao>& queue) {
    if (!queue)
        return {};
    return queue->keepWaiting();
}

QCoro::Task<QSet<QString>> waitingIds(std::shared_ptr<SyncQueueDao> queue, QString entityType) {
    if (!queue)
        co_return QSet<QString>{};
    // The queue is held by value in the coroutine's frame, so it outlives the suspended read.
    auto lecture = queue->waitingIds(std::move(entityType));
    co_return co_await std::move(lecture);
}

SyncQueueDao::KeepLocal keptSince(const PruneBase& base) {
    if (!base.queue)
        return {};
    // Captures no reference to base, so the test may outlive it; the store's address only
    // identifies whose touches to look up. The queue is asked only when no later touch already
    // spares the record.
    return [waiting = base.queue->keepWaiting(),
            store = static_cast<const void*>(&base.queue->attachedDatabase()),
            since = base.since](sql::Connection& c, const QString& recordKey) {
        return RecordTouches::touchedSince(store, recordKey, since) || waiting(c, recordKey);
    };
}

} // namespace korvane
