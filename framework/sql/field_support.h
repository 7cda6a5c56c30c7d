/*
 * Visits a row's fields through its forEachField, or a companion's slots through forEachSlot, and
 * hands the values to fieldJson, fieldText, fieldHash or SqlValue, where overload resolution picks
 * the treatment by C++ type. The optional templates unwrap a value and call the same function
 * again for what it holds. Visiting order carries through to keys, text, hashes and maps, so the
 * visitors must follow declaration order.
 */
#pragma once

// The generic half of row and companion classes: JSON, text form, equality, hash and column
// maps over their fields, written once. Included by the files that define table classes.

#include "framework/sql/column_map.h"
#include "framework/sql/schema.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>

namespace korvane::sql {

// Calls need one of the exact field types: an int converts equally well to qint64, double and
// bool, so the call would be ambiguous.
nlohmann::ordered_json fieldJson(const QString& v);
nlohmann::ordered_json fieldJson(qint64 v);
nlohmann::ordered_json fieldJson(double v);
nlohmann::ordered_json fieldJson(bool v);
nlohmann::ordered_json fieldJson(const QDateTime& v); // whole milliseconds since the epoch
template <typename T> nlohmann::ordered_json fieldJson(const std::optional<T>& v) {
    return v ? fieldJson(*v) : nlohmann::ordered_json(nullptr);
}

QString fieldText(const QString& v);
QString fieldText(qint64 v);
QString fieldText(double v);
QString fieldText(bool v);
QString fieldText(const QDateTime& v);
template <typename T> QString fieldText(const std::optional<T>& v) {
    return v ? fieldText(*v) : QStringLiteral("null");
}

std::size_t fieldHash(const QString& v);
std::size_t fieldHash(qint64 v);
std::size_t fieldHash(double v);
std::size_t fieldHash(bool v);
std::size_t fieldHash(const QDateTime& v);
// An empty optional takes the same constant that sqlValueHash falls back to for NULL.
template <typename T> std::size_t fieldHash(const std::optional<T>& v) {
    return v ? fieldHash(*v) : std::size_t(0x5bd1e995);
}

inline bool fieldEquals(const QString& a, const QString& b) {
    return a == b;
}
inline bool fieldEquals(qint64 a, qint64 b) {
    return a == b;
}
inline bool fieldEquals(double a, double b) {
    return a == b;
}
inline bool fieldEquals(bool a, bool b) {
    return a == b;
}
// The same instant, and both UTC or both not.
bool fieldEquals(const QDateTime& a, const QDateTime& b);
template <typename T> bool fieldEquals(const std::optional<T>& a, const std::optional<T>& b) {
    if (a.has_value() != b.has_value())
        return false;
    // Both sides are known to agree on having a value, so an empty a means both are empty and
    // equal; the dereferences run only when both hold one.
    return !a || fieldEquals(*a, *b);
}

// Not symmetric, because the seed is shifted and the hash is not, so field order counts. The added
// constant makes a hash of 0 change even a seed of 0.
inline std::size_t combineHash(std::size_t seed, std::size_t h) {
    return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}
std::size_t sqlValueHash(const SqlValue& v);
std::size_t columnMapHash(const ColumnMap& map);

// Every non-null field under its column.
template <typename Row> ColumnMap rowColumnMap(const Row& row) {
    ColumnMap map;
    // Leaving nulls out makes integrityFailures see such a column as absent: it can report
    // RequiredAbsent on an insert, but not NullInNonNull.
    row.forEachField([&](int i, const auto& v) {
        SqlValue s(v);
        if (!s.isNull())
            map.push_back({i, std::move(s)});
    });
    return map;
}

template <typename Row> nlohmann::ordered_json rowToJson(const Row& row) {
    const TableInfo& t = Row::tableInfo();
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    // Keys are the declared field names, not the SQL names, and ordered_json keeps them in
    // visiting order.
    row.forEachField([&](int i, const auto& v) { j[t.column(i).field().toStdString()] = fieldJson(v); });
    return j;
}

// Gives, for example, Name(id: 3, ratio: 2.0, note: null). Text is not quoted, so the text null
// and an empty optional look the same.
template <typename Row> QString rowToString(const Row& row, const QString& className) {
    const TableInfo& t = Row::tableInfo();
    QStringList parts;
    row.forEachField(
        [&](int i, const auto& v) { parts << t.column(i).field() + QStringLiteral(": ") + fieldText(v); });
    return className + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

template <typename Row> std::size_t rowHash(const Row& row) {
    std::size_t seed = 0;
    row.forEachField([&](int, const auto& v) { seed = combineHash(seed, fieldHash(v)); });
    return seed;
}

// Every present slot under its column, in declaration order; a present null is NULL.
template <typename Companion> ColumnMap companionColumnMap(const Companion& c) {
    ColumnMap map;
    // The extra place is for a slot under kRowIdColumn, which is not one of the table's columns.
    map.reserve(static_cast<std::size_t>(Companion::tableInfo().columnCount()) + 1);
    c.forEachSlot([&](int i, const auto& slot) {
        if (slot.present())
            map.push_back({i, SqlValue(slot.value())});
    });
    return map;
}

template <typename Companion> QString companionToString(const Companion& c, const QString& className) {
    const TableInfo& t = Companion::tableInfo();
    QStringList parts;
    c.forEachSlot([&](int i, const auto& slot) {
        // kRowIdColumn is a marker and not a column index, so it must be caught before t.column(i)
        // is called.
        const QString name = i == kRowIdColumn ? QStringLiteral("rowid") : t.column(i).field();
        parts << name + QStringLiteral(": ") +
                     (slot.present() ? fieldText(slot.value()) : QStringLiteral("absent"));
    });
    return className + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace korvane::sql
