// Saves one payment online into the store of the documents folder given as its argument, as a page
// does (writeRecords): once the local write and its queue row have committed and the request is on
// its way, it prints "sent"; the answer never comes, and it runs until it is killed.
#include "core/database/app_database.h"
#include "core/database/daos/sync_queue_dao.h"
#include "core/network/connectivity_service.h"
#include "core/sync/record_write.h"
#include "support/fake_connectivity.h"

#include <QCoreApplication>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <cstdio>

using namespace korvane;

namespace {

const FailureTable kPaiement{
    {networkRow(), {onAnyHttpError(), FailureKind::Server, Wording::Message, QStringLiteral("Erreur serveur.")}},
    QStringLiteral("Échec inattendu de l'enregistrement du paiement"),
};

QCoro::Task<int> writeLocally(std::shared_ptr<AppDatabase> database, QueueEntries entries) {
    auto write = database->transaction([entries](sql::Connection& c) { entries(c); });
    co_await std::move(write);
    co_return 0;
}

// The request: on its way, never answered.
QCoro::Task<NoAnswer> sendForever() {
    std::printf("sent\n");
    std::fflush(stdout);
    co_await QCoro::sleepFor(std::chrono::hours(1));
    co_return NoAnswer{};
}

QCoro::Task<> save(std::shared_ptr<AppDatabase> database) {
    WriteParts parts{std::make_shared<ConnectivityService>(std::make_shared<test::FakeConnectivitySource>()),
                     std::make_shared<SyncQueueDao>(*database),
                     FamilyAccess(nullptr, RecordFamily::frais)};
    RecordWrite<NoAnswer, int> write;
    write.changes.push_back({.entityType = QStringLiteral("paiement"),
                             .entityId = QStringLiteral("pai-1"),
                             .operation = QStringLiteral("create"),
                             .payload = {{"id", "pai-1"}, {"montant", 15000}}});
    write.writeLocal = [database](QueueEntries entries) { return writeLocally(database, std::move(entries)); };
    write.send = [](std::vector<std::size_t>) { return sendForever(); };
    write.subject = QStringLiteral("du paiement");
    auto saved = writeRecords(kPaiement, parts, std::move(write));
    co_await std::move(saved);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    auto database = std::make_shared<AppDatabase>([folder] { return folder; });
    auto task = save(database);
    return app.exec();
}
