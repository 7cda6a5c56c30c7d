#pragma once

#include "core/database/app_database.h"
#include "core/database/daos/sync_queue_dao.h"
#include "core/network/api_client.h"
#include "core/network/connectivity_service.h"
#include "core/school_register/eleve_dto.h"
#include "features/eleves/data/datasources/eleve_local_data_source.h"
#include "features/eleves/data/datasources/eleve_remote_data_source.h"
#include "features/eleves/data/repositories/eleve_repository_impl.h"
#include "framework/log/logger.h"
#include "support/app_scope.h"
#include "support/raw_sqlite.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace korvane::test {

// The student record the service would send.
inline Json eleveJson(const char* id, const char* matricule, const char* nom, const char* prenoms = "Awa",
                      Json parents = Json::array()) {
    return {{"id", id},
            {"matricule", matricule},
            {"nom", nom},
            {"prenoms", prenoms},
            {"dateNaissance", "2012-02-29T00:00:00.000"},
            {"sexe", "F"},
            {"lieuNaissance", "Niamey"},
            {"nationalite", "Nigérienne"},
            {"etablissementId", "etab_1"},
            {"classeId", nullptr},
            {"statut", "inscrit"},
            {"dateInscription", "2025-09-15T08:00:00.000"},
            {"parentPrincipalId", nullptr},
            {"parents", std::move(parents)},
            {"photoUrl", nullptr},
            {"observations", nullptr}};
}

inline Json parentJson(const char* id, const char* lien, bool principal = false, const char* nom = "Diallo") {
    return {{"id", id},
            {"nom", nom},
            {"prenoms", "Moussa"},
            {"lien", lien},
            {"telephone", "96000000"},
            {"email", nullptr},
            {"profession", nullptr},
            {"adresse", nullptr},
            {"numeroPiece", nullptr},
            {"estPrincipal", principal}};
}

inline EleveDto eleveDto(const char* id, const char* matricule, const char* nom,
                         Json parents = Json::array()) {
    return EleveDto::fromJson(eleveJson(id, matricule, nom, "Awa", std::move(parents)));
}

// The stand-in web service, a database in a temporary folder, a switchable network, a fixed
// clock and the log; the repository is built over them with a short wait.
class ElevesTest : public ::testing::Test, public StandInEdges {
public:
    // 2025-03-10T08:00:00Z
    static constexpr qint64 kNow = 1741593600;

protected:
    ElevesTest()
        : StandInEdges(QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC)) {
        remote = std::make_shared<EleveRemoteDataSourceImpl>(api);
        local = std::make_shared<EleveLocalDataSourceImpl>(db);
        queue = std::make_shared<SyncQueueDao>(*db);
    }
    ~ElevesTest() override {
        repository.reset();
        drainEvents();
        // A search still running on the store's worker when the test ends would otherwise outlive
        // the fixture; the jobs run in order, so a trivial one waits for them (and for the ones
        // their continuations start).
        try {
            for (int i = 0; i < 3; ++i) {
                run(db->execute(QStringLiteral("SELECT 1"), {}));
                drainEvents();
            }
        } catch (const std::exception&) {
            // A store a test closed or failed to open has no job left either.
        }
    }

    EleveRepositoryImpl& repo(std::chrono::milliseconds wait = 5000ms, bool withQueue = true) {
        repository = std::make_unique<EleveRepositoryImpl>(remote, localOverride ? localOverride : local,
                                                           connectivity, withQueue ? queue : nullptr, wait);
        return *repository;
    }

    std::string filePath() const {
        return QDir(dir.path()).filePath(QStringLiteral("korvane.sqlite")).toStdString();
    }
    std::vector<std::string> column(const std::string& sql) { return rawColumn(filePath(), sql); }
    std::string scalar(const std::string& sql) { return rawScalar(filePath(), sql); }
    bool logged(const QString& message) const { return log.messages().contains(message); }

    log::ScopedLogCapture log;
    std::shared_ptr<ApiClient> api = std::make_shared<ApiClient>(tokens, apiConfig());
    std::shared_ptr<AppDatabase> db = std::make_shared<AppDatabase>(documentsFolder());
    // The tests call the fake interfaces `source` and the service over them `connectivity`.
    std::shared_ptr<FakeConnectivitySource>& source = StandInEdges::connectivity;
    std::shared_ptr<ConnectivityService> connectivity = std::make_shared<ConnectivityService>(source);
    std::shared_ptr<EleveRemoteDataSourceImpl> remote;
    std::shared_ptr<EleveLocalDataSourceImpl> local;
    std::shared_ptr<EleveLocalDataSource> localOverride;
    std::shared_ptr<SyncQueueDao> queue;
    std::unique_ptr<EleveRepositoryImpl> repository;
};

} // namespace korvane::test
