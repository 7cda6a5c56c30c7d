#include "core/sync/refusal_descriptions.h"

#include "core/database/tables/eleves_tables.h"
#include "framework/json/json_reading.h"

#include <map>
#include <mutex>

namespace korvane {

namespace {

struct Describers {
    std::mutex mutex;
    std::map<QString, RefusalDescriber> byType;
};

Describers& describers() {
    static Describers all;
    return all;
}

RefusedChange changeOf(const SyncQueueDao::Refusal& refusal) {
    RefusedChange change;
    change.entityType = refusal.entityType;
    change.entityId = refusal.entityId;
    change.operation = refusal.operation;
    change.recordKey = refusal.recordKey;
    if (refusal.payload) {
        nlohmann::ordered_json payload =
            nlohmann::ordered_json::parse(refusal.payload->toStdString(), nullptr, false);
        if (payload.is_object())
            change.payload = std::move(payload);
    }
    return change;
}

} // namespace

bool RefusalDescriptions::add(QString entityType, RefusalDescriber describer) {
    Describers& all = describers();
    std::lock_guard lock(all.mutex);
    all.byType[std::move(entityType)] = std::move(describer);
    return true;
}

QString RefusalDescriptions::describe(sql::Connection& c, const RefusedChange& change) {
    RefusalDescriber describer;
    {
        Describers& all = describers();
        std::lock_guard lock(all.mutex);
        const auto found = all.byType.find(change.entityType);
        if (found != all.byType.end())
            describer = found->second;
    }
    QString named;
    if (describer)
        named = describer(c, change);
    if (named.trimmed().isEmpty())
        named = QStringLiteral("Enregistrement « %1 » %2").arg(change.entityType, change.entityId);
    return named;
}

QCoro::Task<std::vector<RefusalShown>> describeRefusals(std::shared_ptr<AppDatabase> database,
                                                        std::vector<SyncQueueDao::Refusal> refusals) {
    if (refusals.empty())
        co_return std::vector<RefusalShown>{};
    auto job = database->run([refusals = std::move(refusals)](sql::Connection& c) {
        std::vector<RefusalShown> shown;
        shown.reserve(refusals.size());
        for (const SyncQueueDao::Refusal& refusal : refusals)
            shown.push_back({refusal.id, RefusalDescriptions::describe(c, changeOf(refusal)), refusal.words});
        return shown;
    });
    co_return co_await std::move(job);
}

QString storedStudentName(sql::Connection& c, const QString& eleveId) {
    if (eleveId.isEmpty())
        return {};
    const auto eleve = c.selectSingle<ElevesTable>(sql::eq(QStringLiteral("id"), eleveId));
    if (!eleve)
        return {};
    return eleve->prenoms() + QLatin1Char(' ') + eleve->nom().toUpper();
}

QString payloadText(const RefusedChange& change, const char* key) {
    return json::lenientText(change.payload, key).value_or(QString()).trimmed();
}

} // namespace korvane
