#pragma once

#include "framework/sql/integrity.h"
#include "framework/sql/row_reader.h"
#include "framework/sql/schema.h"

#include <QString>

#include <vector>

namespace korvane::sql {

class Database;

// The generated table class of a declared table: describes the table to the SQL layer and
// belongs to one database, optionally under an alias.
template <typename Declared> class GeneratedTable : public Declared {
public:
    using Row = typename Declared::Row;
    using Companion = typename Declared::Companion;

    explicit GeneratedTable(Database& database, QString alias = {})
        : database_(&database)
        , alias_(std::move(alias)) {}

    Database& attachedDatabase() const { return *database_; }
    const QString& alias() const { return alias_; }
    static const TableInfo& description() { return Declared::info(); }
    const QString& actualTableName() const { return Declared::info().sqlName(); }
    QString aliasedName() const { return alias_.isEmpty() ? actualTableName() : alias_; }
    GeneratedTable createAlias(QString alias) const { return GeneratedTable(*database_, std::move(alias)); }

    // The integrity check of a row or a companion.
    template <typename Data>
    std::vector<IntegrityFailure> validateIntegrity(const Data& data, bool isInsert) const {
        return integrityFailures(Declared::info(), data.columnMap(), isInsert);
    }
    // The row mapping, optionally under a table prefix.
    Row map(const ResultRow& row, const QString& prefix = {}) const { return mapRow<Row>(row, prefix); }

private:
    Database* database_;
    QString alias_;
};

} // namespace korvane::sql
