#pragma once

// What becomes of a change the service refused, whichever road took it (an online save's request,
// a run's push): ONE settlement, `settleRefused`.
//
// - A refused creation leaves the store (a payment leaves the journal, the day's figures and the
//   student's account; a grade leaves the grid; a student, a class, a schedule goes). One a run
//   sent may repeat an earlier send the service took, its answer lost: it is read again from the
//   service first, stays as the service holds it, and leaves only when the service's answer does
//   not hold it (its read refused or unanswered, it stays as made).
// - A refused change of a record the service holds shows the service's record again (read again
//   from it; without an answer, the store goes back to what it held before the change, as the
//   write path kept it with the queued change: RefusedChange::before).
// - Never over a later change of the record that waits or is under way: each feature's put-back
//   asks `PutBackRules::keepLocal` inside the transaction that writes the store, and leaves such a
//   record as the store holds it; the service's record comes once that change is settled.
// - A record removed (its creation refused on its only send, or absent from the service's answer)
//   takes its waiting changes with it, whoever made them: `PutBackRules::removing` refuses them for
//   their authors. Never on a guess: another account's change is refused on the service's word only.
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
#include "core/sync/waiting_changes.h"
#include "core/utils/offline_first.h"
#include "framework/async/async_mutex.h"
#include "framework/async/settle.h"
#include "framework/state/provider.h"

#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <algorithm>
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
    // Made through a form: the payload carries the record as the form showed it, refused values
    // included, not only what its author changed (SyncQueueDao::NewOperation::fromForm).
    bool fromForm = false;
};

// A change the service refused (or the client could not send), as the queue carried it; its
// payload is null when there was none or it could not be read.
struct RefusedChange : RecordChange {
    // Sent before without an answer (a run's send, an online save's, a program ended during one):
    // the service may hold the change all the same (SyncQueueDao::mayHaveReached).
    bool mayRepeat = false;
    // Not refused: a change applied over earlier refused ones, whose record is read again.
    bool applied = false;
    // Put back already to what the store held before it, the service's copy unread: the changes
    // then waiting were laid over that guess, and a later one carrying the refused values again
    // set them on purpose.
    bool guessed = false;
    // The queue row that carried it, marked settled once the put-back is done.
    std::optional<qint64> rowId{};
    // The account that made it, when the queue knows it.
    std::optional<QString> author{};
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
    // Asked by a write: the store keeps its copy, a later change of the record being on its way,
    // or having been on its way when the put-back began or made since (the service may have
    // answered the put-back's read before applying it).
    SyncQueueDao::KeepLocal keepLocal;
    // Asked by a removal (the service holds no such record): the record's changes still waiting go
    // with it, refused for their authors (refusingWaiting); kept only while one is
    // under way.
    SyncQueueDao::KeepLocal removing;
    // Told a row whose record went back to what it held before the change, the service's copy
    // unread: a guess, the service may hold the change from a send whose answer was lost. The row
    // stays unsettled, put back again once the service answers.
    std::function<void(qint64 row)> unanswered;
    // Told a row whose read the service refused while it may hold the change (an earlier send's
    // answer lost): the store shows the change, its author told the service may hold it, and the
    // row stays to be read again until the service says whether it holds it.
    std::function<void(qint64 row)> unknown;
    // Told a row left as it was: a read refused for want of rights to another account than its
    // author's says nothing of the record.
    std::function<void(qint64 row)> untouched;
    // Told a row whose record was removed on the service's word.
    std::function<void(qint64 row)> removed;
    // The account whose session reads the service's copies; nothing when unknown.
    std::optional<QString> reader{};

    // The store went back to what it held before `change` without the service's copy.
    void guessed(const RefusedChange& change) const {
        if (unanswered && change.rowId)
            unanswered(*change.rowId);
    }
    // Whether the service holds `change` cannot be known: nothing is put back on a guess.
    void mayHold(const RefusedChange& change) const {
        if (unknown && change.rowId)
            unknown(*change.rowId);
    }
    // Whether the reading session is another account than the change's author.
    bool readsForAnother(const RefusedChange& change) const {
        return change.author && reader && *change.author != *reader;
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

// What the service answered a put-back's read of a refused change's record: the record; that it
// holds none (404, or a list without it); a refusal to be read (isReadRefusal): the read is over
// all the same; or no answer at all (none of these).
template <typename T> struct ServiceCopy {
    std::optional<T> record{};
    bool absent = false;
    bool refused = false;
    // Refused to the reading account (401, 403): its rights, not the record.
    bool forbidden = false;
};

// Whether an error is the service saying it holds no such record (404).
bool isNotFound(const std::exception_ptr& error);
// Whether an error is the service refusing the reading account (401, 403).
bool isAccessRefusal(const std::exception_ptr& error);
// Whether an error is the service refusing to be read (a 4xx that asking again would not change,
// see isWriteRefusal): an answer, unlike a 5xx or no answer at all.
bool isReadRefusal(const std::exception_ptr& error);

// Reads the service's copy of a refused change's record (nothing: it holds none); an error other
// than a 404 is logged with `context`.
template <typename T> QCoro::Task<ServiceCopy<T>> readServiceCopy(QCoro::Task<std::optional<T>> read, QString context) {
    auto lecture = async::settle(std::move(read));
    async::Settled<std::optional<T>> fin = co_await std::move(lecture);
    ServiceCopy<T> copy;
    if (!fin.error) {
        copy.record = std::move(*fin.value);
        copy.absent = !copy.record;
        co_return copy;
    }
    copy.absent = isNotFound(fin.error);
    copy.refused = !copy.absent && isReadRefusal(fin.error);
    copy.forbidden = isAccessRefusal(fin.error);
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

// The store's record with `change` laid over it again, as its author made it: what a put-back to
// what the store held before (a guess, the service's copy unread) undoes. Fields `followed` names
// went by the change's follow-ups, never sent with it: they stay. Nothing without both, or when the
// result does not read as `Dto`.
template <typename Dto>
std::optional<Dto> withChange(const std::optional<Dto>& stored, const RefusedChange& change,
                              const std::vector<std::string>& followed = {}) {
    if (!stored || !change.payload.is_object() || change.isCreation() || change.applied)
        return std::nullopt;
    nlohmann::ordered_json record = stored->toJson();
    for (const auto& [key, value] : change.payload.items())
        if (key != "id" && std::find(followed.begin(), followed.end(), key) == followed.end())
            record[key] = value;
    try {
        return Dto::fromJson(record);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Whether a refused read settles `change` with nothing put back: the service may hold it, from an
// earlier send whose answer was lost, so neither the change nor what it replaced is sure, and
// neither is written over the other. A creation so stays as made: removed, it would take the
// waiting changes of its record with it, other accounts' too, on a guess. One refused on its only
// send goes back to what was held before it (the service holds that), a creation leaving.
inline bool unknownWhenReadRefused(const RefusedChange& change) {
    return change.mayRepeat && !change.applied;
}

// A read of one record as a put-back's read gives it (PutBackHooks::read).
template <typename T> QCoro::Task<std::optional<T>> readOne(QCoro::Task<T> read) {
    T record = co_await std::move(read);
    co_return std::optional<T>(std::move(record));
}
// The record of id `id` in a list the service gives: nothing when it lists none.
template <typename T> QCoro::Task<std::optional<T>> listedAs(QCoro::Task<std::vector<T>> list, QString id) {
    std::vector<T> records = co_await std::move(list);
    for (T& record : records)
        if (record.id == id)
            co_return std::optional<T>(std::move(record));
    co_return std::nullopt;
}

// What differs from one record type to another in a put-back; `putBack` decides the rest.
template <typename Dto> struct PutBackHooks {
    // The service's copy of the change's record; nothing when the service holds none. An error
    // that is a 404 says the same.
    std::function<QCoro::Task<std::optional<Dto>>(const RefusedChange& change)> read;
    // The store's copy of the record, nothing when it holds none.
    std::function<QCoro::Task<std::optional<Dto>>(const RefusedChange& change)> stored;
    // Writes the record, the refused fields given, unless `keep` keeps the store's copy.
    std::function<QCoro::Task<void>(const RefusedChange& change, Dto record, nlohmann::ordered_json refused,
                                    SyncQueueDao::KeepLocal keep)>
        write;
    // Writes the record as the store held it before the change (the service's copy unread, or
    // its read refused); `write` when not given.
    std::function<QCoro::Task<void>(const RefusedChange& change, Dto record, nlohmann::ordered_json refused,
                                    SyncQueueDao::KeepLocal keep)>
        writeBefore;
    // Takes the record out of the store, asking `keep` (PutBackRules::removing).
    std::function<QCoro::Task<void>(const RefusedChange& change, SyncQueueDao::KeepLocal keep)> remove;
    // Names the record in the log when its read fails.
    std::function<QString(const RefusedChange& change)> context;
    // The fields of a change its follow-ups send, not its own request (a student's parents): the
    // service may hold the change without them.
    std::vector<std::string> followed{};
};

// The one put-back of refused changes, each in turn:
// - a creation refused on its only send: the service holds nothing of it, the record goes;
// - else the service's copy is read: held, it is written with the refused fields; not held (its
//   word: 404 or not listed), the record goes, its waiting changes with it;
// - the read refused (an answer all the same) and the change refused on its only send: the record
//   goes back to what the store held before the change; the row is settled;
// - the read refused and the change sent before without an answer (the service may hold it): the
//   store shows the change (laid again over a guess made while the service was silent), a
//   creation stays as made and its record's waiting changes wait; the row stays to be read again
//   until the service says whether it holds it, its author told the service may hold it
//   (PutBackRules::unknown);
// - the read refused for want of rights (401, 403) to another account than the change's author:
//   nothing is settled (PutBackRules::untouched);
// - no answer: a change goes back to what the store held before, a creation stays (the service
//   may hold it from a send whose answer was lost); either way the row awaits a read
//   (PutBackRules::unanswered) and the record's later changes wait behind it.
template <typename Dto>
QCoro::Task<> putBack(std::vector<RefusedChange> changes, PutBackHooks<Dto> hooks, PutBackRules rules) {
    for (const RefusedChange& change : changes) {
        ServiceCopy<Dto> held;
        held.absent = change.neverTaken();
        if (!held.absent) {
            auto lecture = readServiceCopy(hooks.read(change), hooks.context(change));
            held = co_await std::move(lecture);
        }
        // Another account's refused read says nothing of the record: its author's, or any account
        // whose read is answered, settles it.
        if (held.forbidden && rules.readsForAnother(change)) {
            if (rules.untouched && change.rowId)
                rules.untouched(*change.rowId);
            continue;
        }
        if (held.record) {
            auto copie = hooks.write(change, std::move(*held.record), change.refusedFields(), rules.keepLocal);
            co_await std::move(copie);
            continue;
        }
        if (held.refused && unknownWhenReadRefused(change)) {
            if (change.guessed) {
                auto lecture = hooks.stored(change);
                const std::optional<Dto> local = co_await std::move(lecture);
                if (std::optional<Dto> fait = withChange(local, change, hooks.followed)) {
                    // What its follow-ups carried is not laid again: the waiting changes keep it too.
                    nlohmann::ordered_json devine = change.refusedFields();
                    for (const std::string& champ : hooks.followed)
                        if (devine.is_object())
                            devine.erase(champ);
                    auto copie = hooks.write(change, std::move(*fait), std::move(devine),
                                             guessing(rules.keepLocal));
                    co_await std::move(copie);
                }
            }
            rules.mayHold(change);
            continue;
        }
        // Only the service's word removes: a creation refused on its only send, or absent from an
        // answered read.
        if (held.absent) {
            auto retrait = hooks.remove(change, rules.removing);
            co_await std::move(retrait);
            if (rules.removed && change.rowId)
                rules.removed(*change.rowId);
            continue;
        }
        if (change.isCreation()) {
            rules.guessed(change);
            continue;
        }
        if (!change.before)
            continue;
        auto lecture = hooks.stored(change);
        const std::optional<Dto> local = co_await std::move(lecture);
        if (std::optional<Dto> avant = heldBeforeChange(local, change)) {
            const auto& ecrire = hooks.writeBefore ? hooks.writeBefore : hooks.write;
            auto copie =
                ecrire(change, std::move(*avant), change.refusedFields(), guessing(rules.keepLocal));
            co_await std::move(copie);
            if (!held.refused)
                rules.guessed(change);
        }
    }
}

// The settlement of a record type, put back by `putBack` with its hooks.
template <typename Dto> RecordSettlement settlementOf(PutBackHooks<Dto> hooks) {
    return [hooks = std::move(hooks)](std::vector<RefusedChange> changes, PutBackRules rules) {
        return putBack<Dto>(std::move(changes), hooks, std::move(rules));
    };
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
