// Saves the student list (30 students) and one student's record, 1280 × 720, as PNGs:
//   QT_QPA_PLATFORM=offscreen build/tests/eleves/capture_eleves
// writes eleves_liste.png and eleve_fiche.png into KORVANE_CAPTURES (else the current folder).
// Not a test: ctest does not run it.
#include "eleves_pages_fixture.h"

#include "core/theme/app_theme.h"

#include <QDir>

using namespace korvane;
using namespace korvane::test;

namespace {

using Capture = ElevesPagesTest;

// Fills the student pages with made-up data from a test server and saves two images, the list and
// then one record. Each page is opened, waited for until its data has arrived, and only then
// grabbed. The steps share one test, so a failure on the list also prevents the record from being
// saved.
QString sortie(const char* nom) {
    const QString dossier = qEnvironmentVariable("KORVANE_CAPTURES", QDir::currentPath());
    return QDir(dossier).filePath(QString::fromLatin1(nom));
}

TEST_F(Capture, ListeEtFiche) {
    AppTheme::light().applyTo(*qApp);
    // The 18 family names and 6 first names are picked by remainder, and 18 is a multiple of 6, so
    // the same full names return after 18 students; identifiers and numbers stay distinct.
    static const char* noms[] = {"Abdou",    "Diallo",  "Issoufou", "Mahamadou", "Oumarou", "Saidou",
                                 "Garba",    "Hamani",  "Moussa",   "Souley",    "Yacouba", "Boubacar",
                                 "Kountché", "Idrissa", "Tahirou",  "Zakari",    "Adamou",  "Seyni"};
    static const char* prenoms[] = {"Aïcha", "Issa", "Mariama", "Ibrahim", "Fatouma Zeinabou", "Ali"};
    static const char* statuts[] = {"inscrit", "inscrit", "redoublant", "inscrit", "transfere",
                                    "inscrit", "abandon", "inscrit",    "diplome"};
    Json donnees = Json::array();
    for (int i = 0; i < 30; ++i) {
        const std::string id = "e" + std::to_string(i + 1);
        Json e =
            eleveJson(id.c_str(), ("25-0" + std::to_string(101 + i)).c_str(), noms[i % 18], prenoms[i % 6]);
        e["sexe"] = i % 2 ? "M" : "F";
        e["statut"] = statuts[i % 9];
        // Every fifth student, from e5 on, has no class, so the list also shows that case.
        if (i % 5 != 4)
            e["classeId"] = i % 2 ? "c1" : "c2";
        // Only the first student gets parents, as it is the one whose record is opened below.
        if (i == 0)
            e["parents"] = Json::array(
                {parentJson("p1", "pere", true, "Abdou"), parentJson("p2", "mere", false, "Abdou")});
        donnees.push_back(std::move(e));
    }
    // Given to e5, one of the students left without a class.
    parcours = {{"e5", "L2 · INFO · 2025-2026"}};
    // The answer has to be in place before the record page for e1 is opened.
    server.on("GET", "/eleves/e1", Reply::json(donnees[0]));
    ElevesListPage* page = ouvrirListe(donnees);
    // Rows and classes are waited for separately; the row count alone would allow a grab before
    // the classes are loaded.
    ASSERT_TRUE(
        spinUntil([&] { return page->modele()->rowCount() == 30 && scope->read(classesProvider).isData(); }));
    drainEvents();
    // Saving returns false when the file cannot be written, for example into a folder that does
    // not exist, and the run then fails.
    ASSERT_TRUE(page->grab().save(sortie("eleves_liste.png")));

    EleveDetailPage* fiche = ouvrirDetail("e1");
    ASSERT_TRUE(spinUntil([&] { return fiche->etatCorps() == "fiche"; }));
    drainEvents();
    ASSERT_TRUE(fiche->grab().save(sortie("eleve_fiche.png")));
}

} // namespace
