#include "core/database/daos/sync_queue_dao.h"

#include "core/database/record_touches.h"
#include "framework/async/clock.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <map>
#include <utility>

namespace korvane {

namespace {

using RowState = SyncQueueDao::RowState;

struct StateName {
    RowState state;
    const char* name;
};
constexpr StateName kStateNames[] = {
    {RowState::pending, "pending"},          {RowState::failed, "failed"},
    {RowState::syncing, "syncing"},          {RowState::refused, "refused"},
    {RowState::refusedSeen, "refused_seen"}, {RowState::guessed, "guessed"},
    {RowState::guessedSeen, "guessed_seen"}, {RowState::putBack, "put_back"},
    {RowState::keptUnread, "kept_unread"},   {RowState::keptUnreadSeen, "kept_unread_seen"},
};

std::optional<RowState> stateNamed(const QString& name) {
    for (const StateName& s : kStateNames)
        if (name == QLatin1String(s.name))
            return s.state;
    return std::nullopt;
}

// Which states a query reads, as SQL over "status"; `alias` names the table in a statement over
// more than one.
QString inStates(std::initializer_list<RowState> states, const QString& alias = {}) {
    QStringList names;
    for (const RowState state : states)
        names << QLatin1Char('\'') + SyncQueueDao::stateName(state) + QLatin1Char('\'');
    const QString t = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    return QStringLiteral("(%1\"status\" IN (%2))").arg(t, names.join(QStringLiteral(", ")));
}

// Waiting for a run to send it.
const std::initializer_list<RowState> kSendable{RowState::pending, RowState::failed};
// A change still on its way: waiting to go or being sent (a row held by its request is "pending").
// A refused change holds nothing back but its read (kAwaitingRead).
const std::initializer_list<RowState> kOnItsWayStates{RowState::pending, RowState::failed, RowState::syncing};
// Refused, its put-back not done.
const std::initializer_list<RowState> kNotPutBack{RowState::refused, RowState::refusedSeen};
// Refused, the service's copy not read yet (or the put-back not done): the store may show what the
// service does not hold, and a change made over it may carry that. The later changes of its record
// wait for the read.
const std::initializer_list<RowState> kAwaitingReadStates{RowState::refused,    RowState::refusedSeen,
                                                          RowState::guessed,    RowState::guessedSeen,
                                                          RowState::keptUnread, RowState::keptUnreadSeen};
// Refused, its author not told yet.
const std::initializer_list<RowState> kUnseenRefusal{RowState::refused, RowState::guessed, RowState::keptUnread,
                                                     RowState::putBack};
const std::initializer_list<RowState> kRefusedStates{RowState::refused,     RowState::refusedSeen,
                                                     RowState::guessed,     RowState::guessedSeen,
                                                     RowState::keptUnread,  RowState::keptUnreadSeen,
                                                     RowState::putBack};

const QString kWaiting = inStates(kSendable);
QString onItsWay(const QString& alias = {}) {
    return inStates(kOnItsWayStates, alias);
}
const QString kOnItsWay = onItsWay();
const QString kAwaitingRead = inStates(kAwaitingReadStates);
const QString kOnItsWayOrAwaitingRead = QStringLiteral("(") + kOnItsWay + QStringLiteral(" OR ") + kAwaitingRead +
                                        QStringLiteral(")");
const QString kRefused = inStates(kRefusedStates);
const QString kRefusalUnseen = inStates(kUnseenRefusal);

sql::Condition stateIn(std::initializer_list<RowState> states) {
    std::vector<sql::SqlValue> names;
    for (const RowState state : states)
        names.emplace_back(SyncQueueDao::stateName(state));
    return sql::in(QStringLiteral("status"), std::move(names));
}

sql::Condition byId(qint64 id) {
    return sql::eq(QStringLiteral("id"), id);
}

// The order the changes were made in: a clock set back between two changes does not reorder them.
sql::OrderBy oldestFirst() {
    return {sql::asc(QStringLiteral("id"))};
}

using Event = SyncQueueDao::RowEvent;
using Move = SyncQueueDao::Move;

// The one table of transitions (SyncQueueDao's diagram, edge for edge): what a row in `from`
// becomes on `event`, with what the move counts. An event with no edge from a state leaves the row.
struct Edge {
    RowState from;
    Event event;
    Move move;
};
constexpr std::optional<RowState> kGone = std::nullopt;
const Edge kEdges[] = {
    // A send counts before its request leaves: a program ended meanwhile leaves a row the service
    // may hold.
    {RowState::pending, Event::take, {RowState::syncing, +1}},
    {RowState::failed, Event::take, {RowState::syncing, +1}},
    {RowState::syncing, Event::taken, {kGone}},
    // An online save's row, held by its request, its send counted when it was queued.
    {RowState::pending, Event::taken, {kGone}},
    // No answer: the service may hold it, the send stays counted.
    {RowState::pending, Event::unanswered, {RowState::failed, 0, true}},
    {RowState::syncing, Event::unanswered, {RowState::failed, 0, true}},
    {RowState::failed, Event::unanswered, {RowState::failed, 0, true}},
    // Answered as not taken: the service holds nothing of that send.
    {RowState::pending, Event::notTaken, {RowState::failed, -1, true}},
    {RowState::syncing, Event::notTaken, {RowState::failed, -1, true}},
    {RowState::syncing, Event::refused, {RowState::refused, -1, true}},
    // Refused unsent: a row the client cannot read, a record removed, a change a refused one led.
    {RowState::pending, Event::refused, {RowState::refused}},
    {RowState::failed, Event::refused, {RowState::refused}},
    {RowState::pending, Event::refusedTold, {RowState::refusedSeen, -1, true}},
    {RowState::refused, Event::putBackUnread, {RowState::guessed}},
    {RowState::refusedSeen, Event::putBackUnread, {RowState::guessedSeen}},
    // Kept as made, its read refused: read again until the service says whether it holds it.
    {RowState::refused, Event::keptUnread, {RowState::keptUnread}},
    {RowState::refusedSeen, Event::keptUnread, {RowState::keptUnreadSeen}},
    {RowState::guessed, Event::keptUnread, {RowState::keptUnread}},
    {RowState::guessedSeen, Event::keptUnread, {RowState::keptUnreadSeen}},
    {RowState::keptUnread, Event::putBackUnread, {RowState::guessed}},
    {RowState::keptUnreadSeen, Event::putBackUnread, {RowState::guessedSeen}},
    {RowState::refused, Event::putBack, {RowState::putBack}},
    {RowState::guessed, Event::putBack, {RowState::putBack}},
    {RowState::keptUnread, Event::putBack, {RowState::putBack}},
    // Put back and seen by its author, a refusal has nothing left to say.
    {RowState::refusedSeen, Event::putBack, {kGone}},
    {RowState::guessedSeen, Event::putBack, {kGone}},
    {RowState::keptUnreadSeen, Event::putBack, {kGone}},
    {RowState::refused, Event::seen, {RowState::refusedSeen}},
    {RowState::guessed, Event::seen, {RowState::guessedSeen}},
    {RowState::keptUnread, Event::seen, {RowState::keptUnreadSeen}},
    {RowState::putBack, Event::seen, {kGone}},
    {RowState::refusedSeen, Event::toldAgain, {RowState::refused}},
    {RowState::guessedSeen, Event::toldAgain, {RowState::guessed}},
    {RowState::keptUnreadSeen, Event::toldAgain, {RowState::keptUnread}},
};

// The events whose last error the row keeps: a failure, a refusal.
bool recordsError(Event event) {
    return event == Event::unanswered || event == Event::notTaken || event == Event::refused ||
           event == Event::refusedTold;
}

using OrderedJson = nlohmann::ordered_json;

// A list of records (a student's parents) takes the fields of the elements of `from` with the same
// id: a change of one of them (its own row's "before") says nothing of the others.
void layElements(OrderedJson& list, const OrderedJson& from) {
    for (OrderedJson& held : list)
        if (held.is_object() && held.contains("id"))
            if (const OrderedJson* element = SyncQueueDao::listElement(from, held["id"]))
                for (const auto& [field, value] : element->items())
                    held[field] = value;
}

// The fields `fields` of the record of row `id` as the later changes of the record on their way hold
// them before them (their "before", where they keep one); an empty object: the store held nothing
// of it.
void passOn(sql::Connection& c, qint64 id, const QString& key, const nlohmann::ordered_json& fields) {
    using Json = nlohmann::ordered_json;
    std::vector<std::pair<qint64, Json>> later;
    c.forEachRow(QStringLiteral("SELECT \"id\", \"held_before\" FROM \"sync_queue\" WHERE \"record_key\" = ? AND "
                                "\"id\" > ? AND \"held_before\" IS NOT NULL AND ") +
                     kOnItsWay,
                 {key, id}, [&](const sql::RowCursor& row) {
                     later.emplace_back(row.integer(0), Json::parse(row.utf8(1), nullptr, false));
                 });
    for (auto& [laterId, held] : later) {
        if (!held.is_object())
            continue;
        if (fields.empty())
            held = Json::object();
        for (const auto& [field, value] : fields.items()) {
            const auto list = held.find(field);
            if (list != held.end() && list->is_array() && value.is_array())
                layElements(*list, value);
            else
                held[field] = value;
        }
        c.execute(QStringLiteral("UPDATE \"sync_queue\" SET \"held_before\" = ? WHERE \"id\" = ?"),
                  {QString::fromStdString(held.dump()), laterId});
    }
}

// Row `id`'s record key and the object one of its JSON columns holds; nothing unless both are there.
std::optional<std::pair<QString, nlohmann::ordered_json>> keyAndObject(sql::Connection& c, qint64 id,
                                                                       const QString& column) {
    std::optional<std::pair<QString, nlohmann::ordered_json>> found;
    c.forEachRow(
        QStringLiteral("SELECT \"record_key\", \"%1\" FROM \"sync_queue\" WHERE \"id\" = ?").arg(column),
        {id}, [&found](const sql::RowCursor& row) {
            if (row.isNull(0) || row.isNull(1))
                return;
            auto object = nlohmann::ordered_json::parse(row.utf8(1), nullptr, false);
            if (object.is_object())
                found.emplace(row.text(0), std::move(object));
        });
    if (found && found->first.isEmpty())
        return std::nullopt;
    return found;
}

// A refused change goes back to what its record held before it; a later change of the record,
// written while it waited, kept that change's values as its own "before": they take the refused
// change's own, so that a later refusal never goes back to what was refused.
void passBeforeOn(sql::Connection& c, qint64 id) {
    if (auto before = keyAndObject(c, id, QStringLiteral("held_before")))
        passOn(c, id, before->first, before->second);
}

// A refused change the service may hold, nothing put back: the later changes of its record hold
// its values before them again, so that a later refusal never goes back to a guess. A list whose
// records follow the change under its key (a student's parents) went by their own rows, never
// with it: the service holds nothing of it from this change.
void passChangeOn(sql::Connection& c, qint64 id) {
    auto change = keyAndObject(c, id, QStringLiteral("payload"));
    if (!change)
        return;
    change->second.erase("id");
    std::vector<std::string> followed;
    for (const auto& [field, list] : change->second.items()) {
        if (!list.is_array())
            continue;
        for (const auto& element : list)
            if (element.is_object() && element.contains("id") && element["id"].is_string() &&
                c.queryValue(QStringLiteral("SELECT 1 FROM \"sync_queue\" WHERE \"record_key\" = ? AND \"entity_id\" = ? "
                                            "AND \"entity_type\" <> (SELECT \"entity_type\" FROM \"sync_queue\" "
                                            "WHERE \"id\" = ?) LIMIT 1"),
                             {change->first, QString::fromStdString(element["id"].get<std::string>()), id})
                    .isInteger()) {
                followed.push_back(field);
                break;
            }
    }
    for (const std::string& field : followed)
        change->second.erase(field);
    if (!change->second.empty())
        passOn(c, id, change->first, change->second);
}

// What followed a refused change of a record (a student's parents, instalments to generate: rows
// of another type under its record, before the record's next change of its own type) depends on
// it: it goes with it, so that it is neither sent alone nor taken for a later change that the
// put-back must keep. A follow-up (a row of another type than its record's) has none: the
// record's own later changes do not depend on it.
std::vector<qint64> refuseFollowUps(sql::Connection& c, qint64 id) {
    std::vector<qint64> followers;
    c.forEachRow(
        QStringLiteral("SELECT s.\"id\" FROM \"sync_queue\" AS s JOIN \"sync_queue\" AS r ON r.\"id\" = ?1 WHERE ") +
            inStates(kSendable, QStringLiteral("s")) +
            QStringLiteral(
                " AND s.\"id\" > r.\"id\" "
                "AND s.\"record_key\" = r.\"record_key\" AND s.\"entity_type\" <> r.\"entity_type\" "
                "AND substr(r.\"record_key\", 1, length(r.\"entity_type\") + 1) = r.\"entity_type\" || char(31) "
                "AND NOT EXISTS (SELECT 1 FROM \"sync_queue\" n WHERE n.\"record_key\" = s.\"record_key\" "
                "AND n.\"id\" > r.\"id\" AND n.\"id\" < s.\"id\" AND n.\"entity_type\" = r.\"entity_type\") "
                "ORDER BY s.\"id\""),
        {id}, [&followers](const sql::RowCursor& row) { followers.push_back(row.integer(0)); });
    for (const qint64 follower : followers)
        SyncQueueDao::refuseFollowUp(c, follower);
    return followers;
}

// Gives whether a row done took earlier refused changes of its record with it; adds to `followers`
// the rows a refused one took with it.
bool applyMark(sql::Connection& c, const SyncQueueDao::RowMark& m, std::vector<qint64>& followers) {
    switch (m.mark) {
    case SyncQueueDao::Mark::syncing:
        SyncQueueDao::move(c, m.id, Event::take);
        break;
    case SyncQueueDao::Mark::done:
        return !SyncQueueDao::settle(c, {m.id}).empty();
    case SyncQueueDao::Mark::failed:
    case SyncQueueDao::Mark::conflict: {
        const bool refused = m.refused || m.mark == SyncQueueDao::Mark::conflict;
        const Event event = refused ? Event::refused : m.notTaken ? Event::notTaken : Event::unanswered;
        const bool moved = SyncQueueDao::move(c, m.id, event, m.error);
        if (refused && moved) {
            const std::vector<qint64> taken = refuseFollowUps(c, m.id);
            followers.insert(followers.end(), taken.begin(), taken.end());
            passBeforeOn(c, m.id);
        }
        break;
    }
    }
    return false;
}

// The rows held by the live holds of this process, by store.
class HeldRows {
public:
    static HeldRows& instance() {
        static HeldRows rows;
        return rows;
    }
    void add(const void* database, qint64 id) {
        std::lock_guard lock(mutex_);
        ++rows_[{database, id}];
    }
    void remove(const void* database, qint64 id) {
        std::lock_guard lock(mutex_);
        const auto it = rows_.find({database, id});
        if (it != rows_.end() && --it->second == 0)
            rows_.erase(it);
    }
    bool contains(const void* database, qint64 id) const {
        std::lock_guard lock(mutex_);
        return rows_.count({database, id}) > 0;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::pair<const void*, qint64>, int> rows_;
};

state::StreamController<qint64>& queueChanges() {
    static state::StreamController<qint64> controller;
    return controller;
}

// Posted from any thread; counted from the UI thread once the writing job has ended.
void announceChange() {
    static std::atomic<qint64> count{0};
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    const qint64 number = ++count;
    QMetaObject::invokeMethod(
        application, [number] { queueChanges().add(number); }, Qt::QueuedConnection);
}

// Built outside the coroutines: g++ 12 destroys a braced temporary twice inside one.
std::vector<SyncQueueDao::RowMark> oneMark(qint64 id, SyncQueueDao::Mark mark,
                                           std::optional<QString> error = std::nullopt, bool refused = false) {
    SyncQueueDao::RowMark m;
    m.id = id;
    m.mark = mark;
    m.error = std::move(error);
    m.refused = refused;
    return {std::move(m)};
}

// A waiting row as a run's choice reads it.
struct QueuedChange {
    qint64 id = 0;
    QString entityType;
    QString record;
    std::optional<QString> author;
};

const QString kChangeColumns = QStringLiteral("\"id\", \"entity_type\", \"record_key\", \"author_id\"");

QueuedChange changeOf(const sql::RowCursor& row) {
    QueuedChange change;
    change.id = row.integer(0);
    change.entityType = row.text(1);
    change.record = row.isNull(2) ? QString() : row.text(2);
    if (!row.isNull(3))
        change.author = row.text(3);
    return change;
}

// Whether a row is the author's to send: its own, or one without an author that `unowned` allows.
bool ownedBy(const QueuedChange& change, const std::optional<QString>& author,
             const SyncQueueDao::UnownedAllowed& unowned) {
    if (change.author)
        return author && *change.author == *author;
    return !unowned || unowned(change.entityType);
}

// The waiting rows of one author (or of none), in the order made, read a page at a time from the
// author's index: another account's rows are never read.
class AuthorRows {
public:
    AuthorRows(sql::Connection& c, std::optional<QString> author, qint64 after)
        : c_(c)
        , author_(std::move(author))
        , after_(after) {}

    const QueuedChange* peek() {
        if (next_ >= page_.size() && !done_)
            fill();
        return next_ < page_.size() ? &page_[next_] : nullptr;
    }
    void pop() { ++next_; }

private:
    static constexpr qint64 pageSize = 256;

    void fill() {
        page_.clear();
        next_ = 0;
        const QString who =
            author_ ? QStringLiteral("\"author_id\" = ?") : QStringLiteral("\"author_id\" IS NULL");
        std::vector<sql::SqlValue> args;
        if (author_)
            args.emplace_back(*author_);
        args.emplace_back(after_);
        args.emplace_back(pageSize);
        c_.forEachRow(QStringLiteral("SELECT ") + kChangeColumns + QStringLiteral(" FROM \"sync_queue\" WHERE ") +
                          who +
                          QStringLiteral(" AND \"id\" > ? AND ") + kWaiting +
                          QStringLiteral(" ORDER BY \"id\" LIMIT ?"),
                      args, [this](const sql::RowCursor& row) { page_.push_back(changeOf(row)); });
        if (!page_.empty())
            after_ = page_.back().id;
        done_ = static_cast<qint64>(page_.size()) < pageSize;
    }

    sql::Connection& c_;
    std::optional<QString> author_;
    qint64 after_;
    std::vector<QueuedChange> page_;
    std::size_t next_ = 0;
    bool done_ = false;
};

// Whether an earlier change of the record is still on its way. The author's own would have been
// taken or held back before this row in the same walk; any other (another account's, one being sent
// or held by its request) must reach the service first; so must a refusal's read (kAwaitingRead).
bool behindEarlier(sql::Connection& c, const QString& record, qint64 id) {
    return c
        .queryValue(QStringLiteral("SELECT 1 FROM \"sync_queue\" WHERE \"record_key\" = ? AND \"id\" < ? AND ") +
                        kOnItsWayOrAwaitingRead + QStringLiteral(" LIMIT 1"),
                    {record, id})
        .isInteger();
}

// The rows of `author` and those without an author that meet `condition`, from the author index,
// in the order made.
std::pair<QString, std::vector<sql::SqlValue>> ownRows(const QString& columns, const QString& condition,
                                                       const std::optional<QString>& author) {
    QString sql = columns + QStringLiteral("\"author_id\" IS NULL") + condition;
    std::vector<sql::SqlValue> args;
    if (author) {
        sql = columns + QStringLiteral("\"author_id\" = ?") + condition + QStringLiteral(" UNION ALL ") + sql;
        args.emplace_back(*author);
    }
    return {sql + QStringLiteral(" ORDER BY 1"), std::move(args)};
}

} // namespace

SyncQueueDao::Hold::Hold(const AppDatabase& database)
    : database_(&database) {}

SyncQueueDao::Hold::~Hold() {
    for (qint64 id : ids_)
        HeldRows::instance().remove(database_, id);
}

void SyncQueueDao::Hold::add(qint64 id) {
    std::lock_guard lock(mutex_);
    if (ids_.insert(id).second)
        HeldRows::instance().add(database_, id);
}

void SyncQueueDao::Hold::release(const std::vector<qint64>& ids) {
    std::lock_guard lock(mutex_);
    for (qint64 id : ids) {
        if (ids_.erase(id) > 0)
            HeldRows::instance().remove(database_, id);
    }
}

std::vector<qint64> SyncQueueDao::Hold::ids() const {
    std::lock_guard lock(mutex_);
    return {ids_.begin(), ids_.end()};
}

bool SyncQueueDao::Hold::holds(const AppDatabase& database, qint64 id) {
    return HeldRows::instance().contains(&database, id);
}

QString SyncQueueDao::stateName(RowState state) {
    for (const StateName& s : kStateNames)
        if (s.state == state)
            return QString::fromLatin1(s.name);
    return {};
}

std::optional<SyncQueueDao::RowState> SyncQueueDao::stateOf(const SyncQueueRow& row) {
    return stateNamed(row.status());
}

bool SyncQueueDao::guessed(const SyncQueueRow& row) {
    const std::optional<RowState> state = stateOf(row);
    return state == RowState::guessed || state == RowState::guessedSeen;
}

bool SyncQueueDao::mayHaveReached(const SyncQueueRow& row) {
    return row.unansweredSends() > 0;
}

std::optional<SyncQueueDao::Move> SyncQueueDao::next(RowState from, RowEvent event) {
    for (const Edge& edge : kEdges)
        if (edge.from == from && edge.event == event)
            return edge.move;
    return std::nullopt;
}

bool SyncQueueDao::move(sql::Connection& c, qint64 id, RowEvent event, const std::optional<QString>& error) {
    std::optional<QString> name;
    c.forEachRow(QStringLiteral("SELECT \"status\" FROM \"sync_queue\" WHERE \"id\" = ?"), {id},
                 [&name](const sql::RowCursor& row) { name = row.text(0); });
    if (!name)
        return false;
    // A status no state has (a later program's) is left to that program.
    const std::optional<RowState> from = stateNamed(*name);
    if (!from)
        return false;
    const std::optional<Move> edge = next(*from, event);
    if (!edge)
        return false;
    if (!edge->to) {
        c.deleteWhere<SyncQueueTable>(byId(id));
        return true;
    }
    c.execute(QStringLiteral("UPDATE \"sync_queue\" SET \"status\" = ?1, "
                             "\"unanswered_sends\" = MAX(0, \"unanswered_sends\" + ?2), "
                             "\"retry_count\" = \"retry_count\" + ?3, "
                             "\"last_error\" = CASE WHEN ?4 THEN ?5 ELSE \"last_error\" END WHERE \"id\" = ?6"),
              {stateName(*edge->to), qint64(edge->sends), qint64(edge->failure ? 1 : 0), recordsError(event),
               error ? sql::SqlValue(*error) : sql::SqlValue(), id});
    return true;
}

SyncQueueDao::SyncQueueDao(AppDatabase& database, std::optional<QString> author)
    : database_(database)
    , author_(std::move(author)) {}

// `sent`: its request leaves now (an online save's): its send counts already.
static SyncQueueTableCompanion pendingRow(const SyncQueueDao::NewOperation& operation,
                                          const std::optional<QString>& author, bool sent = false) {
    const qint64 stamp = async::clock().epochMicroseconds() / 1000;
    SyncQueueTableCompanion row = SyncQueueTableCompanion::insert(
        operation.entityType, operation.entityId, operation.operation, stamp, {}, operation.payload, {}, {}, {},
        author, std::optional<QString>(operation.key()));
    if (sent)
        row.unansweredSends = 1;
    return row;
}

QString SyncQueueDao::followedRefusedText() {
    return QStringLiteral("Non envoyée : la modification qu'elle suivait a été refusée par le serveur.");
}

QString SyncQueueDao::recordKey(const QString& entityType, const QString& entityId) {
    return entityType + QLatin1Char('\x1f') + entityId;
}

// Written as the store's opening writes the key of a grade queued before keys were recorded.
QString SyncQueueDao::gradeKey(const QString& eleveId, const QString& matiereClasseId,
                               const QString& periodeId) {
    return QStringLiteral("note") + QLatin1Char('\x1f') + eleveId + QLatin1Char('\x1f') + matiereClasseId +
           QLatin1Char('\x1f') + periodeId;
}

state::Stream<qint64> SyncQueueDao::changes() {
    return queueChanges().stream();
}

QCoro::Task<qint64> SyncQueueDao::enqueue(NewOperation operation) {
    if (operation.fromForm) {
        auto job = database_.transaction(
            [self = *this, operation = std::move(operation)](sql::Connection& c) { return self.enqueue(c, operation); });
        co_return co_await std::move(job);
    }
    RecordTouches::touch(&database_, operation.key());
    auto insert = database_.insert(pendingRow(operation, author_));
    const qint64 id = co_await std::move(insert);
    announceChange();
    co_return id;
}

qint64 SyncQueueDao::enqueue(sql::Connection& c, const NewOperation& operation, Hold* hold) const {
    const qint64 id = c.insert(pendingRow(operation, author_, hold != nullptr));
    if (operation.fromForm)
        c.execute(QStringLiteral("UPDATE \"sync_queue\" SET \"whole_record\" = 1 WHERE \"id\" = ?"), {id});
    // A refresh whose request left before this change removes nothing of the record.
    RecordTouches::touch(&database_, operation.key());
    // Held before the transaction commits: no run's read, a later job, sees the row unheld.
    if (hold)
        hold->add(id);
    announceChange();
    return id;
}

QCoro::Task<void> SyncQueueDao::settleHeld(std::shared_ptr<Hold> hold, bool taken) {
    if (!hold)
        co_return;
    const std::vector<qint64> ids = hold->ids();
    if (ids.empty())
        co_return;
    auto job = database_.transaction([ids, taken](sql::Connection& c) {
        if (taken) {
            settle(c, ids);
            return;
        }
        // Refused, told on its page, with nothing of its own to put back: it goes.
        for (qint64 id : ids)
            if (SyncQueueDao::move(c, id, Event::refusedTold))
                SyncQueueDao::move(c, id, Event::putBack);
    });
    co_await std::move(job);
    hold->release(ids);
    announceChange();
}

QCoro::Task<void> SyncQueueDao::refuseHeld(std::shared_ptr<Hold> hold, QString refusal) {
    if (!hold)
        co_return;
    const std::vector<qint64> ids = hold->ids();
    if (ids.empty())
        co_return;
    auto job = database_.transaction([ids, refusal](sql::Connection& c) {
        // The page tells its author: the sync button has nothing to show of it.
        for (qint64 id : ids)
            if (SyncQueueDao::move(c, id, Event::refusedTold, refusal))
                passBeforeOn(c, id);
    });
    co_await std::move(job);
    announceChange();
}

QCoro::Task<void> SyncQueueDao::forgetHeld(std::shared_ptr<Hold> hold) {
    if (!hold)
        co_return;
    const std::vector<qint64> ids = hold->ids();
    if (ids.empty())
        co_return;
    auto job = database_.transaction([ids](sql::Connection& c) {
        // Told on its page: a row put back was seen. One its put-back left for a read stays.
        for (qint64 id : ids)
            if (!c.select<SyncQueueTable>(byId(id) && stateIn({RowState::putBack})).empty())
                SyncQueueDao::move(c, id, Event::seen);
    });
    co_await std::move(job);
    hold->release(ids);
    announceChange();
}

QCoro::Task<void> SyncQueueDao::noteSentUnanswered(std::shared_ptr<Hold> hold, bool notTaken) {
    if (!hold)
        co_return;
    const std::vector<qint64> ids = hold->ids();
    if (ids.empty())
        co_return;
    auto job = database_.transaction([ids, notTaken](sql::Connection& c) {
        for (qint64 id : ids)
            SyncQueueDao::move(c, id, notTaken ? Event::notTaken : Event::unanswered);
    });
    co_await std::move(job);
}

QCoro::Task<void> SyncQueueDao::keepBefore(std::vector<std::pair<qint64, QString>> before) {
    if (before.empty())
        co_return;
    auto job = database_.transaction([before = std::move(before)](sql::Connection& c) {
        for (const auto& [id, record] : before) {
            c.execute(QStringLiteral("UPDATE \"sync_queue\" SET \"held_before\" = ? WHERE \"id\" = ?"), {record, id});
            // An earlier change of the record refused and not yet put back: the store still held
            // its refused values, so its own "before" is this change's, as if it had passed it on.
            std::vector<qint64> refused;
            c.forEachRow(QStringLiteral("SELECT \"id\" FROM \"sync_queue\" WHERE ") + inStates(kNotPutBack) +
                             QStringLiteral(" AND \"held_before\" IS NOT NULL AND \"id\" < ?1 AND \"record_key\" = "
                                        "(SELECT \"record_key\" FROM \"sync_queue\" WHERE \"id\" = ?1) ORDER BY \"id\" DESC"),
                         {id}, [&refused](const sql::RowCursor& row) { refused.push_back(row.integer(0)); });
            for (const qint64 earlier : refused)
                passBeforeOn(c, earlier);
        }
    });
    co_await std::move(job);
}

QString SyncQueueDao::mayHoldText() {
    return QStringLiteral("Le serveur n'a pas pu être relu et a peut-être déjà reçu cette modification lors d'un "
                          "envoi précédent : ce poste la garde telle quelle jusqu'à la prochaine lecture du serveur.");
}

QCoro::Task<void> SyncQueueDao::markSettled(std::vector<qint64> ids, std::vector<qint64> guessed,
                                            std::vector<qint64> kept, std::vector<qint64> removed) {
    if (ids.empty() && guessed.empty() && kept.empty())
        co_return;
    auto job = database_.transaction([ids = std::move(ids), guessed = std::move(guessed), kept = std::move(kept),
                                      removed = std::move(removed)](sql::Connection& c) {
        // Said once, before the row moves: one its author has seen would go without it. Seen or
        // not, the author is told again.
        for (qint64 id : kept) {
            const bool said = c.queryValue(QStringLiteral("SELECT 1 FROM \"sync_queue\" WHERE \"id\" = ? AND "
                                                          "substr(\"last_error\", -length(?2)) = ?2"),
                                           {id, mayHoldText()})
                                  .isInteger();
            if (!said) {
                c.execute(QStringLiteral("UPDATE \"sync_queue\" SET \"last_error\" = CASE WHEN \"last_error\" IS NULL "
                                         "OR \"last_error\" = '' THEN ?1 ELSE \"last_error\" || ' ' || ?1 END "
                                         "WHERE \"id\" = ?2"),
                          {mayHoldText(), id});
                SyncQueueDao::move(c, id, Event::toldAgain);
            }
            passChangeOn(c, id);
            SyncQueueDao::move(c, id, Event::keptUnread);
        }
        for (qint64 id : guessed)
            SyncQueueDao::move(c, id, Event::putBackUnread);
        // Read at last: the refusal no longer waits for a read. A record kept or put back on a
        // guess and now removed: its author sees the refusal again, in the service's
        // words.
        for (qint64 id : ids)
            c.execute(QStringLiteral("UPDATE \"sync_queue\" SET \"last_error\" = rtrim(substr(\"last_error\", 1, "
                                     "length(\"last_error\") - length(?1))) WHERE \"id\" = ?2 AND "
                                     "substr(\"last_error\", -length(?1)) = ?1"),
                      {mayHoldText(), id});
        for (qint64 id : removed)
            if (!c.select<SyncQueueTable>(byId(id) && stateIn({RowState::guessedSeen, RowState::keptUnreadSeen}))
                     .empty())
                SyncQueueDao::move(c, id, Event::toldAgain);
        for (qint64 id : ids)
            SyncQueueDao::move(c, id, Event::putBack);
    });
    co_await std::move(job);
}

QCoro::Task<std::vector<SyncQueueRow>> SyncQueueDao::unsettled() {
    auto job = database_.run([&database = database_](sql::Connection& c) {
        std::vector<SyncQueueRow> rows = c.select<SyncQueueTable>(stateIn(kAwaitingReadStates), oldestFirst());
        // A row this process settles now (an online save's refusal under way) is left to it.
        std::erase_if(rows, [&database](const SyncQueueRow& row) { return Hold::holds(database, row.id()); });
        return rows;
    });
    co_return co_await std::move(job);
}

std::vector<qint64> SyncQueueDao::settle(sql::Connection& c, const std::vector<qint64>& ids) {
    std::vector<qint64> overRefused;
    for (qint64 id : ids) {
        std::vector<qint64> earlier;
        c.forEachRow(QStringLiteral("SELECT \"id\" FROM \"sync_queue\" WHERE ") + kRefused +
                         QStringLiteral(" AND \"id\" < ?1 AND \"record_key\" = (SELECT \"record_key\" FROM "
                                        "\"sync_queue\" WHERE \"id\" = ?1)"),
                     {id}, [&earlier](const sql::RowCursor& row) { earlier.push_back(row.integer(0)); });
        // Never put back over the later change: each counts as put back, so one its author has not
        // seen yet stays in the list until seen.
        for (qint64 refused : earlier)
            SyncQueueDao::move(c, refused, Event::putBack);
        if (!earlier.empty())
            overRefused.push_back(id);
        SyncQueueDao::move(c, id, Event::taken);
    }
    return overRefused;
}

const nlohmann::ordered_json* SyncQueueDao::listElement(const nlohmann::ordered_json& list,
                                                       const nlohmann::ordered_json& id) {
    if (!list.is_array())
        return nullptr;
    for (const nlohmann::ordered_json& e : list)
        if (e.is_object() && e.contains("id") && e["id"] == id)
            return &e;
    return nullptr;
}

void SyncQueueDao::refuseFollowUp(sql::Connection& c, qint64 id) {
    if (move(c, id, Event::refused, followedRefusedText()))
        move(c, id, Event::putBack);
}

void SyncQueueDao::announce() {
    announceChange();
}

std::vector<SyncQueueDao::WaitingChange> SyncQueueDao::changesOnItsWay(sql::Connection& c, const QString& recordKey) {
    std::vector<WaitingChange> changes;
    c.forEachRow(QStringLiteral("SELECT \"id\", \"entity_type\", \"operation\", \"payload\", \"whole_record\", "
                                "\"status\" FROM \"sync_queue\" WHERE \"record_key\" = ? AND ") +
                     kOnItsWay + QStringLiteral(" ORDER BY \"id\""),
                 {recordKey}, [&changes](const sql::RowCursor& row) {
                     WaitingChange change;
                     change.id = row.integer(0);
                     change.entityType = row.text(1);
                     change.operation = row.text(2);
                     if (!row.isNull(3))
                         change.payload = row.text(3);
                     change.fromForm = row.integer(4) != 0;
                     change.underWay = row.text(5) == stateName(RowState::syncing);
                     changes.push_back(std::move(change));
                 });
    return changes;
}

void SyncQueueDao::setPayload(sql::Connection& c, qint64 id, const nlohmann::ordered_json& fields) {
    c.execute(QStringLiteral("UPDATE \"sync_queue\" SET \"payload\" = ? WHERE \"id\" = ?"),
              {QString::fromStdString(fields.dump()), id});
}

void SyncQueueDao::setHeldBefore(sql::Connection& c, qint64 id, const nlohmann::ordered_json& record) {
    c.execute(QStringLiteral("UPDATE \"sync_queue\" SET \"held_before\" = ? WHERE \"id\" = ?"),
              {QString::fromStdString(record.dump()), id});
}

SyncQueueDao::KeepLocal SyncQueueDao::keepWaiting(std::shared_ptr<Hold> except) const {
    std::vector<std::shared_ptr<Hold>> holds;
    if (except)
        holds.push_back(std::move(except));
    return keepWaiting(std::move(holds));
}

SyncQueueDao::KeepLocal SyncQueueDao::keepWaiting(std::vector<std::shared_ptr<Hold>> except) const {
    std::erase(except, nullptr);
    return [except = std::move(except)](sql::Connection& c, const QString& record) {
        bool kept = false;
        c.forEachRow(QStringLiteral("SELECT \"id\" FROM \"sync_queue\" WHERE \"record_key\" = ? AND ") + kOnItsWay,
                     {record}, [&](const sql::RowCursor& row) {
                         if (kept)
                             return;
                         const qint64 id = row.integer(0);
                         kept = std::none_of(except.begin(), except.end(), [id](const std::shared_ptr<Hold>& hold) {
                             const std::vector<qint64> own = hold->ids();
                             return std::find(own.begin(), own.end(), id) != own.end();
                         });
                     });
        return kept;
    };
}

QCoro::Task<QSet<QString>> SyncQueueDao::waitingIds(QString entityType) {
    auto job = database_.run([entityType = std::move(entityType)](sql::Connection& c) {
        QSet<QString> ids;
        // The type's keys are one range of the record index.
        c.forEachRow(QStringLiteral("SELECT DISTINCT \"entity_id\" FROM \"sync_queue\" WHERE \"record_key\" >= ? "
                                    "AND \"record_key\" < ? AND \"entity_type\" = ? AND ") +
                         kOnItsWay,
                     {entityType + QLatin1Char('\x1f'), entityType + QLatin1Char('\x20'), entityType},
                     [&ids](const sql::RowCursor& row) { ids.insert(row.text(0)); });
        return ids;
    });
    co_return co_await std::move(job);
}

QCoro::Task<QSet<QString>> SyncQueueDao::waitingKeys() {
    auto job = database_.run([](sql::Connection& c) {
        QSet<QString> keys;
        c.forEachRow(QStringLiteral("SELECT DISTINCT \"record_key\" FROM \"sync_queue\" WHERE ") + kOnItsWay, {},
                     [&keys](const sql::RowCursor& row) { keys.insert(row.text(0)); });
        return keys;
    });
    co_return co_await std::move(job);
}

std::vector<SyncQueueRow> SyncQueueDao::notYetHeld(sql::Connection& c, const QString& entityType) {
    // The type's keys are one range of the record index.
    return c.select<SyncQueueTable>(
        sql::ge(QStringLiteral("record_key"), entityType + QLatin1Char('\x1f')) &&
            sql::lt(QStringLiteral("record_key"), entityType + QLatin1Char('\x20')) &&
            sql::eq(QStringLiteral("entity_type"), entityType) &&
            (stateIn(kOnItsWayStates) || stateIn(kAwaitingReadStates)),
        oldestFirst());
}

QCoro::Task<std::vector<SyncQueueRow>> SyncQueueDao::findPending(qint64 limit) {
    auto select = database_.select(syncQueueTable(), stateIn(kSendable), oldestFirst(), limit);
    co_return co_await std::move(select);
}

QCoro::Task<SyncQueueDao::Batch> SyncQueueDao::nextBatch(qint64 limit, UnownedAllowed unowned,
                                                        std::set<QString> heldBack, qint64 after) {
    auto job = database_.run([&database = database_, author = author_, unowned = std::move(unowned),
                              heldBack = std::move(heldBack), limit, after](sql::Connection& c) {
        Batch batch;
        batch.resumeAfter = after;
        std::set<QString> chosenRecords;
        std::vector<qint64> chosen;
        // The first row left for a later batch because its record already has one in this one.
        std::optional<qint64> firstLeft;
        // The author's rows and those without one, merged in the order made.
        std::optional<AuthorRows> own;
        if (author)
            own.emplace(c, author, after);
        AuthorRows unownedRows(c, std::nullopt, after);
        while (static_cast<qint64>(chosen.size()) < limit) {
            const QueuedChange* a = own ? own->peek() : nullptr;
            const QueuedChange* b = unownedRows.peek();
            if (!a && !b)
                break;
            const bool fromOwn = a && (!b || a->id < b->id);
            const QueuedChange change = fromOwn ? *a : *b;
            fromOwn ? own->pop() : unownedRows.pop();
            batch.resumeAfter = change.id;
            if (heldBack.count(change.record) || batch.heldBack.count(change.record))
                continue;
            if (chosenRecords.count(change.record)) {
                if (!firstLeft)
                    firstLeft = change.id;
                continue;
            }
            if (!ownedBy(change, author, unowned) || Hold::holds(database, change.id)) {
                batch.heldBack.insert(change.record);
                continue;
            }
            if (behindEarlier(c, change.record, change.id)) {
                batch.heldBack.insert(change.record);
                continue;
            }
            chosenRecords.insert(change.record);
            chosen.push_back(change.id);
        }
        if (firstLeft)
            batch.resumeAfter = *firstLeft - 1;
        if (chosen.empty())
            return batch;
        std::vector<sql::SqlValue> ids(chosen.begin(), chosen.end());
        batch.rows = c.select<SyncQueueTable>(sql::in(QStringLiteral("id"), std::move(ids)), oldestFirst());
        return batch;
    });
    co_return co_await std::move(job);
}

QCoro::Task<std::vector<SyncQueueRow>> SyncQueueDao::findOwnPending(qint64 limit, UnownedAllowed unowned) {
    auto batch = nextBatch(limit, std::move(unowned));
    Batch taken = co_await std::move(batch);
    co_return std::move(taken.rows);
}

QCoro::Task<QStringList> SyncQueueDao::unownedTypes() {
    auto job = database_.run([](sql::Connection& c) {
        QStringList types;
        const auto rows = c.query(QStringLiteral("SELECT DISTINCT \"entity_type\" FROM \"sync_queue\" WHERE "
                                                 "\"author_id\" IS NULL AND ") +
                                      kWaiting + QStringLiteral(" ORDER BY \"entity_type\""),
                                  {});
        for (const auto& row : rows) {
            if (row.at(0).isText())
                types << row.at(0).text();
        }
        return types;
    });
    co_return co_await std::move(job);
}

QCoro::Task<SyncQueueDao::OwnState> SyncQueueDao::ownState(UnownedAllowed unowned) {
    auto job = database_.run([author = author_, unowned = std::move(unowned)](sql::Connection& c) {
        OwnState state;
        // The author's rows and those without one, from the author index.
        const QString columns = QStringLiteral(
            "SELECT \"id\", \"entity_type\", \"author_id\", \"status\", \"last_error\" FROM \"sync_queue\" WHERE ");
        // A refusal its author has seen holds nothing.
        const QString states = QStringLiteral(" AND (") + kOnItsWay + QStringLiteral(" OR ") + kRefusalUnseen +
                               QStringLiteral(")");
        const auto [sql, args] = ownRows(columns, states, author);
        c.forEachRow(sql, args, [&](const sql::RowCursor& row) {
            QueuedChange change;
            change.entityType = row.text(1);
            if (!row.isNull(2))
                change.author = row.text(2);
            if (!ownedBy(change, author, unowned))
                return;
            const std::optional<RowState> rowState = stateNamed(row.text(3));
            if (rowState && std::find(kOnItsWayStates.begin(), kOnItsWayStates.end(), *rowState) !=
                                kOnItsWayStates.end()) {
                ++state.waiting;
                return;
            }
            if (state.refused++ == 0 && !row.isNull(4))
                state.firstRefusal = row.text(4);
        });
        if (!author)
            return state;
        // The author's waiting changes with an earlier one of their record by another account: the
        // others' rows first (few), each record's later rows by the record index.
        std::set<qint64> held;
        const QString heldRows =
            QStringLiteral(
                "SELECT s.\"id\", COALESCE(k.\"name\", '') FROM \"sync_queue\" o "
                "CROSS JOIN \"sync_queue\" s ON s.\"record_key\" = o.\"record_key\" AND s.\"id\" > o.\"id\" "
                "LEFT JOIN \"known_accounts\" k ON k.\"id\" = o.\"author_id\" "
                "WHERE o.\"author_id\" IS NOT NULL AND o.\"author_id\" <> ?1 AND s.\"author_id\" = ?1 AND ") +
            onItsWay(QStringLiteral("o")) + QStringLiteral(" AND ") + onItsWay(QStringLiteral("s")) +
            QStringLiteral(" ORDER BY s.\"id\", o.\"id\"");
        c.forEachRow(heldRows, {*author}, [&](const sql::RowCursor& row) {
            if (held.insert(row.integer(0)).second && held.size() == 1)
                state.heldFor = row.text(1);
        });
        state.heldBehindOthers = static_cast<qint64>(held.size());
        // The others waiting behind a refusal of their record still to be read; one behind another
        // account's change is told so already.
        const QString behindRefusal =
            QStringLiteral("SELECT DISTINCT s.\"id\" FROM \"sync_queue\" s JOIN \"sync_queue\" o ON "
                           "o.\"record_key\" = s.\"record_key\" AND o.\"id\" < s.\"id\" "
                           "WHERE s.\"author_id\" = ? AND ") +
            onItsWay(QStringLiteral("s")) + QStringLiteral(" AND ") +
            inStates(kAwaitingReadStates, QStringLiteral("o"));
        c.forEachRow(behindRefusal, {*author}, [&](const sql::RowCursor& row) {
            if (!held.contains(row.integer(0)))
                ++state.heldBehindRefusal;
        });
        return state;
    });
    co_return co_await std::move(job);
}

QCoro::Task<std::vector<SyncQueueDao::Refusal>> SyncQueueDao::ownRefusals(UnownedAllowed unowned) {
    auto job = database_.run([author = author_, unowned = std::move(unowned)](sql::Connection& c) {
        std::vector<Refusal> refusals;
        const QString columns = QStringLiteral(
            "SELECT \"id\", \"entity_type\", \"author_id\", \"entity_id\", \"operation\", \"payload\", "
            "\"record_key\", COALESCE(\"last_error\", ''), \"timestamp\", \"held_before\" FROM \"sync_queue\" WHERE ");
        const QString refused = QStringLiteral(" AND ") + kRefusalUnseen;
        const auto [sql, args] = ownRows(columns, refused, author);
        c.forEachRow(sql, args, [&](const sql::RowCursor& row) {
            QueuedChange change;
            change.entityType = row.text(1);
            if (!row.isNull(2))
                change.author = row.text(2);
            if (!ownedBy(change, author, unowned))
                return;
            Refusal refusal;
            refusal.id = row.integer(0);
            refusal.entityType = change.entityType;
            refusal.entityId = row.text(3);
            refusal.operation = row.text(4);
            if (!row.isNull(5))
                refusal.payload = row.text(5);
            if (!row.isNull(6))
                refusal.recordKey = row.text(6);
            refusal.words = row.text(7);
            refusal.madeAt = row.integer(8);
            if (!row.isNull(9))
                refusal.heldBefore = row.text(9);
            refusals.push_back(std::move(refusal));
        });
        return refusals;
    });
    co_return co_await std::move(job);
}

QCoro::Task<void> SyncQueueDao::markRefusalsSeen(std::vector<qint64> ids) {
    if (ids.empty())
        co_return;
    auto job = database_.transaction([ids = std::move(ids)](sql::Connection& c) {
        // Seen and put back, a refusal goes.
        for (const qint64 id : ids)
            SyncQueueDao::move(c, id, Event::seen);
    });
    co_await std::move(job);
    // The button counts again: a refusal seen no longer holds it.
    announceChange();
}

QCoro::Task<SyncQueueDao::OthersWaiting> SyncQueueDao::countWaitingForOthers() {
    auto job = database_.run([author = author_](sql::Connection& c) {
        QString sql =
            QStringLiteral("SELECT COALESCE(SUM(") + kOnItsWay +
            QStringLiteral("), 0), COUNT(DISTINCT CASE WHEN ") + kOnItsWay +
            QStringLiteral(" THEN \"author_id\" END), COALESCE(SUM(") + kRefusalUnseen +
            QStringLiteral("), 0) FROM \"sync_queue\" WHERE \"author_id\" IS NOT NULL");
        std::vector<sql::SqlValue> args;
        if (author) {
            sql += QStringLiteral(" AND \"author_id\" <> ?");
            args.emplace_back(*author);
        }
        OthersWaiting counted;
        c.forEachRow(sql, args, [&counted](const sql::RowCursor& row) {
            counted.changes = row.integer(0);
            counted.accounts = row.integer(1);
            counted.refused = row.integer(2);
        });
        return counted;
    });
    co_return co_await std::move(job);
}

bool SyncQueueDao::hasWaiting(sql::Connection& c, const QString& entityType, const QString& entityId,
                              const QString& operation) const {
    const sql::Condition where =
        sql::eq(QStringLiteral("entity_type"), entityType) &&
        sql::eq(QStringLiteral("entity_id"), entityId) && sql::eq(QStringLiteral("operation"), operation) &&
        stateIn(kSendable);
    return !c.select<SyncQueueTable>(where, {}, 1).empty();
}

bool SyncQueueDao::hasWaitingChange(sql::Connection& c, const QString& recordKey) const {
    return c
        .queryValue(QStringLiteral("SELECT 1 FROM \"sync_queue\" WHERE \"record_key\" = ? AND ") +
                        kOnItsWayOrAwaitingRead +
                        QStringLiteral(" LIMIT 1"),
                    {recordKey})
        .isInteger();
}

bool SyncQueueDao::awaitsRefusalRead(sql::Connection& c, const QString& recordKey) const {
    return c
        .queryValue(QStringLiteral("SELECT 1 FROM \"sync_queue\" WHERE \"record_key\" = ? AND ") + kAwaitingRead +
                        QStringLiteral(" LIMIT 1"),
                    {recordKey})
        .isInteger();
}

std::optional<QString> SyncQueueDao::otherAccountAhead(sql::Connection& c, const QString& recordKey) const {
    QString statement = QStringLiteral("SELECT COALESCE(k.\"name\", '') FROM \"sync_queue\" q "
                                       "LEFT JOIN \"known_accounts\" k ON k.\"id\" = q.\"author_id\" "
                                       "WHERE q.\"record_key\" = ? AND q.\"author_id\" IS NOT NULL AND ") +
                        onItsWay(QStringLiteral("q"));
    std::vector<sql::SqlValue> args{recordKey};
    if (author_) {
        statement += QStringLiteral(" AND q.\"author_id\" <> ?");
        args.emplace_back(*author_);
    }
    std::optional<QString> name;
    c.forEachRow(statement + QStringLiteral(" ORDER BY q.\"id\" LIMIT 1"), args,
                 [&name](const sql::RowCursor& row) { name = row.text(0); });
    return name;
}

QCoro::Task<bool> SyncQueueDao::hasWaitingChange(QString recordKey) {
    auto job = database_.run([self = *this, recordKey = std::move(recordKey)](sql::Connection& c) {
        return self.hasWaitingChange(c, recordKey);
    });
    co_return co_await std::move(job);
}

QCoro::Task<bool> SyncQueueDao::hasWaiting(QString entityType, QString entityId, QString operation) {
    auto job =
        database_.run([self = *this, entityType = std::move(entityType), entityId = std::move(entityId),
                       operation = std::move(operation)](sql::Connection& c) {
            return self.hasWaiting(c, entityType, entityId, operation);
        });
    co_return co_await std::move(job);
}

QCoro::Task<void> SyncQueueDao::markSyncing(qint64 id) {
    auto run = markAll(oneMark(id, Mark::syncing));
    co_await std::move(run);
}

QCoro::Task<void> SyncQueueDao::markDone(qint64 id) {
    auto run = markAll(oneMark(id, Mark::done));
    co_await std::move(run);
}

QCoro::Task<void> SyncQueueDao::markFailed(qint64 id, std::optional<QString> error, bool refused) {
    auto run = markAll(oneMark(id, Mark::failed, std::move(error), refused));
    co_await std::move(run);
}

QCoro::Task<void> SyncQueueDao::markConflict(qint64 id, std::optional<QString> error) {
    auto run = markAll(oneMark(id, Mark::conflict, std::move(error)));
    co_await std::move(run);
}

QCoro::Task<SyncQueueDao::Marked> SyncQueueDao::markAll(std::vector<RowMark> marks) {
    if (marks.empty())
        co_return Marked{};
    auto job = [marks = std::move(marks)](sql::Connection& c) {
        Marked marked;
        std::vector<qint64> followers;
        for (const RowMark& m : marks)
            if (applyMark(c, m, followers))
                marked.overRefused.push_back(m.id);
        for (const qint64 id : followers)
            for (SyncQueueRow& row : c.select<SyncQueueTable>(byId(id)))
                marked.followersRefused.push_back(std::move(row));
        return marked;
    };
    auto transaction = database_.transaction(std::move(job));
    Marked marked = co_await std::move(transaction);
    // What counts the queue counts again: the button counts down while a run drains it.
    announceChange();
    co_return marked;
}

QCoro::Task<std::vector<qint64>> SyncQueueDao::failInterrupted(QString error) {
    auto job = [&database = database_, error = std::move(error)](sql::Connection& c) {
        std::vector<qint64> failed;
        const auto rows = c.select<SyncQueueTable>(stateIn({RowState::syncing}),
                                                   {sql::asc(QStringLiteral("id"))});
        for (const SyncQueueRow& row : rows) {
            if (Hold::holds(database, row.id()))
                continue;
            SyncQueueDao::move(c, row.id(), Event::unanswered, error);
            failed.push_back(row.id());
        }
        return failed;
    };
    auto transaction = database_.transaction(std::move(job));
    co_return co_await std::move(transaction);
}

} // namespace korvane
