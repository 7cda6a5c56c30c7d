// Saves the module transcripts page at 1280 × 720 as PNGs:
//   QT_QPA_PLATFORM=offscreen build/tests/bulletins/capture_releves
// writes releves_eleves.png (the students of a "bulletin" class) and releves_modules.png (its
// modules, one of them graded) into KORVANE_CAPTURES (else the current folder). Not a test:
// ctest does not run it.
#include "releve_modules_fixture.h"

#include "core/theme/app_theme.h"
#include "features/bulletins/presentation/pages/releve_modules_page.h"
#include "features/bulletins/presentation/pages/releve_modules_parts.h"
#include "support/stand_in_server.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTabBar>

using namespace korvane;
using namespace korvane::test;

namespace {

// The id is built from i as "mc_1", "mc_2" and so on, the same scheme notes() uses, so the numbers
// passed here must follow the order in which the grades are listed.
Json moduleCaptureReleves(int i, const char* libelle, double coefficient, bool sansBilan = false, bool notes = false) {
    return {{"matiereClasseId", "mc_" + std::to_string(i)},
            {"libelle", libelle},
            {"coefficient", coefficient},
            {"sansBilan", sansBilan},
            {"aDesNotes", notes}};
}

// Pairs each grade with a module by position alone: the counter is incremented before use, so the
// first value goes to mc_1. notes({8, 9.5}) grades mc_1 and mc_2 and leaves mc_3 and mc_4 with no
// entry at all, which is how a partly graded student is expressed.
Json notes(std::initializer_list<double> valeurs) {
    Json out = Json::array();
    int i = 0;
    for (double v : valeurs)
        out.push_back({{"matiereClasseId", "mc_" + std::to_string(++i)}, {"note", v}});
    return out;
}

class Capture : public ReleveModulesFixture {
protected:
    // The assertion ends only this helper: after a failed save the test is marked failed but
    // carries on to the next image. The target folder must already exist, since nothing here
    // creates it.
    void enregistrer(QWidget* page, const char* fichier) {
        drainEvents();
        const QString dossier = qEnvironmentVariable("KORVANE_CAPTURES", QDir::currentPath());
        ASSERT_TRUE(page->grab().save(QDir(dossier).filePath(QString::fromLatin1(fichier))));
    }
};

TEST_F(Capture, ClasseBulletin) {
    AppTheme::light().applyTo(*qApp);
    const Json modules = Json::array({moduleCaptureReleves(1, "Pharmacologie générale", 3, false, true),
                                      moduleCaptureReleves(2, "Législation et déontologie pharmaceutiques", 2),
                                      moduleCaptureReleves(3, "Gestion de l'officine", 1.5), moduleCaptureReleves(4, "CONDUITE", 1, true)});
    // Three degrees of completeness: e1 has a grade for all four modules and an average, e2 has
    // two grades and no matricule or average, e3 has no modules key. Missing values are left out
    // of the object, not sent as null.
    const Json eleves = Json::array(
        {{{"eleveId", "e1"}, {"nomComplet", "Awa Diallo"}, {"matricule", "VP-2025-001"},
          {"modules", notes({14, 12.5, 11, 16})}, {"complet", true}, {"moyenne", 13.35},
          {"observationGenerale", "ADMIS(E) - PASSE EN 2E ANNÉE"}},
         {{"eleveId", "e2"}, {"nomComplet", "Moussa Abdoulaye Hamani"}, {"modules", notes({8, 9.5})},
          {"observationGenerale", "AJOURNE(E)"}},
         {{"eleveId", "e3"}, {"nomComplet", "Zeinabou Issoufou Maïga"}, {"matricule", "VP-2025-017"}}});
    // The replies are registered before the page is built, so its first requests already find an
    // answer.
    server.on("GET", "/classes",
              Reply::json(Json::array({{{"id", "vp1"}, {"nom", "Vendeur en pharmacie 1"}, {"anneeAcademique", "2025-2026"}}})));
    server.on("GET", "/releves-modules",
              Reply::json({{"modele", "bulletin"}, {"anneeAcademique", "2025-2026"},
                           {"classe", {{"nom", "Vendeur en pharmacie 1"}}}, {"modules", modules}, {"eleves", eleves}}));
    server.on("GET", "/releves-modules/maquette", Reply::json(modules));
    ReleveModulesPage page(*scope);
    page.resize(1280, 720);
    page.show();
    ASSERT_TRUE(spinUntil([&] { return page.choixClasse()->count() == 1; }));
    page.choisirClasse("vp1");
    // The tab bar is used only once the body reports its tabs.
    ASSERT_TRUE(spinUntil([&] { return page.etatCorps() == "onglets"; }));
    // Index 1 holds the students and index 0 the modules, hence a tab change before each image.
    page.onglets()->setCurrentIndex(1);
    enregistrer(&page, "releves_eleves.png");
    page.onglets()->setCurrentIndex(0);
    enregistrer(&page, "releves_modules.png");
}

} // namespace
