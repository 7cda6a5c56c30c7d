#pragma once

#include "core/database/app_database.h"
#include "core/database/daos/sync_metadata_dao.h"
#include "core/database/daos/sync_queue_dao.h"
#include "core/network/api_client.h"
#include "core/network/connectivity_service.h"
#include "core/sync/sync_engine.h"
#include "framework/async/task_count.h"
#include "support/app_scope.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korvane::test {

// One queue row as stored.
struct StoredRow {
    qint64 id = 0;
    std::string entityType;
    std::string entityId;
    std::string operation;
    std::string payload; // "NULL" for NULL
    qint64 timestamp = 0;
    qint64 retryCount = 0;
    std::string lastError; // "NULL" for NULL
    std::string status;
    qint64 unansweredSends = 0;
};

// The stand-in web service, a database in a temporary folder, a fake interface source and a
// fixed clock; engines are built over them.
class SyncFixture : public ::testing::Test, public StandInEdges {
protected:
    SyncFixture()
        : StandInEdges(QDateTime(QDate(2025, 3, 1), QTime(8, 15, 30, 250), Qt::UTC)) {
        // An empty answer by default: each test scripts what it looks at.
        server.on("GET", "/sync/changes", Reply::json(200, Json::object()));
    }
    // A disposed engine asks nothing more, but a run under way keeps its request on the wire:
    // it ends while the service and the store are there, as when the program ends.
    ~SyncFixture() override {
        engines.clear();
        async::settleWithin([] { return async::detachedTasks().running() == 0; }, std::chrono::seconds(2));
        drainEvents();
    }

    QString documents() const { return dir.filePath(QStringLiteral("Documents")); }
    QString filePath() const { return QDir(documents()).filePath(QStringLiteral("korvane.sqlite")); }

    // A started engine for `scope` whose statuses are recorded in statuses[scope].
    SyncEngine& engine(const QString& scope = QStringLiteral("e1"), std::chrono::milliseconds period = 1h,
                       std::size_t operationsPerRequest = SyncEngine::defaultOperationsPerRequest) {
        auto e = std::make_shared<SyncEngine>(api, connectivityService, database, scope, period,
                                              operationsPerRequest, nullptr, settlements);
        subscriptions.push_back(
            e->statusStream().listen([this, scope](SyncStatus s) { statuses[scope].push_back(s); }));
        engines.push_back(e);
        return *e;
    }
    std::vector<SyncStatus>& statusesOf(const QString& scope = QStringLiteral("e1")) {
        return statuses[scope];
    }

    qint64 enqueue(const QString& entityId, std::optional<QString> payload = QStringLiteral("{}"),
                   const QString& type = QStringLiteral("eleve"),
                   const QString& op = QStringLiteral("create")) {
        return run(
            queue.enqueue({.entityId = entityId, .entityType = type, .operation = op, .payload = payload}));
    }
    // A rule that applies every operation of each push.
    void applyEverything() { server.applyEveryPush(); }
    std::vector<Json> pushes() const {
        std::vector<Json> out;
        for (const auto& r : server.requestsTo("POST", "/sync/push"))
            out.push_back(r.json());
        return out;
    }
    static std::vector<std::string> opIds(const Json& push) {
        std::vector<std::string> ids;
        for (const auto& op : push["operations"])
            ids.push_back(op["localOpId"].get<std::string>());
        return ids;
    }

    // Reads the file through a second connection.
    std::vector<StoredRow> stored() {
        SQLite::Database raw(filePath().toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement st(raw, "SELECT id, entity_type, entity_id, operation, payload, timestamp, "
                                  "retry_count, last_error, status, unanswered_sends FROM sync_queue ORDER BY id");
        std::vector<StoredRow> rows;
        const auto text = [&](int i) {
            return st.getColumn(i).isNull() ? std::string("NULL") : st.getColumn(i).getString();
        };
        while (st.executeStep())
            rows.push_back({st.getColumn(0).getInt64(), text(1), text(2), text(3), text(4),
                            st.getColumn(5).getInt64(), st.getColumn(6).getInt64(), text(7), text(8),
                            st.getColumn(9).getInt64()});
        return rows;
    }
    std::map<qint64, StoredRow> storedById() {
        std::map<qint64, StoredRow> out;
        for (auto& r : stored())
            out[r.id] = r;
        return out;
    }
    void setStatus(qint64 id, const char* status) {
        run(database->execute(QStringLiteral("UPDATE sync_queue SET status = ? WHERE id = ?"),
                              {QString::fromUtf8(status), id}));
    }

    std::shared_ptr<ApiClient> api = std::make_shared<ApiClient>(tokens, apiConfig());
    std::shared_ptr<AppDatabase> database = std::make_shared<AppDatabase>(
        [folder = dir.filePath(QStringLiteral("Documents"))] { return folder; });
    // The engine tests call the fake interfaces `source`.
    std::shared_ptr<FakeConnectivitySource>& source = connectivity;
    std::shared_ptr<ConnectivityService> connectivityService =
        std::make_shared<ConnectivityService>(connectivity);
    SyncQueueDao queue{*database};
    SyncMetadataDao metadata{*database};
    std::map<QString, std::vector<SyncStatus>> statuses;
    std::vector<state::Subscription> subscriptions;
    std::vector<std::shared_ptr<SyncEngine>> engines;
    // What the engines put back after a refusal; a test registers the types it looks at.
    std::shared_ptr<RecordSettlements> settlements = std::make_shared<RecordSettlements>();
};

} // namespace korvane::test
