// Queues operations one after the other into the database of the documents folder given as its
// argument and prints each id once its write has committed; runs until it is killed.
#include "core/database/app_database.h"
#include "core/database/daos/sync_queue_dao.h"

#include <QCoreApplication>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <cstdio>

using namespace korvane;

namespace {

QCoro::Task<> writeForever(AppDatabase& database) {
    SyncQueueDao queue(database);
    for (int i = 0;; ++i) {
        SyncQueueDao::NewOperation op;
        op.entityId = QStringLiteral("el-%1").arg(i);
        op.entityType = QStringLiteral("eleve");
        op.operation = QStringLiteral("create");
        op.payload = QStringLiteral("{\"nom\":\"Élève %1\"}").arg(i);
        auto enqueue = queue.enqueue(std::move(op));
        const qint64 id = co_await std::move(enqueue);
        std::printf("%lld\n", static_cast<long long>(id));
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    AppDatabase database([folder] { return folder; });
    auto task = writeForever(database);
    return app.exec();
}
