/*
 * Compares the values of one write with the table's column rules and collects at most one failure
 * per column. integrityFailures hands the list back for the caller to inspect, while
 * checkIntegrity throws it as one exception.
 */
#include "framework/sql/integrity.h"

#include "framework/sql/schema.h"

namespace korvane::sql {

std::vector<IntegrityFailure> integrityFailures(const TableInfo& table, const ColumnMap& map, bool isInsert) {
    std::vector<IntegrityFailure> failures;
    // Column maps come in declaration order, so one walk pairs them with the columns.
    auto entry = map.begin();
    for (int i = 0; i < table.columnCount(); ++i) {
        const ColumnInfo& col = table.column(i);
        // With entries for columns 0 and 2, column 1 moves on to entry 2 and counts as absent, and
        // column 2 then matches it. A row id entry stops the walk, so it must come after the
        // column entries.
        while (entry != map.end() && entry->column != kRowIdColumn && entry->column < i)
            ++entry;
        const SqlValue* v = entry != map.end() && entry->column == i ? &entry->value : nullptr;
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
            // A negative limit means no limit: with min 3 and max -1, "ab" gives TooShort with 3
            // and longer texts pass.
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
