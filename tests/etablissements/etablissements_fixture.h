#pragma once

#include "features/etablissements/data/repositories/etablissements_repository.h"
#include "features/etablissements/presentation/providers/etablissements_providers.h"
#include "support/dashboard_fixture.h"

#include <gtest/gtest.h>

namespace korvane::test {

// An establishment as the web service sends it.
inline Json etablissementJson(const char* id, const char* nom, Json autres = Json::object()) {
    Json e = {{"id", id}, {"nom", nom}, {"code", "LYC-NIA-01"}, {"region", "Niamey"}};
    for (auto it = autres.begin(); it != autres.end(); ++it)
        e[it.key()] = it.value();
    return e;
}

inline Json anneeJson(const char* id, const char* libelle, const char* debut = "2025-09-01",
                      const char* fin = "2026-07-31") {
    return {{"id", id},
            {"etablissementId", "etab-1"},
            {"libelle", libelle},
            {"dateDebut", debut},
            {"dateFin", fin}};
}

// The scope of the stand-in service, and the establishments' repository over it.
class EtablissementsFixture : public ScopeFixture {
protected:
    explicit EtablissementsFixture(std::vector<state::Override> autres = {})
        : ScopeFixture(std::move(autres)) {}

    std::shared_ptr<EtablissementsRepository> repository() {
        return scope->read(etablissementsRepositoryProvider);
    }

    // Reads a future provider afresh and waits for its value.
    template <typename P> auto lireAJour(const P& provider) {
        scope->invalidate(provider);
        scope->read(provider);
        EXPECT_TRUE(spinUntil([&] { return !scope->read(provider).isLoading(); }));
        return scope->read(provider);
    }
};

} // namespace korvane::test
