#pragma once

#include "core/utils/record_id.h"
#include "features/rh/data/repositories/rh_repository.h"
#include "features/rh/presentation/providers/rh_providers.h"
#include "support/dashboard_fixture.h"
#include "sync_scope.h"

#include <gtest/gtest.h>

namespace korvane::test {

// A payslip as the web service sends it.
inline Json ficheJson(const char* id, const char* numero, qint64 net = 98000, Json autres = Json::object()) {
    Json f = {{"id", id},           {"numero", numero}, {"employeId", "emp_1"}, {"moisPaie", "2026-03"},
              {"brutFcfa", 120000}, {"netFcfa", net},   {"statut", "prepare"}};
    for (auto it = autres.begin(); it != autres.end(); ++it)
        f[it.key()] = it.value();
    return f;
}

inline Json employeJson(const char* id, const char* prenoms, const char* nom,
                        const char* matricule = "RH-001") {
    return {
        {"id", id}, {"matricule", matricule}, {"nom", nom}, {"prenoms", prenoms}, {"fonction", "Comptable"}};
}

// The payroll providers over the stand-in service, with a fixed UUID source so that bodies are
// known byte for byte.
class RhFixture : public ScopeFixture {
protected:
    // The signed-in user's id follows the session, as the entry point installs it.
    RhFixture()
        : ScopeFixture({sessionUserIdProvider.overrideWith(sessionUserIdOverride)}) {}

    std::shared_ptr<RhRepository> repository() { return scope->read(rhRepositoryProvider); }
    RhActionNotifier& notifier() { return scope->read(rhActionProvider.notifier()); }

    RecordId::ScopedSource uuids{[] { return QStringLiteral("1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d"); }};
};

} // namespace korvane::test
