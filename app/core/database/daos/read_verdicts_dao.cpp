/*
 * Loads an account's stored verdicts and upserts single ones, each call being one database task
 * built as a named local and then awaited.
 */
#include "core/database/daos/read_verdicts_dao.h"

#include "framework/async/clock.h"

namespace korvane {

QCoro::Task<std::vector<ReadVerdictRow>> ReadVerdictsDao::findForUser(QString userId) const {
    auto select = db_->select<ReadVerdictsTable>(sql::eq(QStringLiteral("user_id"), userId));
    co_return co_await std::move(select);
}

QCoro::Task<void> ReadVerdictsDao::record(QString userId, QString family, bool granted,
                                          std::optional<QString> refusal) const {
    ReadVerdictsTableCompanion verdict;
    verdict.userId = std::move(userId);
    verdict.family = std::move(family);
    verdict.granted = granted;
    verdict.refusal = std::move(refusal);
    // Integer division drops the part below a millisecond: 1,234,567 microseconds are stored as
    // 1,234.
    verdict.updatedAt = async::clock().epochMicroseconds() / 1000;
    auto upsert = db_->upsert(std::move(verdict));
    co_await std::move(upsert);
}

} // namespace korvane
