/*
 * Runs SQL on one SQLite database through cached prepared statements. Free SQL is cached by its
 * text, while typed inserts and upserts are cached by table, operation and set of columns. Each
 * run follows the same path: fetch the statement, arrange its reset, bind the values from 1
 * upwards, then step to the end. Transactions nest through depth_, the outermost one using BEGIN
 * and the inner ones savepoints.
 */
#include "framework/sql/connection.h"

#include "framework/log/logger.h"
#include "framework/sql/sql_exception.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QStringList>

#include <deque>
#include <string>

#include <sqlite3.h>

namespace korvane::sql {

namespace {

// Part of the typed cache key, so an insert and an upsert of the same columns keep separate
// statements.
enum TypedOp { OpInsert = 0, OpInsertOrReplace = 1, OpUpsert = 2 };

// Leaves a cached statement ready for its next use, whatever happened while it ran.
class ResetOnExit {
public:
    explicit ResetOnExit(SQLite::Statement& st)
        : st_(st) {}
    // Every use binds every parameter again, so the bindings need no clearing.
    ~ResetOnExit() { st_.tryReset(); }

private:
    // The statement belongs to a cache and must stay there until this object is gone.
    SQLite::Statement& st_;
};

QString columnList(const TableInfo& table, const ColumnMap& map) {
    QStringList names;
    for (const auto& e : map)
        names << quotedColumnName(table, e);
    return names.join(QStringLiteral(", "));
}

QString insertSql(const TableInfo& table, const ColumnMap& map, InsertMode mode) {
    const QString verb = mode == InsertMode::InsertOrReplace ? QStringLiteral("INSERT OR REPLACE INTO ")
                                                             : QStringLiteral("INSERT INTO ");
    // SQLite does not accept an empty column list, so a row made only of defaults has its own
    // form.
    if (map.empty())
        return verb + table.quotedName() + QStringLiteral(" DEFAULT VALUES");
    return verb + table.quotedName() + QStringLiteral(" (") + columnList(table, map) +
           QStringLiteral(") VALUES (") + placeholders(map.size()) + QLatin1Char(')');
}

// For key "id" and columns id and name, this adds ON CONFLICT ("id") DO UPDATE SET "id" =
// excluded."id", "name" = excluded."name". Without columns or a primary key there is no such
// clause, and it stays a plain insert.
QString upsertSql(const TableInfo& table, const ColumnMap& map) {
    QString sql = insertSql(table, map, InsertMode::Insert);
    if (map.empty() || table.primaryKey().empty())
        return sql;
    QStringList target;
    for (int i : table.primaryKey())
        target << table.column(i).quotedName();
    QStringList sets;
    for (const auto& e : map) {
        const QString name = quotedColumnName(table, e);
        sets << name + QStringLiteral(" = excluded.") + name;
    }
    return sql + QStringLiteral(" ON CONFLICT (") + target.join(QStringLiteral(", ")) +
           QStringLiteral(") DO UPDATE SET ") + sets.join(QStringLiteral(", "));
}

// Starts with a space so that it can be appended as it is. An empty condition gives no clause, and
// the statement then covers every row.
QString whereSql(const Condition& where) {
    return where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.sql();
}

constexpr std::size_t kTextCacheLimit = 128;

} // namespace

std::size_t Connection::TypedKeyHash::operator()(const TypedKey& k) const noexcept {
    return std::hash<const void*>()(k.table) ^ (std::hash<quint64>()(k.mask) * 31) ^
           static_cast<std::size_t>(k.op);
}

Connection::Connection(std::unique_ptr<SQLite::Database> db, std::atomic<qint64>* statementCounter)
    : db_(std::move(db))
    , statementCounter_(statementCounter) {
    // A double-quoted name is a name only: one that matches no column fails its statement instead
    // of being read as a text (a column missing from a file would otherwise compare as a string).
    sqlite3_db_config(db_->getHandle(), SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db_->getHandle(), SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
}

Connection::~Connection() {
    // Statements go before the connection they belong to.
    textCache_.clear();
    typedCache_.clear();
}

void Connection::counted() {
    // Relaxed order is enough: only the total matters, and no other data is published through it.
    if (statementCounter_)
        statementCounter_->fetch_add(1, std::memory_order_relaxed);
}

SQLite::Statement& Connection::statement(const QString& sql) {
    std::string key = sql.toStdString();
    auto it = textCache_.find(key);
    if (it != textCache_.end())
        return *it->second;
    // A full cache is emptied whole rather than entry by entry. This destroys its statements, so a
    // reference returned earlier must no longer be in use when new SQL is asked for.
    if (textCache_.size() >= kTextCacheLimit)
        textCache_.clear();
    // Prepared before it is stored: SQL that fails to compile throws here and leaves no entry
    // behind.
    auto st = std::make_unique<SQLite::Statement>(*db_, key);
    return *textCache_.emplace(std::move(key), std::move(st)).first->second;
}

// Maps keep declaration order, so two maps with the same columns need the same SQL and can share a
// statement; only the values differ. The table is known by its address, which must stay the same
// for as long as the cache is used.
SQLite::Statement& Connection::typedStatement(const TableInfo& table, int op, const ColumnMap& map) {
    const TypedKey key{&table, op, presenceMask(map)};
    auto it = typedCache_.find(key);
    if (it != typedCache_.end())
        return *it->second;
    QString sql;
    switch (op) {
    case OpInsert:
        sql = insertSql(table, map, InsertMode::Insert);
        break;
    case OpInsertOrReplace:
        sql = insertSql(table, map, InsertMode::InsertOrReplace);
        break;
    default:
        sql = upsertSql(table, map);
        break;
    }
    auto st = std::make_unique<SQLite::Statement>(*db_, sql.toStdString());
    return *typedCache_.emplace(key, std::move(st)).first->second;
}

namespace {

// Texts are bound without a copy by SQLite: `texts` keeps them until the statement has run.
void bindValue(SQLite::Statement& st, int index, const SqlValue& v, std::deque<std::string>& texts) {
    // The case numbers follow the order of the alternatives in SqlValue: null, integer, real,
    // text, blob. Changing that order means changing this switch.
    switch (v.variant().index()) {
    case 0:
        st.bind(index);
        break;
    case 1:
        st.bind(index, static_cast<int64_t>(v.integer()));
        break;
    case 2:
        st.bind(index, v.real());
        break;
    case 3:
        // A deque does not move its elements when it grows at the end, so the pointers SQLite
        // already holds stay good. A vector could move them.
        st.bindNoCopy(index, texts.emplace_back(v.text().toStdString()));
        break;
    case 4:
        // SQLite takes its own copy here, unlike for texts.
        st.bind(index, v.blob().constData(), static_cast<int>(v.blob().size()));
        break;
    }
}

// Goes by the type of the value stored in this row, which in SQLite can differ from the declared
// type of the column.
SqlValue columnValue(SQLite::Statement& st, int i) {
    const SQLite::Column c = st.getColumn(i);
    switch (c.getType()) {
    case SQLITE_INTEGER:
        return SqlValue(static_cast<qint64>(c.getInt64()));
    case SQLITE_FLOAT:
        return SqlValue(c.getDouble());
    case SQLITE_TEXT:
        return SqlValue(QString::fromUtf8(c.getText(), c.getBytes()));
    case SQLITE_BLOB:
        // Copied, because SQLite's buffer lasts only until the next step or reset.
        return SqlValue(QByteArray(static_cast<const char*>(c.getBlob()), c.getBytes()));
    default:
        return SqlValue();
    }
}

} // namespace

void Connection::bindAll(SQLite::Statement& st, const ColumnMap& map, const std::vector<SqlValue>& extra) {
    // A connection is used by one thread at a time, and every statement runs to its end before
    // the next one is bound.
    thread_local std::deque<std::string> boundTexts;
    // Cleared when the next binding starts, not when this one ends: the statement has yet to run
    // and still reads these texts.
    boundTexts.clear();
    // SQLite numbers parameters from 1. The map comes before the extra values, so the SQL must
    // place its marks in that order: two SET columns take 1 and 2, and the first WHERE value takes
    // 3.
    int index = 1;
    for (const auto& e : map)
        bindValue(st, index++, e.value, boundTexts);
    for (const auto& v : extra)
        bindValue(st, index++, v, boundTexts);
}

void Connection::runToEnd(SQLite::Statement& st) {
    counted();
    while (st.executeStep()) {
    }
}

// Counts rows changed since the connection opened, those changed by triggers included. Callers
// subtract a reading taken before their statement, so one that writes nothing gives 0.
qint64 Connection::totalChanges() const {
    return sqlite3_total_changes(db_->getHandle());
}

qint64 Connection::execute(const QString& sql, const std::vector<SqlValue>& args) {
    SQLite::Statement& st = statement(sql);
    // Set up before binding, so a throw while binding or stepping still resets the statement.
    ResetOnExit reset(st);
    bindAll(st, {}, args);
    const qint64 before = totalChanges();
    runToEnd(st);
    return totalChanges() - before;
}

std::vector<ResultRow> Connection::query(const QString& sql, const std::vector<SqlValue>& args) {
    SQLite::Statement& st = statement(sql);
    ResetOnExit reset(st);
    bindAll(st, {}, args);
    counted();
    std::vector<ResultRow> rows;
    std::shared_ptr<const ResultColumns> columns;
    const int n = st.getColumnCount();
    while (st.executeStep()) {
        // The names are read once, at the first row, and shared by all rows. An empty result never
        // builds them.
        if (!columns) {
            QStringList names;
            for (int i = 0; i < n; ++i)
                names << QString::fromUtf8(st.getColumnName(i));
            columns = std::make_shared<const ResultColumns>(std::move(names));
        }
        std::vector<SqlValue> values;
        values.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            values.push_back(columnValue(st, i));
        rows.emplace_back(columns, std::move(values));
    }
    return rows;
}

void Connection::forEachRow(const QString& sql, const std::vector<SqlValue>& args,
                            const std::function<void(const RowCursor&)>& each) {
    SQLite::Statement& st = statement(sql);
    ResetOnExit reset(st);
    bindAll(st, {}, args);
    counted();
    // One cursor serves the whole loop: it reads whatever row the statement stands on, so it must
    // not be kept after the callback returns.
    const RowCursor row(st);
    while (st.executeStep())
        each(row);
}

bool RowCursor::isNull(int i) const {
    return st_.isColumnNull(i);
}

bool RowCursor::isText(int i) const {
    return st_.getColumn(i).getType() == SQLITE_TEXT;
}

// Points into SQLite's memory without a copy, so the view ends with the next step or reset. text()
// makes a copy that can be kept.
std::string_view RowCursor::utf8(int i) const {
    const SQLite::Column c = st_.getColumn(i);
    return std::string_view(c.getText(), static_cast<std::size_t>(c.getBytes()));
}

QString RowCursor::text(int i) const {
    const std::string_view bytes = utf8(i);
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// SQLite converts other types here: a null reads as 0 and the text "12" as 12. number() gives
// nothing for both.
qint64 RowCursor::integer(int i) const {
    return st_.getColumn(i).getInt64();
}

std::optional<double> RowCursor::number(int i) const {
    const SQLite::Column c = st_.getColumn(i);
    const int type = c.getType();
    if (type == SQLITE_FLOAT || type == SQLITE_INTEGER)
        return c.getDouble();
    return std::nullopt;
}

SqlValue Connection::queryValue(const QString& sql, const std::vector<SqlValue>& args) {
    auto rows = query(sql, args);
    // No row gives the same null value as a row holding NULL; callers cannot tell them apart.
    if (rows.empty() || rows.front().size() == 0)
        return {};
    return rows.front().at(0);
}

qint64 Connection::lastInsertRowId() const {
    return db_->getLastInsertRowid();
}

int Connection::userVersion() {
    const SqlValue v = queryValue(QStringLiteral("PRAGMA user_version"));
    return v.isInteger() ? static_cast<int>(v.integer()) : 0;
}

void Connection::setUserVersion(int version) {
    // PRAGMA takes no bound parameter; the number is ours, never outside input.
    execute(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

qint64 Connection::writeTyped(const TableInfo& table, int op, const ColumnMap& map) {
    SQLite::Statement& st = typedStatement(table, op, map);
    ResetOnExit reset(st);
    bindAll(st, map);
    runToEnd(st);
    return lastInsertRowId();
}

qint64 Connection::insertColumns(const TableInfo& table, const ColumnMap& map, InsertMode mode) {
    return writeTyped(table, mode == InsertMode::Insert ? OpInsert : OpInsertOrReplace, map);
}

qint64 Connection::upsertColumns(const TableInfo& table, const ColumnMap& map) {
    return writeTyped(table, OpUpsert, map);
}

qint64 Connection::updateColumns(const TableInfo& table, const ColumnMap& map, const Condition& where) {
    // An UPDATE with nothing to set is not valid SQL, so no statement is run.
    if (map.empty())
        return 0;
    QStringList sets;
    for (const auto& e : map)
        sets << quotedColumnName(table, e) + QStringLiteral(" = ?");
    const QString sql = QStringLiteral("UPDATE ") + table.quotedName() + QStringLiteral(" SET ") +
                        sets.join(QStringLiteral(", ")) + whereSql(where);
    SQLite::Statement& st = statement(sql);
    ResetOnExit reset(st);
    // SET values first, then those of the condition, as in the text above.
    bindAll(st, map, where.args());
    const qint64 before = totalChanges();
    runToEnd(st);
    return totalChanges() - before;
}

void Connection::insertAllColumns(const TableInfo& table, const std::vector<ColumnMap>& maps,
                                  InsertMode mode) {
    // An empty list opens no transaction. Otherwise the rows go in one by one, and those with the
    // same columns reuse one prepared statement.
    if (maps.empty())
        return;
    transaction([&](Connection& c) {
        for (const ColumnMap& m : maps)
            c.insertColumns(table, m, mode);
    });
}

qint64 Connection::deleteFrom(const TableInfo& table, const Condition& where) {
    return execute(QStringLiteral("DELETE FROM ") + table.quotedName() + whereSql(where), where.args());
}

std::vector<ResultRow> Connection::selectFrom(const TableInfo& table, const Condition& where,
                                              const OrderBy& order, std::optional<qint64> limit) {
    QString sql = QStringLiteral("SELECT * FROM ") + table.quotedName() + whereSql(where);
    if (!order.empty())
        sql += QStringLiteral(" ORDER BY ") + orderBySql(order);
    std::vector<SqlValue> args = where.args();
    // The limit comes last in the text, so its value is added after those of the condition. Being
    // bound, it lets different limits share one cached statement.
    if (limit) {
        sql += QStringLiteral(" LIMIT ?");
        args.emplace_back(*limit);
    }
    return query(sql, args);
}

// Returns the level to pass to commit() or rollback(). From depth 0 it runs BEGIN and returns 1; a
// nested call opens savepoint korvane_1 and returns 2, so level n closes savepoint n - 1.
int Connection::begin() {
    if (depth_ == 0)
        execute(QStringLiteral("BEGIN"));
    else
        execute(QStringLiteral("SAVEPOINT korvane_%1").arg(depth_));
    return ++depth_;
}

void Connection::commit(int level) {
    if (level == 1)
        execute(QStringLiteral("COMMIT"));
    else
        execute(QStringLiteral("RELEASE korvane_%1").arg(level - 1));
    // Reached only if the statement went through: after a failed COMMIT the depth is unchanged and
    // the level can still be rolled back.
    depth_ = level - 1;
}

void Connection::rollback(int level) noexcept {
    try {
        if (level == 1) {
            // SQLite ends the transaction by itself on some errors, such as a full disk; a
            // ROLLBACK would then fail for want of one.
            if (!sqlite3_get_autocommit(db_->getHandle()))
                execute(QStringLiteral("ROLLBACK"));
        } else {
            // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE then removes
            // it.
            execute(QStringLiteral("ROLLBACK TO korvane_%1").arg(level - 1));
            execute(QStringLiteral("RELEASE korvane_%1").arg(level - 1));
        }
    } catch (const std::exception& e) {
        log::logger().e(QStringLiteral("Annulation de transaction impossible"), QString::fromUtf8(e.what()));
    }
    // Set even when the rollback failed, since the caller has left this level either way.
    depth_ = level - 1;
}

bool Connection::rollbackStrayTransaction() {
    // Autocommit is on exactly when no transaction is open, whatever depth_ says.
    if (sqlite3_get_autocommit(db_->getHandle()))
        return false;
    try {
        execute(QStringLiteral("ROLLBACK"));
    } catch (...) {
    }
    // A full ROLLBACK ends the inner savepoints too, so counting restarts from zero.
    depth_ = 0;
    return true;
}

void Connection::failMoreThanOneRow(const TableInfo& table) {
    throw SqlException(
        SqlException::Kind::MoreThanOneRow,
        QStringLiteral("Plus d'une ligne trouvée dans « %1 » pour une lecture unique").arg(table.sqlName()));
}

} // namespace korvane::sql
