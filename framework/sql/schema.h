#pragma once

#include <QString>

#include <initializer_list>
#include <vector>

namespace korvane::sql {

// The five column kinds: how a field is typed, stored, read back and shown in JSON.
enum class ColumnKind {
    Text,     // QString, TEXT
    Integer,  // qint64, INTEGER
    Real,     // double, REAL
    Boolean,  // bool, INTEGER 0/1 with a CHECK
    DateTime, // QDateTime, INTEGER whole Unix seconds; JSON in milliseconds
};

enum class Nullability { NotNull, Nullable };

// An SQL default, written into the table definition.
struct SqlDefault {
    enum class Type { None, Integer, Real, Text, Boolean, CurrentTime };
    Type type = Type::None;
    qint64 integer = 0;
    double real = 0;
    const char* text = nullptr;

    bool has() const { return type != Type::None; }
    QString sql() const;
};

// The one column constraint a column may carry (booleans get their CHECK from their kind).
struct ColumnConstraint {
    enum class Type { None, Unique, References, PrimaryKeyAutoIncrement };
    Type type = Type::None;
    const char* table = nullptr; // for References
};

// Inclusive text length limits in UTF-16 code units; -1 is no limit.
struct LengthLimit {
    int min = -1;
    int max = -1;
};

class ColumnInfo {
public:
    ColumnInfo(const char* field, ColumnKind kind, Nullability nullability, SqlDefault def = {},
               ColumnConstraint constraint = {}, LengthLimit length = {});

    const QString& field() const { return field_; }     // lowerCamelCase, the JSON key
    const QString& sqlName() const { return sqlName_; } // lower snake case of the field
    const QString& quotedName() const { return quoted_; }
    ColumnKind kind() const { return kind_; }
    bool nullable() const { return nullability_ == Nullability::Nullable; }
    const SqlDefault& sqlDefault() const { return default_; }
    const ColumnConstraint& constraint() const { return constraint_; }
    const LengthLimit& length() const { return length_; }
    bool autoIncrement() const { return constraint_.type == ColumnConstraint::Type::PrimaryKeyAutoIncrement; }
    // NOT NULL, no SQL default and not the autoincrement key.
    bool requiredOnInsert() const { return !nullable() && !default_.has() && !autoIncrement(); }
    QString sqlType() const;
    QString definitionSql() const;

private:
    QString field_;
    QString sqlName_;
    QString quoted_;
    ColumnKind kind_;
    Nullability nullability_;
    SqlDefault default_;
    ColumnConstraint constraint_;
    LengthLimit length_;
};

// The description of one table: name, columns in declaration order, keys.
class TableInfo {
public:
    TableInfo(QString sqlName, QString tableClass, std::vector<ColumnInfo> columns,
              std::vector<QString> primaryKey, std::vector<std::vector<QString>> uniqueKeys = {});

    const QString& sqlName() const { return sqlName_; }
    const QString& quotedName() const { return quoted_; }
    const QString& tableClass() const { return tableClass_; }
    const std::vector<ColumnInfo>& columns() const { return columns_; }
    const ColumnInfo& column(int index) const { return columns_[static_cast<std::size_t>(index)]; }
    int columnCount() const { return static_cast<int>(columns_.size()); }
    // Index of a column by SQL name, -1 when the table has none.
    int columnIndex(const QString& sqlName) const;
    const std::vector<int>& primaryKey() const { return primaryKey_; }
    const std::vector<std::vector<int>>& uniqueKeys() const { return uniqueKeys_; }

    // "CREATE TABLE IF NOT EXISTS ..." exactly as the table is created.
    QString createTableSql() const;

private:
    std::vector<int> indices(const std::vector<QString>& names) const;

    QString sqlName_;
    QString quoted_;
    QString tableClass_;
    std::vector<ColumnInfo> columns_;
    std::vector<int> primaryKey_;
    std::vector<std::vector<int>> uniqueKeys_;
};

// "etablissementId" -> "etablissement_id".
QString snakeCase(const QString& field);
QString quoteIdentifier(const QString& name);

// The vocabulary of table declarations.
namespace schema {
inline constexpr SqlDefault noDefault{};
constexpr SqlDefault defaultInt(qint64 v) {
    return {SqlDefault::Type::Integer, v, 0, nullptr};
}
constexpr SqlDefault defaultReal(double v) {
    return {SqlDefault::Type::Real, 0, v, nullptr};
}
constexpr SqlDefault defaultText(const char* v) {
    return {SqlDefault::Type::Text, 0, 0, v};
}
constexpr SqlDefault defaultBool(bool v) {
    return {SqlDefault::Type::Boolean, v ? 1 : 0, 0, nullptr};
}
inline constexpr SqlDefault defaultNow{SqlDefault::Type::CurrentTime, 0, 0, nullptr};

inline constexpr ColumnConstraint noConstraint{};
inline constexpr ColumnConstraint unique{ColumnConstraint::Type::Unique, nullptr};
constexpr ColumnConstraint references(const char* table) {
    return {ColumnConstraint::Type::References, table};
}
inline constexpr ColumnConstraint primaryKeyAutoIncrement{ColumnConstraint::Type::PrimaryKeyAutoIncrement,
                                                          nullptr};

inline constexpr LengthLimit anyLength{};
constexpr LengthLimit lengthBetween(int min, int max) {
    return {min, max};
}
constexpr LengthLimit lengthAtMost(int max) {
    return {-1, max};
}
constexpr LengthLimit lengthExactly(int n) {
    return {n, n};
}

inline std::vector<QString> primaryKey(std::initializer_list<const char*> columns) {
    std::vector<QString> out;
    for (const char* c : columns)
        out.push_back(QString::fromUtf8(c));
    return out;
}
inline std::vector<std::vector<QString>>
uniqueKeys(std::initializer_list<std::initializer_list<const char*>> keys) {
    std::vector<std::vector<QString>> out;
    for (const auto& k : keys)
        out.push_back(primaryKey(k));
    return out;
}
inline std::vector<std::vector<QString>> noUniqueKeys() {
    return {};
}
} // namespace schema

} // namespace korvane::sql
