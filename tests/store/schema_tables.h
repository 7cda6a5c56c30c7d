#pragma once

#include <string>
#include <vector>

namespace korvane::test {

// Every table of the schema, in the order it is declared (and so created).
inline const std::vector<std::string> kTablesInSchemaOrder{"users",
                                                           "etablissements",
                                                           "sync_queue",
                                                           "audit_logs",
                                                           "eleves",
                                                           "parents",
                                                           "parents_eleves",
                                                           "classes",
                                                           "grilles_tarifaires",
                                                           "grilles_lignes",
                                                           "bourses_remises",
                                                           "paiements",
                                                           "imputations_paiements",
                                                           "matieres",
                                                           "matieres_classes",
                                                           "periodes_evaluation",
                                                           "notes",
                                                           "sync_metadata"};

// The tables of a file of this version once opened: the schema's, then the service's read verdicts,
// the accounts that signed in here and the grade grids the service answered here (created at every
// opening that finds them missing, like the grades index).
inline const std::vector<std::string> kTablesOfAnOpenedFile = [] {
    std::vector<std::string> tables = kTablesInSchemaOrder;
    tables.push_back("read_verdicts");
    tables.push_back("known_accounts");
    tables.push_back("answered_grids");
    return tables;
}();

} // namespace korvane::test
