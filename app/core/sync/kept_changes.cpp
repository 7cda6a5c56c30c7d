/*
 * Counts an account's queued changes that have not gone yet, names the latest, and words both for
 * the sign-in page. The query and the naming run in one database job; the wording works on the
 * result alone.
 */
#include "core/sync/kept_changes.h"

#include "core/database/daos/sync_queue_dao.h"
#include "core/database/tables/sync_queue_table.h"
#include "core/sync/refusal_descriptions.h"

namespace korvane {

QCoro::Task<KeptChanges> keptChangesOf(std::shared_ptr<AppDatabase> database, QString author) {
    // Without an author there is no account to count for, so the database is not asked.
    if (author.isEmpty())
        co_return KeptChanges{};
    auto job = database->run([author = std::move(author)](sql::Connection& c) {
        using RowState = SyncQueueDao::RowState;
        std::vector<sql::SqlValue> waiting;
        for (const RowState state : {RowState::pending, RowState::failed, RowState::syncing})
            waiting.emplace_back(SyncQueueDao::stateName(state));
        const std::vector<SyncQueueRow> rows =
            c.select<SyncQueueTable>(sql::eq(QStringLiteral("author_id"), author) &&
                                         sql::in(QStringLiteral("status"), std::move(waiting)),
                                     {sql::desc(QStringLiteral("id"))});
        KeptChanges kept;
        kept.count = qint64(rows.size());
        // Rows come by descending id, so the front one was queued last: ids 12, 9 and 7 give a
        // count of 3 and the name of 12.
        if (!rows.empty())
            kept.latest = describeQueued(c, rows.front());
        return kept;
    });
    co_return co_await std::move(job);
}

QString keptForSignInText(const KeptChanges& kept) {
    // latest is empty when the count is 0, so no sentence is built around it.
    if (kept.count <= 0)
        return {};
    if (kept.count == 1)
        return QStringLiteral("1 modification de ce compte est gardée sur ce poste : ") + kept.latest +
               QStringLiteral(". Elle sera envoyée après votre connexion.");
    return QString::number(kept.count) +
           QStringLiteral(" modifications de ce compte sont gardées sur ce poste, dont la dernière : ") +
           kept.latest + QStringLiteral(". Elles seront envoyées après votre connexion.");
}

} // namespace korvane
