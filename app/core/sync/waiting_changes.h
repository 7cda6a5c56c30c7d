#pragma once

// What a put-back does to the changes of its record still on their way: the settlement decides,
// the queue (SyncQueueDao) only stores and moves their rows. Every routine runs in the caller's
// transaction, the one that writes the record.

#include "core/database/daos/sync_queue_dao.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace korvane {

// A put-back read the service's copy of a record (`record`, an empty object: it holds none)
// while later changes of it wait: each holds as before it that copy with the changes before it
// laid over. A refusal of one unread then goes back to what the service was seen to hold, not to
// what the store held before an earlier refused change.
void holdAsBefore(sql::Connection& c, const QString& recordKey, nlohmann::ordered_json record);

// The fields of `fields` (a change made over a refused one, or a record shown from the store)
// that still carry the value the refused change `refused` set take the service's (`service`),
// but for a value `setSince` (what changes made after the refusal set, when given) set on
// purpose; the id stays. True when one was rewritten.
bool correctOver(nlohmann::ordered_json& fields, const nlohmann::ordered_json& refused,
                 const nlohmann::ordered_json& service,
                 const std::map<std::string, nlohmann::ordered_json>* setSince = nullptr);

// The waiting changes of a record made over refused values of its lists of records (`refused`
// holds those values): the records that follow it under its key (a student's parents) and the
// lists its forms sent whole take the values `over` holds of each (the service's copy, or what
// the store held before).
void correctElementsOver(sql::Connection& c, const QString& entityType, const QString& entityId,
                         const nlohmann::ordered_json& refused, const nlohmann::ordered_json& over);

// A record the service holds, as a put-back must write it after the refused change `refused`
// (its payload): each change of it still on its way (see SyncQueueDao::keepWaiting) laid over it
// field by field, in the order made, so that what the refused change set goes and what a later
// change sets stays; the record itself when none waits. A waiting change made through a form
// (NewOperation::fromForm) that carries a field of the refused one with the refused value, no
// waiting change before it having set that value, carried it from the form it was made on: that
// field takes the service's value, in the queue too (a change of a few fields sets them on
// purpose and stands). Each waiting change then keeps as held before it the record laid so far.
// Nothing when the store must keep its own copy: a waiting change is not a set of fields.
// Changes of another type under the record (its parents, its instalments) are not laid over it,
// but corrected as its lists are (correctElementsOver); `othersWaiting`, when given, says whether
// one waits. `guess`: the record is not the service's but what the store held before the refused
// change (its copy unread); the waiting changes keep what they hold as held before (a refusal
// passed its own on to them): the store's record carries their own values.
std::optional<nlohmann::ordered_json> underWaitingChanges(sql::Connection& c, const QString& entityType,
                                                          const QString& entityId,
                                                          nlohmann::ordered_json record,
                                                          const nlohmann::ordered_json& refused,
                                                          bool* othersWaiting = nullptr, bool guess = false);

// The keep of a put-back that writes what the store held before a refused change rather than the
// service's copy (see underWaitingChanges' `guess`); it keeps what `keep` keeps.
SyncQueueDao::KeepLocal guessing(SyncQueueDao::KeepLocal keep);
// Whether `keep` came from `guessing`.
bool isGuessing(const SyncQueueDao::KeepLocal& keep);

// The same for a record read as `Dto` (its toJson and fromJson), the waiting changes asked only
// where `keep` keeps the record: what to write, or nothing to keep the store's copy.
template <typename Dto>
std::optional<Dto> underWaitingChanges(sql::Connection& c, const QString& entityType, Dto record,
                                       const nlohmann::ordered_json& refused,
                                       const SyncQueueDao::KeepLocal& keep, bool* othersWaiting = nullptr) {
    if (!keep || !keep(c, SyncQueueDao::recordKey(entityType, record.id)))
        return record;
    const QString id = record.id;
    std::optional<nlohmann::ordered_json> laid =
        underWaitingChanges(c, entityType, id, record.toJson(), refused, othersWaiting, isGuessing(keep));
    if (!laid)
        return std::nullopt;
    try {
        return Dto::fromJson(*laid);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

// What a put-back that removes a record asks inside the removal's transaction (a KeepLocal): the
// service holds no such record, so the record's changes still waiting in `queue`, whoever made
// them, go with it, each refused in `why`'s words (given the record's key) for its author to see,
// and what only followed them (parents, instalments) is dropped; nothing keeps the record but a
// change of it under way (being sent, held by its request).
SyncQueueDao::KeepLocal refusingWaiting(const SyncQueueDao& queue,
                                        std::function<QString(const QString& recordKey)> why);

} // namespace korvane
