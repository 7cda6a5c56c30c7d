// The metadata's data-access object: one row per scope, counters and times.
#include "sync_fixture.h"

#include <SQLiteCpp/Database.h>

using namespace korvane;
using namespace korvane::test;

class MetadataDao : public SyncFixture {
protected:
    // Milliseconds since the epoch, the unit updatedAt() is compared in; lastSyncAt() keeps only
    // whole seconds.
    qint64 nowMs() const { return clock.nowUtc().toMSecsSinceEpoch(); }
};

TEST_F(MetadataDao, FirstSuccessAndFirstFailureEachCreateTheirScopesRow) {
    // A scope that was never recorded reads back as an empty optional, so the rows found below
    // come from the record calls.
    EXPECT_FALSE(run(metadata.findByScope(QStringLiteral("e1"))).has_value());

    // The 640 ms part tells truncation from rounding: 09:15:30.640 must come back as 09:15:30,
    // where rounding would give 09:15:31.
    const QDateTime moment(QDate(2025, 3, 1), QTime(9, 15, 30, 640), Qt::UTC);
    run(metadata.recordSuccess(QStringLiteral("e1"), moment));
    run(metadata.recordFailure(QStringLiteral("global"), QStringLiteral("Erreur réseau")));

    const auto e1 = run(metadata.findByScope(QStringLiteral("e1")));
    // ASSERT ends the test here if the row is absent, before the optional is dereferenced.
    ASSERT_TRUE(e1.has_value());
    EXPECT_EQ(e1->successCount(), 1);
    EXPECT_EQ(e1->failureCount(), 0);
    EXPECT_FALSE(e1->lastError().has_value());
    // Whole seconds, read back as a local date-time.
    ASSERT_TRUE(e1->lastSyncAt().has_value());
    EXPECT_EQ(*e1->lastSyncAt(), moment.addMSecs(-640));
    // QDateTime equality compares instants, so the check above passes in either time zone and the
    // local spec needs its own check.
    EXPECT_EQ(e1->lastSyncAt()->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(e1->updatedAt(), nowMs());

    const auto global = run(metadata.findByScope(QStringLiteral("global")));
    ASSERT_TRUE(global.has_value());
    EXPECT_EQ(global->successCount(), 0);
    EXPECT_EQ(global->failureCount(), 1);
    EXPECT_EQ(global->lastError(), std::optional<QString>(QStringLiteral("Erreur réseau")));
    // A failure alone leaves the sync time empty.
    EXPECT_FALSE(global->lastSyncAt().has_value());
}

TEST_F(MetadataDao, SuccessClearsTheErrorAndFailureKeepsTheLastSuccess) {
    const QString scope = QStringLiteral("e1");
    // No millisecond part, so the stored value can be compared with it directly.
    const QDateTime first(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC);
    run(metadata.recordFailure(scope, QStringLiteral("a")));
    run(metadata.recordFailure(scope, QStringLiteral("b")));
    // Moves the clock off the time of the two failures, so updatedAt() matches below only if the
    // success rewrote it.
    clock.advanceMs(1500);
    run(metadata.recordSuccess(scope, first));

    auto row = run(metadata.findByScope(scope));
    // The success clears the error text but does not reset the failure count.
    EXPECT_EQ(row->failureCount(), 2);
    EXPECT_EQ(row->successCount(), 1);
    EXPECT_FALSE(row->lastError().has_value());
    EXPECT_EQ(row->updatedAt(), nowMs());

    clock.advanceMs(7);
    run(metadata.recordFailure(scope, QStringLiteral("Réponse invalide")));
    row = run(metadata.findByScope(scope));
    EXPECT_EQ(row->failureCount(), 3);
    EXPECT_EQ(row->successCount(), 1);
    // The third failure changes the count, error and update time, but not the time of the last
    // success.
    EXPECT_EQ(*row->lastSyncAt(), first);
    EXPECT_EQ(row->lastError(), std::optional<QString>(QStringLiteral("Réponse invalide")));
    EXPECT_EQ(row->updatedAt(), nowMs());

    // Other scopes are untouched.
    EXPECT_FALSE(run(metadata.findByScope(QStringLiteral("e2"))).has_value());
}
