// A process killed while it queues writes loses none it had committed, and its file stays sound; one
// killed during an online save leaves a row the service may hold.
#include "sync_fixture.h"

#include "core/sync/record_settlement.h"

#include <QProcess>

#include <set>

namespace korvane::test {

namespace {

// A payment as the test's put-back reads and writes it.
struct PaiementLu {
    QString id;
    int montant = 0;
    nlohmann::ordered_json toJson() const { return {{"id", id.toStdString()}, {"montant", montant}}; }
    static PaiementLu fromJson(const nlohmann::ordered_json& j) {
        return {QString::fromStdString(j.at("id").get<std::string>()), j.at("montant").get<int>()};
    }
};

// What the put-back did to the store: the payments written, and those taken out.
struct PutBackDone {
    std::vector<int> written;
    std::vector<QString> removed;
};

QCoro::Task<std::optional<PaiementLu>> lirePaiement(std::shared_ptr<ApiClient> api, QString id) {
    auto lecture = api->client().get(QStringLiteral("/paiements/") + id);
    const http::Response reponse = co_await std::move(lecture);
    co_return PaiementLu::fromJson(reponse.data);
}

QCoro::Task<std::optional<PaiementLu>> aucun() {
    co_return std::nullopt;
}

QCoro::Task<> noter(std::function<void()> note) {
    note();
    co_return;
}

RecordSettlement paiementsRemis(std::shared_ptr<ApiClient> api, std::shared_ptr<PutBackDone> done) {
    PutBackHooks<PaiementLu> hooks;
    hooks.read = [api](const RefusedChange& change) { return lirePaiement(api, change.entityId); };
    hooks.stored = [](const RefusedChange&) { return aucun(); };
    hooks.write = [done](const RefusedChange&, PaiementLu paiement, nlohmann::ordered_json, SyncQueueDao::KeepLocal) {
        return noter([done, montant = paiement.montant] { done->written.push_back(montant); });
    };
    hooks.remove = [done](const RefusedChange& change, SyncQueueDao::KeepLocal) {
        return noter([done, id = change.entityId] { done->removed.push_back(id); });
    };
    hooks.context = [](const RefusedChange&) { return QStringLiteral("du paiement"); };
    return settlementOf(std::move(hooks));
}

} // namespace

class OnlineSaveKill : public SyncFixture {};

// A payment saved online by a program killed while its request was under way: the service may hold
// it, and its row says so from the write that queued it. The next run's repeat of the creation is
// refused (the service holds it): the put-back reads the service's copy and keeps the payment
// rather than taking it out as a creation never taken.
TEST_F(OnlineSaveKill, ARowWhoseProgramDiedDuringItsRequestMayBeHeldAndARefusedRepeatReadsTheService) {
    QProcess saver;
    saver.start(QStringLiteral(KORVANE_ONLINE_SAVER), {documents()});
    ASSERT_TRUE(saver.waitForStarted());
    QByteArray said;
    ASSERT_TRUE(spinUntil(
        [&] {
            said += saver.readAllStandardOutput();
            return said.contains("sent\n");
        },
        30000));
    saver.kill();
    ASSERT_TRUE(saver.waitForFinished());

    const std::vector<SyncQueueRow> rows = run(queue.findPending());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].status(), QStringLiteral("pending"));
    EXPECT_TRUE(SyncQueueDao::mayHaveReached(rows[0])) << "its send counted before the request left";
    EXPECT_EQ(rows[0].retryCount(), 0) << "nothing failed yet";

    auto done = std::make_shared<PutBackDone>();
    settlements->put(QStringLiteral("paiement"), paiementsRemis(api, done));
    const qint64 id = rows[0].id();
    server.on("POST", "/sync/push",
              Reply::json(200, {{"results",
                                 Json::array({{{"localOpId", "queue_" + std::to_string(id)},
                                               {"status", "error"},
                                               {"error", "Ce paiement existe déjà."}}})}}));
    server.on("GET", "/paiements/pai-1", Reply::json(200, {{"id", "pai-1"}, {"montant", 15000}}));

    run(engine().synchronize());
    EXPECT_EQ(server.count("GET", "/paiements/pai-1"), 1) << "the service's copy is read";
    EXPECT_TRUE(done->removed.empty()) << "a payment the service holds stays on this computer";
    EXPECT_EQ(done->written, std::vector<int>{15000});
    EXPECT_EQ(storedById()[id].status, "put_back");
}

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
