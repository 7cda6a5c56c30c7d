#pragma once

#include "core/database/daos/eleves_dao.h"
#include "core/database/daos/sync_queue_dao.h"
#include "core/school_register/eleve_dto.h"

#include <QString>

#include <utility>
#include <vector>

namespace korvane {

// A student as the service sent it: its row, its parents, and its links to them in place of the
// store's.
void writeServiceStudent(const ElevesDao& dao, sql::Connection& c, const EleveDto& eleve);

// A list the service sent, each student under a savepoint of its own with its establishment's
// placeholder row: one the store refuses is left out and given back with the store's reason; one
// `keep` keeps (a change of it waits to go) stays as the store has it.
std::vector<std::pair<QString, QString>> writeServiceStudents(const ElevesDao& dao, sql::Connection& c,
                                                              const std::vector<EleveDto>& eleves,
                                                              const SyncQueueDao::KeepLocal& keep);

} // namespace korvane
