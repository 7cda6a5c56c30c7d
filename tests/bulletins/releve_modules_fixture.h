#pragma once

#include "features/bulletins/data/releve_modules_service.h"
#include "framework/ui/snack_bar.h"
#include "support/dashboard_fixture.h"

#include <gtest/gtest.h>

#include <exception>

namespace korvane::test {

// A bundle as the web service sends it, with `n` modules and two students.
inline Json releveJson(int n = 3, const char* modele = "releve") {
    Json modules = Json::array();
    Json notes = Json::array();
    for (int i = 1; i <= n; ++i) {
        const std::string id = "mc_" + std::to_string(i);
        modules.push_back({{"matiereClasseId", id}, {"libelle", "Module " + std::to_string(i)},
                           {"coefficient", 2}, {"ordre", i}});
        notes.push_back({{"matiereClasseId", id}, {"note", 12.5}, {"observation", "VALIDE"}});
    }
    return {{"modele", modele},
            {"anneeAcademique", "2025-2026"},
            {"etablissement", {{"ecole", "Lycée Professionnel"}, {"ville", "Niamey"}}},
            {"classe", {{"id", "cls_1"}, {"nom", "2nde A"}}},
            {"modules", modules},
            {"eleves", Json::array({{{"eleveId", "e1"}, {"nomComplet", "Awa Diallo"}, {"modules", notes},
                                     {"moyenne", 12.5}, {"stageValide", true}},
                                    {{"eleveId", "e2"}, {"nomComplet", "Moussa Ali"}}})}};
}

// The text of the snack bar shown in `w`'s window, empty when none.
inline QString snack(QWidget* w) {
    auto* s = ui::currentSnackBar(w);
    return s && s->isVisible() ? s->text() : QString();
}

class ReleveModulesFixture : public ScopeFixture {
protected:
    ReleveModulesService& service() { return *scope->read(releveModulesProvider); }

    // What a task raised, or nullptr when it ended normally.
    template <typename T> std::exception_ptr raised(QCoro::Task<T> task) {
        try {
            run(std::move(task));
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }
};

} // namespace korvane::test
