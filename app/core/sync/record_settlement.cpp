#include "core/sync/record_settlement.h"

#include "framework/http/http_error.h"

#include <mutex>

namespace korvane {

namespace {

struct Makers {
    std::mutex mutex;
    std::map<QString, RecordSettlements::Maker> byType;
};

Makers& makers() {
    static Makers all;
    return all;
}

} // namespace

bool RecordSettlements::add(QString entityType, Maker maker) {
    Makers& all = makers();
    std::lock_guard lock(all.mutex);
    all.byType[std::move(entityType)] = std::move(maker);
    return true;
}

std::shared_ptr<const RecordSettlements> RecordSettlements::made(state::Ref& ref) {
    std::map<QString, Maker> byType;
    {
        Makers& all = makers();
        std::lock_guard lock(all.mutex);
        byType = all.byType;
    }
    auto settlements = std::make_shared<RecordSettlements>();
    for (auto& [type, maker] : byType)
        settlements->put(type, maker(ref));
    return settlements;
}

void RecordSettlements::put(QString entityType, RecordSettlement settlement) {
    settlements_[std::move(entityType)] = std::move(settlement);
}

const RecordSettlement* RecordSettlements::find(const QString& entityType) const {
    const auto found = settlements_.find(entityType);
    return found == settlements_.end() ? nullptr : &found->second;
}

bool isNotFound(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const http::HttpError& e) {
        return e.statusCode() == 404;
    } catch (...) {
        return false;
    }
}

const state::Provider<std::shared_ptr<const RecordSettlements>>
    recordSettlementsProvider([](state::Ref& ref) { return RecordSettlements::made(ref); });

QCoro::Task<> settleRefused(std::shared_ptr<const RecordSettlements> settlements,
                            SyncQueueDao::KeepLocal keepLocal, std::vector<RefusedChange> changes,
                            RecordSettlement own) {
    if (changes.empty())
        co_return;
    std::map<QString, std::vector<RefusedChange>> byType;
    for (RefusedChange& change : changes)
        byType[change.entityType].push_back(std::move(change));
    for (auto& [type, ofType] : byType) {
        const RecordSettlement* settlement = own ? &own : settlements ? settlements->find(type) : nullptr;
        if (!settlement) {
            appLogger().w(QStringLiteral("Modification refusée de type « %1 » : rien pour la remettre comme le "
                                         "service la tient ; la prochaine lecture la reprendra")
                              .arg(type));
            continue;
        }
        auto remise = sideStep((*settlement)(std::move(ofType), keepLocal),
                               QStringLiteral("Modification refusée de type « %1 » : copie locale non remise comme le "
                                              "service la tient")
                                   .arg(type),
                               log::Level::Error);
        co_await std::move(remise);
    }
}

} // namespace korvane
