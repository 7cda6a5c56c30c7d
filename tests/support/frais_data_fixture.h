/*
 * Runs the fees data layer over real storage and HTTP: the repository, data sources and client
 * work on a SQLite file in a temporary folder and on a loopback web service. Small builders give
 * schedules and payments that fit together, as entities or as the JSON the service would send. The
 * fixture's constructor makes the client and the remote source through connect(), and a test then
 * calls repo() for a repository over the current ones. After another connect(), repo() has to be
 * called again, since an existing repository is not rebuilt. Results can be checked in the
 * database file through a separate connection.
 */
#pragma once

#include "core/auth/in_memory_secure_storage.h"
#include "core/auth/token_storage.h"
#include "core/database/app_database.h"
#include "core/database/daos/eleves_dao.h"
#include "core/database/daos/sync_queue_dao.h"
#include "core/network/api_client.h"
#include "core/network/connectivity_service.h"
#include "core/school_register/eleve_dto.h"
#include "core/school_register/eleve_mappers.h"
#include "features/frais/data/datasources/frais_local_data_source.h"
#include "features/frais/data/datasources/frais_remote_data_source.h"
#include "features/frais/data/models/grille_tarifaire_mapper.h"
#include "features/frais/data/models/paiement_mapper.h"
#include "features/frais/data/repositories/frais_repository_impl.h"
#include "framework/async/clock.h"
#include "framework/log/logger.h"
#include "support/async_test.h"
#include "support/raw_sqlite.h"
#include "support/stand_in_server.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace korvane::test {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// A machine whose network is up or down as the test says.
class FraisConnectivity final : public ConnectivitySource {
public:
    // Read at each current() call; flipping it sends nothing on changes().
    bool up = true;
    QCoro::Task<ConnectivityKinds> current() override {
        ConnectivityKinds kinds{up ? ConnectivityKind::wifi : ConnectivityKind::none};
        co_return kinds;
    }
    state::Stream<ConnectivityKinds> changes() override { return changes_.stream(); }

private:
    state::StreamController<ConnectivityKinds> changes_;
};

// Line ids come from the schedule's id: grille("g1", "c1") holds g1_l0, an inscription of 10000,
// and g1_l1, a scolarite of 20000. With `lignes` at 0 the schedule has no lines.
inline GrilleTarifaire grille(const char* id, const char* classeId, int lignes = 2,
                              const char* annee = "2025-2026") {
    GrilleTarifaire g{.id = QString::fromLatin1(id),
                      .classeId = QString::fromLatin1(classeId),
                      .anneeAcademique = QString::fromLatin1(annee),
                      .etablissementId = QStringLiteral("etab_1")};
    for (int i = 0; i < lignes; ++i)
        g.lignes.push_back(LigneTarifaire{.id = QStringLiteral("%1_l%2").arg(g.id).arg(i),
                                          .type = i == 0 ? TypeFrais::inscription : TypeFrais::scolarite,
                                          .libelle = QStringLiteral("Ligne %1").arg(i),
                                          .montant = 10000 * (i + 1),
                                          .ordre = i});
    return g;
}

inline Json grilleJson(const GrilleTarifaire& g) {
    return GrilleTarifaireEntityMapper::toDto(g).toJson();
}

// The single allocation carries the full amount, so total and share agree, and it points at g1_l0,
// the first line of grille("g1", ...). The date comes from async::clock(), so it repeats from run
// to run under a fixed clock.
inline Paiement paiement(const char* id = "", const char* numero = "", qint64 montant = 10000,
                         const char* eleveId = "e1") {
    return Paiement{.id = QString::fromLatin1(id),
                    .numeroRecu = QString::fromLatin1(numero),
                    .eleveId = QString::fromLatin1(eleveId),
                    .anneeAcademique = QStringLiteral("2025-2026"),
                    .etablissementId = QStringLiteral("etab_1"),
                    .montantTotal = montant,
                    .datePaiement = async::clock().nowUtc(),
                    .encaissePar = QStringLiteral("u1"),
                    .allocations = {AllocationPaiement{QStringLiteral("g1_l0"), montant}}};
}

inline Json paiementJson(const Paiement& p) {
    return PaiementEntityMapper::toDto(p).toJson();
}

// The store, telling when a list of schedules was cached.
class ObservedLocal final : public FraisLocalDataSourceImpl {
public:
    using FraisLocalDataSourceImpl::FraisLocalDataSourceImpl;
    // Counts finished calls: a write that throws leaves it unchanged.
    int listesCachees = 0;
    QCoro::Task<void> cacherGrilles(std::vector<GrilleTarifaire> grilles,
                                    SyncQueueDao::KeepLocal garder = {}) override {
        auto awaited = FraisLocalDataSourceImpl::cacherGrilles(std::move(grilles), std::move(garder));
        co_await std::move(awaited);
        ++listesCachees;
    }
};

// The stand-in web service, a store in a temporary folder, a switchable network and a fixed clock.
class FraisDataTest : public ::testing::Test {
public:
    // 2025-10-10T08:00:00Z
    static constexpr qint64 kNow = 1760083200;

public:
    FraisDataTest() { connect(10s); }
    ~FraisDataTest() override {
        // The repository goes first, while the store, the server and the network it works with
        // still exist for the events drained next.
        repository.reset();
        drainEvents();
    }

    void connect(std::chrono::milliseconds timeout, const QString& baseUrl = {}) {
        ApiClientConfig config;
        config.baseUrl = ApiBaseUrl::check(baseUrl.isEmpty() ? server.baseUrl() : baseUrl);
        // Lent by address: `network` is declared before `api`, hence destroyed after it.
        config.network = &network;
        config.connectTimeout = config.sendTimeout = config.receiveTimeout = timeout;
        api = std::make_shared<ApiClient>(tokens, config);
        remote = std::make_shared<FraisRemoteDataSourceImpl>(api);
    }

    // Each call destroys the repository of the call before, so references to that one must not be
    // kept. Without the queue, the repository gets a null pointer in its place.
    FraisRepositoryImpl& repo(bool withQueue = true) {
        repository =
            std::make_unique<FraisRepositoryImpl>(remote, local, connectivity, withQueue ? queue : nullptr);
        return *repository;
    }

    // A student of the store, with its class or none.
    void eleveLocal(const char* id, std::optional<QString> classeId) {
        EleveDto dto;
        dto.id = QString::fromLatin1(id);
        dto.matricule = QStringLiteral("25-") + dto.id;
        dto.nom = QStringLiteral("Diallo");
        dto.prenoms = QStringLiteral("Awa");
        dto.dateNaissance = QDateTime(QDate(2012, 2, 29), QTime(0, 0));
        dto.sexe = QStringLiteral("F");
        dto.lieuNaissance = QStringLiteral("Niamey");
        dto.nationalite = QStringLiteral("Nigérienne");
        dto.etablissementId = QStringLiteral("etab_1");
        dto.classeId = std::move(classeId);
        dto.statut = QStringLiteral("inscrit");
        dto.dateInscription = QDateTime(QDate(2025, 9, 15), QTime(8, 0));
        // The temporary DAO lives until the end of this statement, so it outlasts the run() call
        // that uses it.
        run(ElevesDao(*db).upsert(EleveDtoMapper::toCompanion(dto)));
    }

    // A base address nobody listens on: a service that is stopped while the network is up.
    static QString portFerme() {
        // Port 0 lets the system pick a free one. It is read before close(), after which
        // serverPort() gives 0.
        QTcpServer libre;
        libre.listen(QHostAddress::LocalHost, 0);
        const quint16 port = libre.serverPort();
        libre.close();
        return QStringLiteral("http://127.0.0.1:%1/").arg(port);
    }

    // Must name the file that AppDatabase creates in the same folder, or the raw reads cannot open
    // it.
    std::string filePath() const {
        return QDir(dir.path()).filePath(QStringLiteral("korvane.sqlite")).toStdString();
    }
    std::vector<std::string> column(const std::string& sql) { return rawColumn(filePath(), sql); }
    std::string scalar(const std::string& sql) { return rawScalar(filePath(), sql); }
    bool logged(const QString& debut) const {
        for (const QString& m : log.messages())
            if (m.startsWith(debut))
                return true;
        return false;
    }

    // Declaration order matters: the folder comes before the store that opens in it and, as
    // members are destroyed in reverse, it is removed last.
    QTemporaryDir dir;
    async::FixedClock clock{QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC)};
    async::ScopedClock useClock{clock};
    log::ScopedLogCapture log;
    StandInServer server;
    QNetworkAccessManager network;
    std::shared_ptr<TokenStorage> tokens =
        std::make_shared<TokenStorage>(std::make_shared<InMemorySecureStorage>());
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<AppDatabase> db = std::make_shared<AppDatabase>([folder = dir.path()] { return folder; });
    // Kept under its own type so that a test can flip `up` after the service is built.
    std::shared_ptr<FraisConnectivity> source = std::make_shared<FraisConnectivity>();
    std::shared_ptr<ConnectivityService> connectivity = std::make_shared<ConnectivityService>(source);
    std::shared_ptr<FraisRemoteDataSourceImpl> remote;
    std::shared_ptr<ObservedLocal> local = std::make_shared<ObservedLocal>(db);
    std::shared_ptr<SyncQueueDao> queue = std::make_shared<SyncQueueDao>(*db);
    std::unique_ptr<FraisRepositoryImpl> repository;
};

} // namespace korvane::test
