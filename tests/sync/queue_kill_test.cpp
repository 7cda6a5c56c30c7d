// A process killed while it queues writes loses none it had committed, and its file stays sound.
#include "sync_fixture.h"

#include <QProcess>

#include <set>

namespace korvane::test {

TEST(QueueKill, EveryCommittedRowSurvivesAKillMidWriteAndTheFileStaysSound) {
    QTemporaryDir dir;
    const QString documents = dir.filePath(QStringLiteral("Documents"));
    const QString file = QDir(documents).filePath(QStringLiteral("korvane.sqlite"));

    for (int round = 0; round < 3; ++round) {
        QProcess writer;
        writer.start(QStringLiteral(KORVANE_QUEUE_WRITER), {documents});
        ASSERT_TRUE(writer.waitForStarted());
        std::set<qint64> committed;
        QByteArray pending;
        // Killed at a different point of its loop each round.
        const std::size_t killAfter = 40 + 17 * static_cast<std::size_t>(round);
        ASSERT_TRUE(spinUntil(
            [&] {
                pending += writer.readAllStandardOutput();
                qsizetype eol;
                while ((eol = pending.indexOf('\n')) >= 0) {
                    committed.insert(pending.left(eol).toLongLong());
                    pending.remove(0, eol + 1);
                }
                return committed.size() >= killAfter;
            },
            30000));
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished());
        // What it printed after the last read was committed too.
        pending += writer.readAllStandardOutput();
        for (const QByteArray& line : pending.split('\n'))
            if (!line.isEmpty())
                committed.insert(line.toLongLong());

        auto database = std::make_shared<AppDatabase>([documents] { return documents; });
        EXPECT_EQ(run(database->query(QStringLiteral("PRAGMA journal_mode"))).at(0).at(0).text(),
                  QStringLiteral("wal"));
        EXPECT_EQ(run(database->query(QStringLiteral("PRAGMA integrity_check"))).at(0).at(0).text(),
                  QStringLiteral("ok"));
        std::set<qint64> stored;
        for (const auto& row : run(database->query(QStringLiteral("SELECT id FROM sync_queue"))))
            stored.insert(row.at(0).integer());
        for (qint64 id : committed)
            EXPECT_TRUE(stored.count(id)) << "row " << id << " lost in round " << round;
        database->close();
    }
    // A clean close leaves the database in its one file.
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_FALSE(QFile::exists(file + QStringLiteral("-wal")));
}

} // namespace korvane::test
