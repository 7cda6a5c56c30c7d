#include "framework/sql/integrity.h"

#include "framework/sql/schema.h"

namespace korvane::sql {

std::vector<IntegrityFailure> integrityFailures(const TableInfo& table, const ColumnMap& map, bool isInsert) {
    std::vector<IntegrityFailure> failures;
    std::vector<const SqlValue*> byColumn(static_cast<std::size_t>(table.columnCount()), nullptr);
    for (const auto& e : map)
        if (e.column != kRowIdColumn)
            byColumn[static_cast<std::size_t>(e.column)] = &e.value;

    for (int i = 0; i < table.columnCount(); ++i) {
        const ColumnInfo& col = table.column(i);
        const SqlValue* v = byColumn[static_cast<std::size_t>(i)];
        if (!v) {
            if (isInsert && col.requiredOnInsert())
                failures.push_back({col.field(), IntegrityFailure::Reason::RequiredAbsent});
            continue;
        }
        if (v->isNull()) {
            if (!col.nullable())
                failures.push_back({col.field(), IntegrityFailure::Reason::NullInNonNull});
            continue;
        }
        if (v->isText()) {
            const auto units = v->text().size();
            const LengthLimit& limit = col.length();
            if (limit.min >= 0 && units < limit.min)
                failures.push_back({col.field(), IntegrityFailure::Reason::TooShort, limit.min});
            else if (limit.max >= 0 && units > limit.max)
                failures.push_back({col.field(), IntegrityFailure::Reason::TooLong, limit.max});
        }
    }
    return failures;
}

void checkIntegrity(const TableInfo& table, const ColumnMap& map, bool isInsert) {
    auto failures = integrityFailures(table, map, isInsert);
    if (!failures.empty())
        throw InvalidDataException(table.sqlName(), std::move(failures));
}

} // namespace korvane::sql
