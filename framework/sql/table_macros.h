/*
 * Expands one column list several times, each time with another per-column macro, into an
 * immutable row, a companion of slots and the table's runtime description. Values enter a row
 * through read(), which takes them from a RowReader into Fields, and leave through forEachField or
 * forEachSlot, which hand each value over with its column index. That index follows the list, as
 * do the ColumnInfo entries built by info(), so position is what ties a value to its description.
 * Reordering a list therefore changes reading, visiting and the table definition together.
 */
#pragma once

// Declares a table's row class, companion and table class from one column list, so every table
// is written down once. A column list is an X-macro:
//
//   #define MY_COLUMNS(X)
//       X(id, Text, NotNull, noDefault, noConstraint, anyLength)
//       X(nom, Text, NotNull, noDefault, noConstraint, lengthBetween(1, 100))
//       X(actif, Boolean, NotNull, defaultBool(true), noConstraint, anyLength)
//
// (each line but the last ends with a backslash) gives, per column:
// the field (lowerCamelCase; the SQL name is its lower snake case), kind (ColumnKind), Nullability,
// then an SQL default, a constraint and a length limit from korvane::sql::schema.
//
// Headers use the KORVANE_SQL_DECLARE_* macros; one source file per header uses the
// KORVANE_SQL_DEFINE_* macros (and includes framework/sql/field_support.h).

#include "framework/sql/column_map.h"
#include "framework/sql/field_type.h"
#include "framework/sql/generated_table.h"
#include "framework/sql/value.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <utility>

namespace korvane::sql {
// Declaring the class is enough for headers, because read() only takes a reference to it. The
// source file that expands KORVANE_SQL_DEFINE_ROW calls next() on the reader and needs the full
// type; in the same way toJson() is declared here with only the forward declaration of
// ordered_json.
class RowReader;
}

// clang-format off

#define KORVANE_SQL_FIELD_TYPE(kind, nullability)                                                            \
    ::korvane::sql::FieldType<::korvane::sql::ColumnKind::kind, ::korvane::sql::Nullability::nullability>

// X(id, Text, NotNull, ...) becomes a member id of the Text, NotNull field type; the variadic tail
// swallows the default, constraint and length. The braces value-initialise a field that the caller
// leaves out, so it never holds an indeterminate number. An SQL default such as defaultBool(true)
// is not applied here: actif left out of Fields does not become true. Designated initialisers must
// name the fields in list order, as C++ requires.
#define KORVANE_SQL_ROW_FIELD_(field, kind, nullability, ...)                                                \
    KORVANE_SQL_FIELD_TYPE(kind, nullability) field{};
// The getter returns a reference into f_, so it is valid only while the row lives; copy the value
// when the row is a temporary. The getter takes the column's name, so a column cannot be called
// fields, hash, toString, toJson, columnMap or tableInfo: the class would then declare two
// functions that differ at most in their return type.
#define KORVANE_SQL_ROW_GETTER_(field, kind, nullability, ...)                                               \
    const KORVANE_SQL_FIELD_TYPE(kind, nullability) & field() const {                                        \
        return f_.field;                                                                                     \
    }
// Expands inside forEachField and uses its fn and i_. Indices start at 0 and grow by one per
// column: for a list of id, nom and actif, fn receives 0 with id, 1 with nom and 2 with actif, the
// same numbers TableInfo::column() accepts. The same fn object is called throughout, so a visitor
// can gather state from one column to the next.
#define KORVANE_SQL_ROW_VISIT_(field, ...) fn(i_++, f_.field);
// Value wraps the whole field type, nullability included, so a slot that was not given stays
// distinct from one that was given NULL. The struct declares no constructor itself, so a companion
// can be built by naming just the slots to set, in list order, as long as the extra members add no
// constructor either.
#define KORVANE_SQL_SLOT_(field, kind, nullability, ...)                                                     \
    ::korvane::sql::Value<KORVANE_SQL_FIELD_TYPE(kind, nullability)> field;
// Absent slots are visited too, which keeps the index in step with the columns: with only nom set,
// fn still runs for 0, 1 and 2 and has to test each slot itself. The slot is named without a
// qualifier, so a column called fn or i_ would be hidden by the visitor's own names.
#define KORVANE_SQL_SLOT_VISIT_(field, ...) fn(i_++, field);

// The ROWID argument is pasted onto this prefix, so it must be written literally as WithRowId or
// WithoutRowId; another word leaves an unknown identifier and does not compile. The slot comes
// after the columns, so a designated initialiser names it last. With WithRowId no column may
// itself be called rowid, since the struct would have two members of that name.
#define KORVANE_SQL_ROWID_SLOT_WithRowId ::korvane::sql::Value<qint64> rowid;
#define KORVANE_SQL_ROWID_SLOT_WithoutRowId
// The row id has no entry in the column list and so none in TableInfo::columns(). It is passed
// with kRowIdColumn instead of the running index, and a visitor must check for that value before
// it calls TableInfo::column(), which does not check its range.
#define KORVANE_SQL_ROWID_VISIT_WithRowId fn(::korvane::sql::kRowIdColumn, rowid);
#define KORVANE_SQL_ROWID_VISIT_WithoutRowId

// An immutable row: built from its Fields (designated initialisers work), read through getters.
#define KORVANE_SQL_DECLARE_ROW(RowClass, COLUMNS)                                                           \
    class RowClass {                                                                                         \
    public:                                                                                                  \
        struct Fields {                                                                                      \
            COLUMNS(KORVANE_SQL_ROW_FIELD_)                                                                  \
        };                                                                                                   \
        explicit RowClass(Fields fields)                                                                     \
            : f_(std::move(fields)) {}                                                                       \
        COLUMNS(KORVANE_SQL_ROW_GETTER_)                                                                     \
        const Fields& fields() const { return f_; }                                                          \
        static const ::korvane::sql::TableInfo& tableInfo();                                                 \
        static RowClass read(::korvane::sql::RowReader& reader);                                             \
        ::korvane::sql::ColumnMap columnMap() const;                                                         \
        ::nlohmann::ordered_json toJson() const;                                                             \
        QString toString() const;                                                                            \
        std::size_t hash() const;                                                                            \
        friend bool operator==(const RowClass& a, const RowClass& b);                                        \
        friend std::size_t qHash(const RowClass& r, std::size_t seed = 0) { return r.hash() ^ seed; }        \
        template <typename Fn> void forEachField(Fn&& fn) const {                                            \
            int i_ = 0;                                                                                      \
            COLUMNS(KORVANE_SQL_ROW_VISIT_)                                                                  \
            (void)i_;                                                                                        \
        }                                                                                                    \
                                                                                                             \
    private:                                                                                                 \
        Fields f_;                                                                                           \
    };

// A companion: one slot per column (absent by default), then the row-id slot for WithRowId.
// Extra members (an insert form) follow as the last arguments.
#define KORVANE_SQL_DECLARE_COMPANION(CompanionClass, COLUMNS, ROWID, ...)                                   \
    struct CompanionClass {                                                                                  \
        COLUMNS(KORVANE_SQL_SLOT_)                                                                           \
        KORVANE_SQL_ROWID_SLOT_##ROWID                                                                       \
        static const ::korvane::sql::TableInfo& tableInfo();                                                 \
        ::korvane::sql::ColumnMap columnMap() const;                                                         \
        QString toString() const;                                                                            \
        std::size_t hash() const;                                                                            \
        friend bool operator==(const CompanionClass& a, const CompanionClass& b);                            \
        friend std::size_t qHash(const CompanionClass& c, std::size_t seed = 0) { return c.hash() ^ seed; }  \
        template <typename Fn> void forEachSlot(Fn&& fn) const {                                             \
            int i_ = 0;                                                                                      \
            COLUMNS(KORVANE_SQL_SLOT_VISIT_)                                                                 \
            KORVANE_SQL_ROWID_VISIT_##ROWID                                                                  \
            (void)i_;                                                                                        \
        }                                                                                                    \
        __VA_ARGS__                                                                                          \
    };

// The declared table class (`void` companion for a table nothing writes) and its generated
// table class `<Table>Table`, the description a database holds one instance of.
#define KORVANE_SQL_DECLARE_TABLE(TableClass, RowClass, CompanionClass)                                      \
    class TableClass {                                                                                       \
    public:                                                                                                  \
        using Row = RowClass;                                                                                \
        using Companion = CompanionClass;                                                                    \
        static const ::korvane::sql::TableInfo& info();                                                      \
    };                                                                                                       \
    using TableClass##Table = ::korvane::sql::GeneratedTable<TableClass>;

// ---- definitions (one source file per header) ----

#define KORVANE_SQL_COLUMN_INFO_(field, kind, nullability, def, constraint, length)                          \
    ::korvane::sql::ColumnInfo(#field, ::korvane::sql::ColumnKind::kind,                                     \
                               ::korvane::sql::Nullability::nullability, ::korvane::sql::schema::def,        \
                               ::korvane::sql::schema::constraint, ::korvane::sql::schema::length),

// No column name or index is passed, so the reader hands out values in sequence and the query must
// select the columns in list order. Each read is a statement of its own, which fixes that order;
// as arguments of one call they could be evaluated in any order. decltype of the plain member
// access yields the declared type without a reference, which is what next() is asked for.
#define KORVANE_SQL_READ_FIELD_(field, ...) f.field = reader.next<decltype(f.field)>();
// The leading && lets the pieces follow the literal true in operator==, giving true &&
// fieldEquals(id) && fieldEquals(nom) and so on, which stops at the first difference. It reads f_
// directly, which is private, and may do so because the operator is a friend of the row class.
#define KORVANE_SQL_EQ_FIELD_(field, ...) &&::korvane::sql::fieldEquals(a.f_.field, b.f_.field)

// PRIMARY_KEY is primaryKey({...}); UNIQUE_KEYS is uniqueKeys({{...}, ...}) or noUniqueKeys().
#define KORVANE_SQL_DEFINE_TABLE(TableClass, sqlName, COLUMNS, PRIMARY_KEY, UNIQUE_KEYS)                     \
    const ::korvane::sql::TableInfo& TableClass::info() {                                                    \
        static const ::korvane::sql::TableInfo table(                                                        \
            QStringLiteral(sqlName), QString::fromUtf8(#TableClass),                                         \
            std::vector<::korvane::sql::ColumnInfo>{COLUMNS(KORVANE_SQL_COLUMN_INFO_)},                      \
            ::korvane::sql::schema::PRIMARY_KEY, ::korvane::sql::schema::UNIQUE_KEYS);                       \
        return table;                                                                                        \
    }

// Expand this in the row's own namespace, or operator== would not be the friend the class
// declared. COLUMNS must be the list given to KORVANE_SQL_DECLARE_ROW: with a shorter one the code
// still compiles, but read() leaves the missing field at its initial value, shifts the reads after
// it, and operator== ignores that field. Equality goes through fieldEquals and hashing through
// rowHash, so a change to one must keep equal rows hashing alike, as qHash containers require.
#define KORVANE_SQL_DEFINE_ROW(RowClass, TableClass, COLUMNS)                                                \
    const ::korvane::sql::TableInfo& RowClass::tableInfo() {                                                 \
        return TableClass::info();                                                                           \
    }                                                                                                        \
    RowClass RowClass::read(::korvane::sql::RowReader& reader) {                                             \
        Fields f;                                                                                            \
        COLUMNS(KORVANE_SQL_READ_FIELD_)                                                                     \
        return RowClass(std::move(f));                                                                       \
    }                                                                                                        \
    ::korvane::sql::ColumnMap RowClass::columnMap() const {                                                  \
        return ::korvane::sql::rowColumnMap(*this);                                                          \
    }                                                                                                        \
    ::nlohmann::ordered_json RowClass::toJson() const {                                                      \
        return ::korvane::sql::rowToJson(*this);                                                             \
    }                                                                                                        \
    QString RowClass::toString() const {                                                                     \
        return ::korvane::sql::rowToString(*this, QStringLiteral(#RowClass));                                \
    }                                                                                                        \
    std::size_t RowClass::hash() const {                                                                     \
        return ::korvane::sql::rowHash(*this);                                                               \
    }                                                                                                        \
    bool operator==(const RowClass& a, const RowClass& b) {                                                  \
        return true COLUMNS(KORVANE_SQL_EQ_FIELD_);                                                          \
    }

// No column list is needed, because the helpers work on the companion as a whole. Equality and
// hash both start from columnMap(), so a change to what the map holds affects the two together;
// each comparison builds two maps. Extra members given to the declaration are not passed to
// forEachSlot visitors. A table declared with void as its companion has no class to define here
// and skips this macro.
#define KORVANE_SQL_DEFINE_COMPANION(CompanionClass, TableClass)                                             \
    const ::korvane::sql::TableInfo& CompanionClass::tableInfo() {                                           \
        return TableClass::info();                                                                           \
    }                                                                                                        \
    ::korvane::sql::ColumnMap CompanionClass::columnMap() const {                                            \
        return ::korvane::sql::companionColumnMap(*this);                                                    \
    }                                                                                                        \
    QString CompanionClass::toString() const {                                                               \
        return ::korvane::sql::companionToString(*this, QStringLiteral(#CompanionClass));                    \
    }                                                                                                        \
    std::size_t CompanionClass::hash() const {                                                               \
        return ::korvane::sql::columnMapHash(columnMap());                                                   \
    }                                                                                                        \
    bool operator==(const CompanionClass& a, const CompanionClass& b) {                                      \
        return a.columnMap() == b.columnMap();                                                               \
    }
// clang-format on
