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

} // namespace korvane::test
