/*
 * Puts refused changes back and records in the queue how each one ended. Features register a maker
 * per entity type; made builds a session's settlements from them, and settleRefused groups the
 * changes by type and hands each group to its settlement. The settlements report special outcomes
 * through the callbacks of PutBackRules, which fill sets of row ids. Those sets then decide what
 * markSettled is told of each row.
 */
#include "core/sync/record_settlement.h"

#include "core/database/record_touches.h"
#include "core/network/remote_call.h"
#include "framework/http/http_error.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <set>

namespace korvane {

// The static is built on first use and shared by the whole process, so every caller waits on the
// same mutex.
async::AsyncMutex& localWrites() {
    static async::AsyncMutex mutex;
    return mutex;
}

namespace {

struct Makers {
    std::mutex mutex;
    std::map<QString, RecordSettlements::Maker> byType;
};

// Built on first call, so a feature that registers while static objects are still being
// initialised finds the registry ready.
Makers& makers() {
    static Makers all;
    return all;
}

} // namespace

bool RecordSettlements::add(QString entityType, Maker maker) {
    Makers& all = makers();
    std::lock_guard lock(all.mutex);
    // A second maker for the same type replaces the first.
    all.byType[std::move(entityType)] = std::move(maker);
    return true;
}

std::shared_ptr<const RecordSettlements> RecordSettlements::made(state::Ref& ref) {
    std::map<QString, Maker> byType;
    {
        Makers& all = makers();
        std::lock_guard lock(all.mutex);
        // The makers are copied under the lock and run after it is released: one that came back to
        // this registry would otherwise block on a mutex its own thread holds.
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

// The pointer leads into the map, so it must not outlive this object; null means the type has no
// settlement.
const RecordSettlement* RecordSettlements::find(const QString& entityType) const {
    const auto found = settlements_.find(entityType);
    return found == settlements_.end() ? nullptr : &found->second;
}

namespace {

// Whether the error is the service's answer and `status` holds of it.
bool answeredSo(const std::exception_ptr& error, const std::function<bool(const http::HttpError&)>& status) {
    // An exception_ptr can only be examined by throwing it again, so the error must not be null.
    // Anything but an HttpError counts as no answer and gives false.
    try {
        std::rethrow_exception(error);
    } catch (const http::HttpError& e) {
        return status(e);
    } catch (...) {
        return false;
    }
}

} // namespace

bool isNotFound(const std::exception_ptr& error) {
    return answeredSo(error, [](const http::HttpError& e) { return e.statusCode() == 404; });
}

bool isAccessRefusal(const std::exception_ptr& error) {
    return answeredSo(error, [](const http::HttpError& e) { return e.statusCode() == 401 || e.statusCode() == 403; });
}

bool isReadRefusal(const std::exception_ptr& error) {
    return answeredSo(error, isWriteRefusal);
}

const state::Provider<std::shared_ptr<const RecordSettlements>>
    recordSettlementsProvider([](state::Ref& ref) { return RecordSettlements::made(ref); });

RecordSettlement nothingToPutBack() {
    // The task calls none of the rules, so settleRefused counts its rows as settled.
    return [](std::vector<RefusedChange>, PutBackRules) -> QCoro::Task<> { co_return; };
}

QString refusedWithItsRecord(const QString& recordKey, bool creation) {
    static const std::map<QString, QString> noms{
        {QStringLiteral("eleve"), QStringLiteral("de cet élève")},
        {QStringLiteral("classe"), QStringLiteral("de cette classe")},
        {QStringLiteral("paiement"), QStringLiteral("de ce paiement")},
        {QStringLiteral("grille"), QStringLiteral("de cette grille tarifaire")},
        {QStringLiteral("note"), QStringLiteral("de cette note")},
        {QStringLiteral("matiere"), QStringLiteral("de cette matière")},
        {QStringLiteral("periode"), QStringLiteral("de cette période")},
    };
    // The type is the part of the key before the first U+001F separator; a type not listed above
    // falls back to the general wording.
    const auto nom = noms.find(recordKey.section(QLatin1Char('\x1f'), 0, 0));
    const QString de = nom == noms.end() ? QStringLiteral("de cet enregistrement") : nom->second;
    if (creation)
        return QStringLiteral("Le serveur a refusé la création ") + de +
               QStringLiteral(" : cette modification, faite après elle, ne lui sera pas envoyée.");
    return QStringLiteral("Le serveur ne tient plus l'enregistrement ") + de.mid(3) +
           QStringLiteral(" : cette modification ne lui sera pas envoyée.");
}

nlohmann::ordered_json RefusedChange::refusedFields() const {
    if (applied)
        return {};
    // A creation unread stays as made: nothing was guessed over it.
    if (!guessed || isCreation() || !before || !payload.is_object())
        return payload;
    // With a payload of id 1, nom "B" and age 9 over a before of nom "A", the guess is id 1 and
    // nom "A": age was not held, so it is left out.
    nlohmann::ordered_json guess = nlohmann::ordered_json::object();
    for (const auto& [key, value] : payload.items()) {
        const auto held = before->find(key);
        if (key == "id")
            guess[key] = value;
        else if (held != before->end())
            guess[key] = *held;
    }
    return guess;
}

QCoro::Task<> settleRefused(std::shared_ptr<const RecordSettlements> settlements,
                            std::optional<SyncQueueDao> queue, std::vector<RefusedChange> changes,
                            RecordSettlement own) {
    if (changes.empty())
        co_return;
    PutBackRules rules;
    // The rules are copied into each settlement's task, so the sets are shared: whichever copy is
    // called, the row lands in the set read below.
    auto guessed = std::make_shared<std::set<qint64>>();
    rules.unanswered = [guessed](qint64 row) { guessed->insert(row); };
    auto unknown = std::make_shared<std::set<qint64>>();
    rules.unknown = [unknown](qint64 row) { unknown->insert(row); };
    auto untouched = std::make_shared<std::set<qint64>>();
    rules.untouched = [untouched](qint64 row) { untouched->insert(row); };
    auto removed = std::make_shared<std::set<qint64>>();
    rules.removed = [removed](qint64 row) { removed->insert(row); };
    if (queue) {
        rules.reader = queue->author();
        // A read may be answered before the service applies a change then on its way, or one made
        // after the put-back began: the store keeps those records as they are, whatever became of
        // the change by the time the read is written (taken: the store holds what the service took).
        const RecordTouches::Generation since = RecordTouches::now();
        // The generation is taken before this wait, so a record written while the keys are being
        // read already counts as touched.
        auto file = sideStep(queue->waitingKeys(),
                             QStringLiteral("Modifications en cours non relevées avant une remise"));
        // Without a result the set is empty, and the two other tests of keepLocal still hold.
        std::optional<QSet<QString>> enCours = co_await std::move(file);
        const void* store = &queue->attachedDatabase();
        // A record is kept if a change of it was on its way at the start, if it was touched since,
        // or if one waits now, as seen through the writing transaction's connection.
        rules.keepLocal = [waiting = queue->keepWaiting(), store, since,
                           enCours = enCours.value_or(QSet<QString>{})](sql::Connection& c, const QString& key) {
            return enCours.contains(key) || RecordTouches::touchedSince(store, key, since) || waiting(c, key);
        };
        // Gathered before the changes are moved into their groups, since the keys choose the
        // wording: a refused creation, or a record the service no longer holds.
        std::set<QString> creations;
        for (const RefusedChange& change : changes)
            if (change.isCreation())
                creations.insert(change.key());
        rules.removing = refusingWaiting(*queue, [creations = std::move(creations)](const QString& key) {
            return refusedWithItsRecord(key, creations.count(key) > 0);
        });
    }
    std::map<QString, std::vector<RefusedChange>> byType;
    for (RefusedChange& change : changes)
        byType[change.entityType].push_back(std::move(change));
    std::vector<qint64> settled;
    std::vector<qint64> kept;
    for (auto& [type, ofType] : byType) {
        // The row ids are taken now because the changes themselves are moved into the settlement.
        std::vector<qint64> rows;
        for (const RefusedChange& change : ofType)
            if (change.rowId)
                rows.push_back(*change.rowId);
        // The writer's own settlement comes before the registered one; an empty function counts as
        // not given.
        const RecordSettlement* settlement = own ? &own : settlements ? settlements->find(type) : nullptr;
        if (!settlement) {
            appLogger().w(QStringLiteral("Modification refusée de type « %1 » : rien pour la remettre comme le "
                                         "service la tient ; la prochaine lecture la reprendra")
                              .arg(type));
            settled.insert(settled.end(), rows.begin(), rows.end());
            continue;
        }
        // A failure is logged and ends this type only: the next types are still put back, and this
        // one's rows join neither settled nor kept.
        auto remise = sideStep((*settlement)(std::move(ofType), rules),
                               QStringLiteral("Modification refusée de type « %1 » : copie locale non remise comme le "
                                              "service la tient ; nouvel essai à la prochaine synchronisation")
                                   .arg(type),
                               log::Level::Error);
        if (!co_await std::move(remise))
            continue;
        // Kept over a refused read, or left by another account's: read again later.
        for (const qint64 row : rows) {
            // Of rows 4 to 7, with 4 guessed, 5 untouched and 6 unknown, 6 goes to kept and 7 to
            // settled. Row 4 reaches the queue through guessed, and 5 is not reported, so it stays
            // as it was.
            if (guessed->count(row) || untouched->count(row))
                continue;
            if (unknown->count(row))
                kept.push_back(row);
            else
                settled.push_back(row);
        }
    }
    if (!queue || (settled.empty() && guessed->empty() && kept.empty()))
        co_return;
    // Locked only now, so that the service reads awaited above do not hold up local writes.
    async::AsyncMutex::Guard tour = co_await localWrites().lock();
    std::vector<qint64> guesses(guessed->begin(), guessed->end());
    std::vector<qint64> removals(removed->begin(), removed->end());
    auto marque = sideStep(queue->markSettled(std::move(settled), std::move(guesses), std::move(kept),
                                              std::move(removals)),
                           QStringLiteral("File d'attente : remise d'une modification refusée non notée"),
                           log::Level::Error);
    co_await std::move(marque);
}

} // namespace korvane
