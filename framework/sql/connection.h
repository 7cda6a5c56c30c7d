#pragma once

#include "framework/sql/column_map.h"
#include "framework/sql/condition.h"
#include "framework/sql/generated_table.h"
#include "framework/sql/integrity.h"
#include "framework/sql/result_row.h"
#include "framework/sql/row_reader.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace SQLite {
class Database;
class Statement;
} // namespace SQLite

namespace korvane::sql {

enum class InsertMode { Insert, InsertOrReplace };

// The worker-side handle on the one SQLite connection. It exists only on the database's worker
// thread and is handed to every job; nothing else may keep it. All its operations are
// synchronous: a data-access operation written over a Connection runs in its own job, or inline
// inside a caller's transaction.
// A column map that passed the integrity check for its table. Only check() makes one, so code
// that checks on the calling thread can write it later on the worker without a second check.
class CheckedColumns {
public:
    template <typename C> static CheckedColumns check(const C& companion, bool isInsert) {
        ColumnMap map = companion.columnMap();
        checkIntegrity(C::tableInfo(), map, isInsert);
        return CheckedColumns(C::tableInfo(), std::move(map));
    }
    const TableInfo& table() const { return *table_; }
    const ColumnMap& map() const { return map_; }

private:
    CheckedColumns(const TableInfo& table, ColumnMap map) : table_(&table), map_(std::move(map)) {}
    const TableInfo* table_;
    ColumnMap map_;
};

// The current row of a result read row by row; valid only during the call that receives it.
// Texts are read as the UTF-8 bytes SQLite holds, for a caller that matches them before paying
// for a QString.
class RowCursor {
public:
    explicit RowCursor(SQLite::Statement& st) : st_(st) {}
    bool isNull(int i) const;
    bool isText(int i) const;
    std::string_view utf8(int i) const;
    QString text(int i) const;
    qint64 integer(int i) const;
    // A REAL or an INTEGER column as a real; none for NULL, a text or a blob.
    std::optional<double> number(int i) const;

private:
    SQLite::Statement& st_;
};

class Connection {
public:
    explicit Connection(std::unique_ptr<SQLite::Database> db,
                        std::atomic<qint64>* statementCounter = nullptr);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    SQLite::Database& raw() { return *db_; }

    // ---- custom statements, values bound in order ----
    // Runs a statement that gives no rows; gives the number of rows it inserted, changed or deleted.
    qint64 execute(const QString& sql, const std::vector<SqlValue>& args = {});
    std::vector<ResultRow> query(const QString& sql, const std::vector<SqlValue>& args = {});
    // The same read without a ResultRow per row: `each` sees every row in turn. For results of
    // thousands of rows whose values are consumed at once.
    void forEachRow(const QString& sql, const std::vector<SqlValue>& args,
                    const std::function<void(const RowCursor&)>& each);
    // The first column of the first row; NULL when there is no row.
    SqlValue queryValue(const QString& sql, const std::vector<SqlValue>& args = {});
    qint64 lastInsertRowId() const;
    int userVersion();
    void setUserVersion(int version);

    // ---- reads and deletes over a table description ----
    qint64 deleteFrom(const TableInfo& table, const Condition& where);
    std::vector<ResultRow> selectFrom(const TableInfo& table, const Condition& where = {},
                                      const OrderBy& order = {}, std::optional<qint64> limit = {});

    // ---- typed statements: the integrity check, then the statement ----
    // The new row's SQLite row id.
    template <typename C> qint64 insert(const C& companion, InsertMode mode = InsertMode::Insert) {
        const ColumnMap map = companion.columnMap();
        checkIntegrity(C::tableInfo(), map, true);
        return insertColumns(C::tableInfo(), map, mode);
    }
    // The connection's last inserted row id (not the updated row's id after an update).
    template <typename C> qint64 upsert(const C& companion) {
        const ColumnMap map = companion.columnMap();
        checkIntegrity(C::tableInfo(), map, true);
        return upsertColumns(C::tableInfo(), map);
    }
    // The number of rows changed; a companion with no present slot runs nothing and gives 0.
    template <typename C> qint64 update(const C& companion, const Condition& where) {
        const ColumnMap map = companion.columnMap();
        checkIntegrity(C::tableInfo(), map, false);
        return updateColumns(C::tableInfo(), map, where);
    }
    // Checks every companion first, then inserts them all in one transaction (or inside the
    // current one).
    template <typename C>
    void insertAll(const std::vector<C>& companions, InsertMode mode = InsertMode::Insert) {
        std::vector<ColumnMap> maps;
        maps.reserve(companions.size());
        for (const C& c : companions) {
            maps.push_back(c.columnMap());
            checkIntegrity(C::tableInfo(), maps.back(), true);
        }
        insertAllColumns(C::tableInfo(), maps, mode);
    }

    // Writes of maps checked earlier (see CheckedColumns).
    qint64 insert(const CheckedColumns& c, InsertMode mode = InsertMode::Insert) {
        return insertColumns(c.table(), c.map(), mode);
    }
    qint64 upsert(const CheckedColumns& c) { return upsertColumns(c.table(), c.map()); }
    qint64 update(const CheckedColumns& c, const Condition& where) { return updateColumns(c.table(), c.map(), where); }
    // All of one table, in one transaction (or inside the current one); an empty list writes nothing.
    void insertAll(const std::vector<CheckedColumns>& checked, InsertMode mode = InsertMode::Insert) {
        if (checked.empty())
            return;
        std::vector<ColumnMap> maps;
        maps.reserve(checked.size());
        for (const auto& c : checked)
            maps.push_back(c.map());
        insertAllColumns(checked.front().table(), maps, mode);
    }

    template <typename T>
    std::vector<typename T::Row> select(const Condition& where = {}, const OrderBy& order = {},
                                        std::optional<qint64> limit = {}) {
        return mapRows<typename T::Row>(selectFrom(T::info(), where, order, limit));
    }
    // No row when nothing matches; fails when more than one row matches.
    template <typename T> std::optional<typename T::Row> selectSingle(const Condition& where) {
        auto rows = selectFrom(T::info(), where, {}, 2);
        if (rows.size() > 1)
            failMoreThanOneRow(T::info());
        if (rows.empty())
            return std::nullopt;
        return mapRow<typename T::Row>(rows.front());
    }
    template <typename T> qint64 deleteWhere(const Condition& where) { return deleteFrom(T::info(), where); }

    template <typename D>
    std::vector<typename D::Row> select(const GeneratedTable<D>&, const Condition& where = {},
                                        const OrderBy& order = {}, std::optional<qint64> limit = {}) {
        return select<D>(where, order, limit);
    }
    template <typename D>
    std::optional<typename D::Row> selectSingle(const GeneratedTable<D>&, const Condition& where) {
        return selectSingle<D>(where);
    }
    template <typename D> qint64 deleteWhere(const GeneratedTable<D>&, const Condition& where) {
        return deleteWhere<D>(where);
    }

    // ---- transactions ----
    // Runs the body in a transaction: committed when it returns, rolled back when it throws.
    // Inside a transaction it runs under a savepoint of the current one.
    template <typename F> auto transaction(F&& body) -> std::invoke_result_t<F&, Connection&> {
        using R = std::invoke_result_t<F&, Connection&>;
        const int level = begin();
        try {
            if constexpr (std::is_void_v<R>) {
                body(*this);
                commit(level);
            } else {
                R result = body(*this);
                commit(level);
                return result;
            }
        } catch (...) {
            rollback(level);
            throw;
        }
    }
    bool inTransaction() const { return depth_ > 0; }
    // Rolls back a transaction that a job left open by hand; true when there was one.
    bool rollbackStrayTransaction();

private:
    friend class Database; // runs the writes below after checking on the calling thread

    // Writes of column maps that already passed the integrity check.
    qint64 insertColumns(const TableInfo& table, const ColumnMap& map, InsertMode mode = InsertMode::Insert);
    // INSERT of the present columns; on a primary-key clash the same columns are updated.
    qint64 upsertColumns(const TableInfo& table, const ColumnMap& map);
    qint64 updateColumns(const TableInfo& table, const ColumnMap& map, const Condition& where);
    void insertAllColumns(const TableInfo& table, const std::vector<ColumnMap>& maps, InsertMode mode);
    qint64 totalChanges() const;

    struct TypedKey {
        const TableInfo* table;
        int op;
        quint64 mask;
        bool operator==(const TypedKey&) const = default;
    };
    struct TypedKeyHash {
        std::size_t operator()(const TypedKey& k) const noexcept;
    };

    SQLite::Statement& statement(const QString& sql);
    SQLite::Statement& typedStatement(const TableInfo& table, int op, const ColumnMap& map);
    qint64 writeTyped(const TableInfo& table, int op, const ColumnMap& map);
    void bindAll(SQLite::Statement& st, const ColumnMap& map, const std::vector<SqlValue>& extra = {});
    void runToEnd(SQLite::Statement& st);
    void counted();
    int begin();
    void commit(int level);
    void rollback(int level) noexcept;
    [[noreturn]] static void failMoreThanOneRow(const TableInfo& table);

    std::unique_ptr<SQLite::Database> db_;
    std::atomic<qint64>* statementCounter_;
    std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> textCache_;
    std::unordered_map<TypedKey, std::unique_ptr<SQLite::Statement>, TypedKeyHash> typedCache_;
    int depth_ = 0;
};

} // namespace korvane::sql
