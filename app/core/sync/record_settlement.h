#pragma once

// What becomes of a change the service refused, whichever road took it (an online save's request,
// a run's push): ONE settlement, `settleRefused`.
//
// - A refused creation leaves the store (a payment leaves the journal, the day's figures and the
//   student's account; a grade leaves the grid; a student, a class, a schedule goes). One a run
//   sent may repeat an earlier send the service took, its answer lost: it is read again from the
//   service first, and stays as the service holds it (no answer: it goes, the next read brings
//   it back).
// - A refused change of a record the service holds shows the service's record again (read again
//   from it; without an answer, the store goes back to what it held before the change, as the
//   write path kept it with the queued change: RefusedChange::before).
// - Never over a later change of the record that waits or is under way: each feature's put-back
//   asks `PutBackRules::keepLocal` inside the transaction that writes the store, and leaves such a
//   record as the store holds it; the service's record comes once that change is settled.
// - A record removed (its creation refused, or gone from the service) takes its waiting changes
//   with it, whoever made them: `PutBackRules::removing` refuses them for their authors.
// - The refused row is not sent again as it stands (SyncQueueDao::nextBatch passes it over); its
//   author is told in the service's words. It is marked settled once put back; one left unsettled
//   is settled again (SyncEngine, at its start and each run).
//
// Each feature says once, per entity type, how its records are put back (a RecordSettlement),
// registered with `RecordSettlements::add` from its providers; the online save
// (writeRecords, through WriteParts::settlements) and the run (SyncEngine) both call
// settleRefused with the same registry (recordSettlementsProvider).
//
//   RecordSettlements::add(QStringLiteral("eleve"), [](state::Ref& ref) {
//       return eleveSettlement(ref.watch(eleveRemoteDataSourceProvider), ref.watch(eleveLocalDataSourceProvider));
//   });

#include "core/database/daos/sync_queue_dao.h"
#include "core/utils/offline_first.h"
#include "framework/async/async_mutex.h"
#include "framework/async/settle.h"
#include "framework/state/provider.h"

#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace korvane {

// Taken by every write from its local change until what its records held before is kept, and by
// whatever marks changes refused or their refusals settled: of two saves of one record under way
// together, the later keeps the earlier's change as held before; a save under way keeps its own
// before a refusal passes its "before" on, or finds that refusal still unsettled and takes it.
async::AsyncMutex& localWrites();

// One record a write changes, as the queue carries it.
struct RecordChange {
    QString entityType;
    QString entityId;
    QString operation; // "create" or "update"
    nlohmann::ordered_json payload;
    // The record as the service knows it when its type and id do not say it (a grade:
    // SyncQueueDao::gradeKey).
    std::optional<QString> recordKey{};
};

// A change the service refused (or the client could not send), as the queue carried it; its
// payload is null when there was none or it could not be read.
struct RefusedChange : RecordChange {
    // A creation a run sent: the service may hold its record all the same, taken from an earlier
    // send whose answer was lost. An online save's creation is its one send.
    bool mayRepeat = false;
    // Not refused: a change applied over earlier refused ones, whose record is read again.
    bool applied = false;
    // Put back already to what the store held before it, the service's copy unread: the changes
    // then waiting were laid over that guess, and a later one carrying the refused values again
    // set them on purpose.
    bool guessed = false;
    // The queue row that carried it, marked settled once the put-back is done.
    std::optional<qint64> rowId{};
    // The record's fields as the store held them before the change, when the writer gave them (an
    // empty object: it held none): what the store goes back to when the service's copy cannot be
    // read.
    std::optional<nlohmann::ordered_json> before{};

    bool isCreation() const { return operation == QLatin1String("create"); }
    // A creation refused on its only send: the service holds nothing of it, no need to ask.
    bool neverTaken() const { return isCreation() && !mayRepeat; }
    // What the service refused of the record: the payload, nothing for a change applied. Once
    // guessed, what a waiting change must not carry over the service's copy is that guess: the
    // payload's fields with the values held before.
    nlohmann::ordered_json refusedFields() const;
    QString key() const { return recordKey ? *recordKey : SyncQueueDao::recordKey(entityType, entityId); }
};

// What a put-back asks inside the transaction that writes or removes a record.
struct PutBackRules {
    // Asked by a write: the store keeps its copy, a later change of the record being on its way.
    SyncQueueDao::KeepLocal keepLocal;
    // Asked by a removal (the service holds no such record): the record's changes still waiting go
    // with it, refused for their authors (SyncQueueDao::refusingWaiting); kept only while one is
    // under way.
    SyncQueueDao::KeepLocal removing;
    // Told a row whose record went back to what it held before the change, the service's copy
    // unread: a guess, the service may hold the change from a send whose answer was lost. The row
    // stays unsettled, put back again once the service answers.
    std::function<void(qint64 row)> unanswered;

    // The store went back to what it held before `change` without the service's copy.
    void guessed(const RefusedChange& change) const {
        if (unanswered && change.rowId)
            unanswered(*change.rowId);
    }
};

// How the records of one entity type go back to the service's after a refusal: the refused
// changes of that type, and what the store must ask (`rules`).
using RecordSettlement = std::function<QCoro::Task<>(std::vector<RefusedChange> changes, PutBackRules rules)>;

// The settlements of the entity types, as the features registered them.
class RecordSettlements {
public:
    using Maker = std::function<RecordSettlement(state::Ref& ref)>;

    // Called once per entity type by the feature that writes it (at the start of the program):
    // the settlement is built for each session from that session's providers.
    static bool add(QString entityType, Maker maker);
    // The settlements of every type registered, built over `ref`'s providers.
    static std::shared_ptr<const RecordSettlements> made(state::Ref& ref);

    void put(QString entityType, RecordSettlement settlement);
    const RecordSettlement* find(const QString& entityType) const;

private:
    std::map<QString, RecordSettlement> settlements_;
};

// What the service answered a settlement's read of a refused change's record: the record, or that
// it holds none (404: a creation it never took), or neither (no answer, another error).
template <typename T> struct ServiceCopy {
    std::optional<T> record{};
    bool absent = false;
};

// Whether an error is the service saying it holds no such record (404).
bool isNotFound(const std::exception_ptr& error);

// Reads the service's copy of a refused change's record; an error other than a 404 is logged with
// `context`.
template <typename T> QCoro::Task<ServiceCopy<T>> readServiceCopy(QCoro::Task<T> read, QString context) {
    auto lecture = async::settle(std::move(read));
    async::Settled<T> fin = co_await std::move(lecture);
    ServiceCopy<T> copy;
    if (!fin.error) {
        copy.record = std::move(fin.value);
        co_return copy;
    }
    copy.absent = isNotFound(fin.error);
    if (!copy.absent)
        logSideStep(log::Level::Warning, context, fin.error, ErrorText::Apart);
    co_return copy;
}

// The record a refused change's record goes back to when the service's copy cannot be read: the
// store's record with the fields it held before the change laid over it (`before` may hold only
// the fields the change set). Nothing without both, or when the result does not read as `Dto`.
template <typename Dto>
std::optional<Dto> heldBeforeChange(const std::optional<Dto>& stored, const RefusedChange& change) {
    if (!stored || !change.before || !change.before->is_object() || change.before->empty() || change.isCreation() ||
        change.applied)
        return std::nullopt;
    nlohmann::ordered_json record = stored->toJson();
    for (const auto& [key, value] : change.before->items())
        record[key] = value;
    try {
        return Dto::fromJson(record);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The put-back of records the service gives by id, for each refused change in turn: the service's
// copy read again (but for a creation refused on its only send); held, `restore` writes it with
// the fields refused; not held, or a creation unanswered again, `remove` takes the record out of
// the store (its waiting changes with it, see PutBackRules::removing); no answer to a change: the
// store's record (`stored`) goes back to the fields it held before the change, told to `rules`
// (PutBackRules::unanswered). `context` names the record in the log when the read fails.
template <typename Dto>
QCoro::Task<> putBackById(std::vector<RefusedChange> changes, std::function<QCoro::Task<Dto>(QString id)> read,
                          std::function<QCoro::Task<void>(QString id)> remove,
                          std::function<QCoro::Task<void>(Dto record, nlohmann::ordered_json refused)> restore,
                          std::function<QCoro::Task<std::optional<Dto>>(QString id)> stored,
                          std::function<QString(const QString& id)> context, PutBackRules rules = {}) {
    for (const RefusedChange& change : changes) {
        ServiceCopy<Dto> held;
        held.absent = change.neverTaken();
        if (!held.absent) {
            auto lecture = readServiceCopy(read(change.entityId), context(change.entityId));
            held = co_await std::move(lecture);
        }
        if (held.absent || (!held.record && change.isCreation())) {
            auto retrait = remove(change.entityId);
            co_await std::move(retrait);
        } else if (held.record) {
            auto copie = restore(std::move(*held.record), change.refusedFields());
            co_await std::move(copie);
        } else if (change.before) {
            auto lecture = stored(change.entityId);
            const std::optional<Dto> local = co_await std::move(lecture);
            if (std::optional<Dto> avant = heldBeforeChange(local, change)) {
                auto copie = restore(std::move(*avant), change.refusedFields());
                co_await std::move(copie);
                rules.guessed(change);
            }
        }
    }
}

// The settlement of a type whose changes write nothing of their own in the store (the service
// makes what they ask, the next read brings it): nothing to put back.
RecordSettlement nothingToPutBack();

// The settlements of the signed-in session.
extern const state::Provider<std::shared_ptr<const RecordSettlements>> recordSettlementsProvider;

// The one settlement of refused changes (see the head of this file). The refused rows are already
// out of the way (marked refused): the put-back then keeps only a record with another change on
// its way, and a record removed takes its waiting changes with it (PutBackRules), over `queue`
// (none: nothing kept, nothing taken). The rows whose put-back was done are marked settled; a
// put-back that fails is logged and its rows stay unsettled, settled again later
// (SyncQueueDao::unsettled), and so do those it could only put back to what the store held
// before, the service's copy unread (PutBackRules::unanswered): their later changes wait. `own`,
// when given, is the writer's own settlement of its records (the one it registered), used for
// every change; else each type's registered one. Without either, nothing is put back (the rows
// are settled: nothing will put them back).
QCoro::Task<> settleRefused(std::shared_ptr<const RecordSettlements> settlements,
                            std::optional<SyncQueueDao> queue, std::vector<RefusedChange> changes,
                            RecordSettlement own = {});

// The words a change waiting behind a refused creation (or a record the service no longer holds)
// is refused in, given its record's key.
QString refusedWithItsRecord(const QString& recordKey, bool creation);

} // namespace korvane
