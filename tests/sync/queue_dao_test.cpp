// The queue's data-access object over a real database file.
#include "sync_fixture.h"

using namespace korvane;
using namespace korvane::test;

class QueueDao : public SyncFixture {};

TEST_F(QueueDao, EnqueueStampsTheClockInWholeMillisecondsAndTakesTheDefaults) {
    clock.advanceMicros(999); // rounded down, not to the nearest
    const qint64 first = enqueue(QStringLiteral("el-1"), QStringLiteral(R"({"nom":"Kaboré"})"));
    clock.advanceMs(5);
    const qint64 second =
        enqueue(QStringLiteral("p-9"), std::nullopt, QStringLiteral("paiement"), QStringLiteral("update"));

    const auto rows = stored();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, first);
    EXPECT_EQ(rows[1].id, second);
    const qint64 ms = QDateTime(QDate(2025, 3, 1), QTime(8, 15, 30, 250), Qt::UTC).toMSecsSinceEpoch();
    EXPECT_EQ(rows[0].timestamp, ms);
    EXPECT_EQ(rows[1].timestamp, ms + 5);
    EXPECT_EQ(rows[0].entityType, "eleve");
    EXPECT_EQ(rows[0].entityId, "el-1");
    EXPECT_EQ(rows[0].operation, "create");
    EXPECT_EQ(rows[0].payload, R"({"nom":"Kaboré"})");
    EXPECT_EQ(rows[1].entityType, "paiement");
    EXPECT_EQ(rows[1].operation, "update");
    EXPECT_EQ(rows[1].payload, "NULL");
    for (const auto& r : rows) {
        EXPECT_EQ(r.retryCount, 0);
        EXPECT_EQ(r.lastError, "NULL");
        EXPECT_EQ(r.status, "pending");
    }
}

TEST_F(QueueDao, FindPendingGivesTheOldestWaitingRowsByTimeThenByIdUpToTheLimit) {
    EXPECT_TRUE(run(queue.findPending()).empty());

    // Each row is stamped a millisecond before the previous one, so the newest ids are the oldest.
    for (int i = 0; i < 150; ++i) {
        enqueue(QStringLiteral("el-%1").arg(i));
        clock.advanceMs(-1);
    }
    const auto first = run(queue.findPending());
    ASSERT_EQ(first.size(), 100u);
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i].id(), 150 - qint64(i)) << i;
    EXPECT_EQ(run(queue.findPending(1000)).size(), 150u);
}

TEST_F(QueueDao, OnlyPendingAndFailedRowsWaitAndEqualStampsKeepTheirQueueOrder) {
    std::vector<qint64> ids;
    for (int i = 0; i < 5; ++i)
        ids.push_back(enqueue(QStringLiteral("el-%1").arg(i)));
    run(queue.markSyncing(ids[0]));
    run(queue.markConflict(ids[1], QStringLiteral("Doublon")));
    run(queue.markFailed(ids[2], QStringLiteral("Échec")));
    run(queue.markDone(ids[3]));

    std::vector<qint64> waiting;
    for (const auto& row : run(queue.findPending()))
        waiting.push_back(row.id());
    EXPECT_EQ(waiting, (std::vector<qint64>{ids[2], ids[4]}));
}

TEST_F(QueueDao, MarksCountFailuresKeepConflictsCountsAndIgnoreMissingRows) {
    const qint64 a = enqueue(QStringLiteral("a"));
    const qint64 b = enqueue(QStringLiteral("b"));
    const qint64 c = enqueue(QStringLiteral("c"));

    run(queue.markFailed(a, QStringLiteral("Erreur réseau")));
    run(queue.markFailed(a, QStringLiteral("Pas de résultat serveur")));
    run(queue.markFailed(b, QStringLiteral("Échec")));
    run(queue.markConflict(b, QStringLiteral("Matricule existe déjà")));
    run(queue.markFailed(c, std::nullopt));
    run(queue.markSyncing(c));

    auto rows = storedById();
    EXPECT_EQ(rows[a].retryCount, 2);
    EXPECT_EQ(rows[a].lastError, "Pas de résultat serveur");
    EXPECT_EQ(rows[a].status, "failed");
    EXPECT_EQ(rows[b].retryCount, 1);
    EXPECT_EQ(rows[b].lastError, "Matricule existe déjà");
    EXPECT_EQ(rows[b].status, "conflict");
    EXPECT_EQ(rows[c].retryCount, 1);
    EXPECT_EQ(rows[c].lastError, "NULL");
    EXPECT_EQ(rows[c].status, "syncing");

    // A deleted row is not brought back, and its id is never given again.
    run(queue.markDone(c));
    run(queue.markFailed(c, QStringLiteral("Échec")));
    run(queue.markConflict(c, QStringLiteral("Conflit")));
    run(queue.markSyncing(c));
    EXPECT_EQ(stored().size(), 2u);
    EXPECT_GT(enqueue(QStringLiteral("d")), c);
}

TEST_F(QueueDao, InterruptedRowsFailExceptThoseALiveRunStillHolds) {
    const qint64 a = enqueue(QStringLiteral("a"));
    const qint64 b = enqueue(QStringLiteral("b"));
    const qint64 c = enqueue(QStringLiteral("c"));
    run(queue.markSyncing(a));
    run(queue.markSyncing(b));
    run(queue.markFailed(a, QStringLiteral("Échec"))); // as a previous run left it: retry 1
    setStatus(a, "syncing");

    const auto failed = run(queue.failInterrupted(QStringLiteral("Synchronisation interrompue"),
                                                  [b](qint64 id) { return id == b; }));
    EXPECT_EQ(failed, std::vector<qint64>{a});
    auto rows = storedById();
    EXPECT_EQ(rows[a].status, "failed");
    EXPECT_EQ(rows[a].retryCount, 2);
    EXPECT_EQ(rows[a].lastError, "Synchronisation interrompue");
    EXPECT_EQ(rows[b].status, "syncing");
    EXPECT_EQ(rows[b].retryCount, 0);
    EXPECT_EQ(rows[c].status, "pending");
}
