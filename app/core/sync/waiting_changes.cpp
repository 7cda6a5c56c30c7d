#include "core/sync/waiting_changes.h"

#include <utility>
#include <vector>

namespace korvane {

namespace {

using Json = nlohmann::ordered_json;
using Event = SyncQueueDao::RowEvent;

Json parsed(const std::optional<QString>& text) {
    return text ? Json::parse(text->toStdString(), nullptr, false) : Json();
}

// The refused values of the record of id `id` within the lists of records `refused` holds, with
// the service's copy of it; nothing when none was refused.
std::optional<std::pair<Json, Json>> refusedElement(const Json& refused, const Json& service,
                                                    const Json& id) {
    if (!refused.is_object())
        return std::nullopt;
    for (const auto& [key, list] : refused.items()) {
        const Json* element = SyncQueueDao::listElement(list, id);
        if (!element)
            continue;
        const auto served = service.find(key);
        const Json* held = served == service.end() ? nullptr : SyncQueueDao::listElement(*served, id);
        if (!held)
            return std::nullopt;
        return std::make_pair(*element, *held);
    }
    return std::nullopt;
}

// A put-back's keep over a guess (guessing): known by its type.
struct GuessingKeep {
    SyncQueueDao::KeepLocal keep;
    bool operator()(sql::Connection& c, const QString& recordKey) const { return keep && keep(c, recordKey); }
};

} // namespace

void holdAsBefore(sql::Connection& c, const QString& recordKey, Json record) {
    for (const SyncQueueDao::WaitingChange& change : SyncQueueDao::changesOnItsWay(c, recordKey)) {
        SyncQueueDao::setHeldBefore(c, change.id, record);
        // Past a change that is not a set of fields, what the record held is not known.
        const Json fields = parsed(change.payload);
        if (!fields.is_object())
            return;
        for (const auto& [key, value] : fields.items())
            record[key] = value;
    }
}

bool correctOver(Json& fields, const Json& refused, const Json& service,
                 const std::map<std::string, Json>* setSince) {
    if (!fields.is_object() || !refused.is_object() || !service.is_object())
        return false;
    bool rewritten = false;
    for (const auto& [key, value] : refused.items()) {
        const auto field = fields.find(key);
        const auto held = service.find(key);
        if (key == "id" || field == fields.end() || *field != value || held == service.end() ||
            *held == value)
            continue;
        if (setSince)
            if (const auto before = setSince->find(key); before != setSince->end() && before->second == value)
                continue;
        *field = *held;
        rewritten = true;
    }
    return rewritten;
}

void correctElementsOver(sql::Connection& c, const QString& entityType, const QString& entityId,
                         const Json& refused, const Json& over) {
    if (!refused.is_object())
        return;
    for (const SyncQueueDao::WaitingChange& change :
         SyncQueueDao::changesOnItsWay(c, SyncQueueDao::recordKey(entityType, entityId))) {
        Json fields = parsed(change.payload);
        if (!fields.is_object())
            continue;
        bool rewritten = false;
        if (change.entityType != entityType) {
            // A record that follows the record's changes under its key (a parent).
            if (const auto element =
                    fields.contains("id") ? refusedElement(refused, over, fields["id"]) : std::nullopt)
                rewritten = correctOver(fields, element->first, element->second);
        } else if (change.fromForm) {
            // The lists a form sent whole: each record made over a refused value of it.
            for (const auto& [key, list] : refused.items()) {
                const auto field = fields.find(key);
                if (!list.is_array() || field == fields.end() || !field->is_array())
                    continue;
                for (Json& element : *field)
                    if (element.is_object() && element.contains("id"))
                        if (const auto held = refusedElement(refused, over, element["id"]))
                            rewritten = correctOver(element, held->first, held->second) || rewritten;
            }
        }
        if (rewritten)
            SyncQueueDao::setPayload(c, change.id, fields);
    }
}

std::optional<Json> underWaitingChanges(sql::Connection& c, const QString& entityType,
                                        const QString& entityId, Json record, const Json& refused,
                                        bool* othersWaiting, bool guess) {
    struct Waiting {
        qint64 id = 0;
        Json fields;
        bool fromForm = false;
    };
    std::vector<Waiting> waiting;
    correctElementsOver(c, entityType, entityId, refused, record);
    for (const SyncQueueDao::WaitingChange& change :
         SyncQueueDao::changesOnItsWay(c, SyncQueueDao::recordKey(entityType, entityId))) {
        if (change.entityType != entityType) {
            if (othersWaiting)
                *othersWaiting = true;
            continue;
        }
        if (change.operation == QStringLiteral("delete") || !change.payload)
            return std::nullopt;
        Json fields = parsed(change.payload);
        if (!fields.is_object())
            return std::nullopt;
        waiting.push_back({change.id, std::move(fields), change.fromForm});
    }
    const Json service = record;
    // What the waiting changes set so far: a value one of them set is theirs to carry on.
    std::map<std::string, Json> carried;
    for (Waiting& change : waiting) {
        // A form sends the record as it showed it, whatever fields it leaves out: a later change
        // carries the fields of the refused one it was made over. Those take the service's values,
        // or the later change would apply what was refused. A change of a few fields (a status)
        // sets each of them on purpose: it stands.
        if (change.fromForm && refused.is_object() && correctOver(change.fields, refused, service, &carried))
            SyncQueueDao::setPayload(c, change.id, change.fields);
        // What the store held before it is now the record put back with the changes before it: a
        // refusal of it later never goes back to what was refused before.
        if (!guess)
            SyncQueueDao::setHeldBefore(c, change.id, record);
        for (const auto& [key, value] : change.fields.items()) {
            carried[key] = value;
            record[key] = value;
        }
    }
    return record;
}

SyncQueueDao::KeepLocal guessing(SyncQueueDao::KeepLocal keep) {
    return GuessingKeep{std::move(keep)};
}

bool isGuessing(const SyncQueueDao::KeepLocal& keep) {
    return keep.target<GuessingKeep>() != nullptr;
}

SyncQueueDao::KeepLocal refusingWaiting(const SyncQueueDao& queue,
                                        std::function<QString(const QString& recordKey)> why) {
    return [&database = queue.attachedDatabase(), why = std::move(why)](sql::Connection& c,
                                                                        const QString& record) {
        const std::vector<SyncQueueDao::WaitingChange> changes = SyncQueueDao::changesOnItsWay(c, record);
        // A change of the record under way (being sent, held by its request) keeps it: its answer
        // settles it.
        for (const SyncQueueDao::WaitingChange& change : changes)
            if (change.underWay || SyncQueueDao::Hold::holds(database, change.id))
                return true;
        const QString type = record.section(QLatin1Char('\x1f'), 0, 0);
        const QString text = why ? why(record) : QString();
        for (const SyncQueueDao::WaitingChange& change : changes) {
            // What only followed a change (parents, instalments) goes with it, told as such; each
            // change of the record itself stays, refused, for its author to see.
            if (change.entityType != type)
                SyncQueueDao::refuseFollowUp(c, change.id);
            else {
                SyncQueueDao::move(c, change.id, Event::refused, text);
                SyncQueueDao::move(c, change.id, Event::putBack);
            }
        }
        if (!changes.empty())
            SyncQueueDao::announce();
        return false;
    };
}

} // namespace korvane
