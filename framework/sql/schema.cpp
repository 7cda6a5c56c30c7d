/*
 * Turns table declarations into SQLite table definitions. A ColumnInfo derives its SQL name and
 * quoted name from the C++ field name once, when it is built; TableInfo then resolves key names to
 * column indices, and createTableSql joins the column definitions with the keys. A boolean column
 * with a constraint, too many columns or an unknown key name throws std::logic_error during
 * construction, before any SQL is produced.
 */
#include "framework/sql/schema.h"

#include <QLocale>
#include <QStringList>

#include <cmath>
#include <stdexcept>

namespace korvane::sql {

// Puts an underscore before every capital, so createdAt becomes created_at, userID becomes
// user_i_d and a leading capital gives a leading underscore. Stored column names come from this
// rule, so changing it would stop existing tables from matching.
QString snakeCase(const QString& field) {
    QString out;
    out.reserve(field.size() + 4);
    for (QChar c : field) {
        if (c.isUpper()) {
            out += QLatin1Char('_');
            out += c.toLower();
        } else {
            out += c;
        }
    }
    return out;
}

// A quote inside the name is doubled, as SQL requires, so a"b becomes "a""b" and cannot end the
// identifier early.
QString quoteIdentifier(const QString& name) {
    QString inner = name;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString SqlDefault::sql() const {
    switch (type) {
    case Type::None:
        return {};
    case Type::Integer:
        return QString::number(integer);
    case Type::Boolean:
        return QString::number(integer);
    case Type::Real: {
        // Whole values below 1e15 are written with one decimal, so 2.0 gives 2.0 and not 2, which
        // SQL would read as an integer. Others, such as 0.25, take the shortest text that reads
        // back to the same double.
        if (std::isfinite(real) && real == std::floor(real) && std::abs(real) < 1e15)
            return QString::number(real, 'f', 1);
        return QString::number(real, 'g', QLocale::FloatingPointShortest);
    }
    case Type::Text: {
        QString t = QString::fromUtf8(text);
        // Doubles single quotes, so it's is written as 'it''s'.
        t.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QLatin1Char('\'') + t + QLatin1Char('\'');
    }
    case Type::CurrentTime:
        // strftime returns text, so the CAST makes it integer seconds, the unit storedToDateTime
        // reads. SQLite requires the outer parentheses around an expression used as a default.
        return QStringLiteral("(CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))");
    }
    return {};
}

// The names build on each other: sqlName_ reads field_ and quoted_ reads sqlName_. Members are
// initialised in the order the class declares them, so that order has to be kept.
ColumnInfo::ColumnInfo(const char* field, ColumnKind kind, Nullability nullability, SqlDefault def,
                       ColumnConstraint constraint, LengthLimit length)
    : field_(QString::fromUtf8(field))
    , sqlName_(snakeCase(field_))
    , quoted_(quoteIdentifier(sqlName_))
    , kind_(kind)
    , nullability_(nullability)
    , default_(def)
    , constraint_(constraint)
    , length_(length) {
    // definitionSql returns right after the CHECK of a boolean column, so another constraint would
    // be dropped without notice if it were accepted here.
    if (kind_ == ColumnKind::Boolean && constraint_.type != ColumnConstraint::Type::None)
        throw std::logic_error("a boolean column carries its CHECK and no other constraint");
}

QString ColumnInfo::sqlType() const {
    switch (kind_) {
    case ColumnKind::Text:
        return QStringLiteral("TEXT");
    case ColumnKind::Real:
        return QStringLiteral("REAL");
    case ColumnKind::Integer:
    case ColumnKind::Boolean:
    case ColumnKind::DateTime:
        return QStringLiteral("INTEGER");
    }
    return {};
}

QString ColumnInfo::definitionSql() const {
    QString out = quoted_ + QLatin1Char(' ') + sqlType();
    out += nullable() ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
    if (default_.has())
        out += QStringLiteral(" DEFAULT ") + default_.sql();
    if (kind_ == ColumnKind::Boolean) {
        out += QStringLiteral(" CHECK (%1 IN (0, 1))").arg(quoted_);
        return out;
    }
    switch (constraint_.type) {
    case ColumnConstraint::Type::None:
        break;
    case ColumnConstraint::Type::Unique:
        out += QStringLiteral(" UNIQUE");
        break;
    case ColumnConstraint::Type::References:
        // The target column is fixed as id, so a referenced table needs a column of that name.
        out += QStringLiteral(" REFERENCES %1 (id)").arg(QString::fromUtf8(constraint_.table));
        break;
    case ColumnConstraint::Type::PrimaryKeyAutoIncrement:
        out += QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
        break;
    }
    return out;
}

TableInfo::TableInfo(QString sqlName, QString tableClass, std::vector<ColumnInfo> columns,
                     std::vector<QString> primaryKey, std::vector<std::vector<QString>> uniqueKeys)
    : sqlName_(std::move(sqlName))
    , quoted_(quoteIdentifier(sqlName_))
    , tableClass_(std::move(tableClass))
    , columns_(std::move(columns)) {
    if (columns_.size() > 62)
        throw std::logic_error("a table has at most 62 columns");
    // Must run after columns_ is filled, because indices() searches it. Keys are given by SQL
    // name, such as created_at, not by field name.
    primaryKey_ = indices(primaryKey);
    for (const auto& key : uniqueKeys)
        uniqueKeys_.push_back(indices(key));
}

std::vector<int> TableInfo::indices(const std::vector<QString>& names) const {
    std::vector<int> out;
    for (const QString& n : names) {
        const int i = columnIndex(n);
        if (i < 0)
            throw std::logic_error("unknown key column " + n.toStdString() + " in " + sqlName_.toStdString());
        out.push_back(i);
    }
    return out;
}

// Compares exact SQL names, case included, and gives -1 for an unknown one, which indices() turns
// into an exception.
int TableInfo::columnIndex(const QString& sqlName) const {
    for (int i = 0; i < columnCount(); ++i)
        if (columns_[static_cast<std::size_t>(i)].sqlName() == sqlName)
            return i;
    return -1;
}

QString TableInfo::createTableSql() const {
    QStringList parts;
    bool autoIncrementKey = false;
    for (const ColumnInfo& c : columns_) {
        parts << c.definitionSql();
        // An autoincrement column already carries PRIMARY KEY in its own definition, and SQLite
        // rejects a second one, so the table-level clause is left out when such a column exists.
        autoIncrementKey = autoIncrementKey || c.autoIncrement();
    }
    auto quotedList = [this](const std::vector<int>& cols) {
        QStringList names;
        for (int i : cols)
            names << column(i).quotedName();
        return names.join(QStringLiteral(", "));
    };
    QString body = parts.join(QStringLiteral(", "));
    if (!autoIncrementKey && !primaryKey_.empty())
        body += QStringLiteral(", PRIMARY KEY (%1)").arg(quotedList(primaryKey_));
    for (const auto& key : uniqueKeys_)
        body += QStringLiteral(", UNIQUE (%1)").arg(quotedList(key));
    // Both texts go into a single arg() call, so a %2 inside the table name is not taken for a
    // placeholder. A table that already exists is left as it is, even if its columns differ.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2);").arg(quoted_, body);
}

} // namespace korvane::sql
