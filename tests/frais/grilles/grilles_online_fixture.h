/*
 * Builds schedule answers in the service's JSON shape and gives tests access to the online
 * schedule source through the scope of ScopeFixture. ligneJson makes the lines that grilleJson
 * wraps into a schedule, and lireAJour reloads a provider so that a test sees what the server
 * answers now.
 */
#pragma once

#include "features/frais/grilles/data/grilles_data.h"
#include "support/dashboard_fixture.h"

#include <gtest/gtest.h>

namespace korvane::test {

inline Json ligneJson(const char* id, const char* type, const char* libelle, Json montant,
                      Json autres = Json::object()) {
    Json l = {{"id", id}, {"type", type}, {"libelle", libelle}, {"montant", std::move(montant)}};
    // Extra fields go in last, so they add a key or replace one set above: {{"obligatoire",
    // false}} adds the flag.
    for (auto it = autres.begin(); it != autres.end(); ++it)
        l[it.key()] = it.value();
    return l;
}

// A schedule as the web service sends it.
inline Json grilleJson(const char* id, const char* classeId, const char* etablissementId, Json lignes,
                       const char* annee = "2025-2026") {
    return {{"id", id},
            {"classeId", classeId},
            {"anneeAcademique", annee},
            {"etablissementId", etablissementId},
            {"actif", true},
            {"lignes", std::move(lignes)}};
}

class GrillesFixture : public ScopeFixture {
protected:
    grilles_online::GrillesDataSource& source() { return *scope->read(grilles_online::grillesDataSourceProvider); }

    // Reads a future provider afresh and waits for its value.
    template <typename P> auto lireAJour(const P& provider) {
        scope->invalidate(provider);
        scope->read(provider);
        // The wait ends when loading ends, so the caller still has to check whether a value came.
        EXPECT_TRUE(spinUntil([&] { return !scope->read(provider).isLoading(); }));
        return scope->read(provider);
    }
};

} // namespace korvane::test
