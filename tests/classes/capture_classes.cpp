// Saves the class list (three level groups) and one class's detail, 1280 × 720, as PNGs:
//   xvfb-run -s "-screen 0 1280x720x24" build/tests/classes/capture_classes
// (or QT_QPA_PLATFORM=offscreen) writes classes_liste.png and classe_detail.png into
// KORVANE_CAPTURES (else the current folder). Not a test: ctest does not run it.
#include "classes_list_fixture.h"

#include "core/theme/app_theme.h"

#include <QDir>

using namespace korvane;
using namespace korvane::test;

namespace {

using Capture = ClassesListTest;

// Draws the class list and then one class's detail from canned replies, and saves a grab of the
// window for each. The replies are registered before the list opens, and each grab waits until the
// rows are loaded and events are drained, as an earlier one could show a page still loading.
QString sortie(const char* nom) {
    const QString dossier = qEnvironmentVariable("KORVANE_CAPTURES", QDir::currentPath());
    return QDir(dossier).filePath(QString::fromLatin1(nom));
}

TEST_F(Capture, ListeEtDetail) {
    AppTheme::light().applyTo(*qApp);
    Json tle = classeJson("tc", "Tle C", "lycee_terminale", "2025-2026", true, 41, 45);
    // The stream is added by hand, as it is not among the values passed to classeJson.
    tle["filiere"] = "scientifique";
    const Json classes = Json::array({
        classeJson("ci", "CI A", "primaire_ci", "2025-2026", true, 28, 40),
        classeJson("c6", "6e A", "college_6e", "2025-2026", true, 45, 45),
        classeJson("c5", "5e B — classe bilingue à horaires aménagés", "college_5e", "2024-2025", false, 12,
                   50),
        tle,
    });
    Json eleves = Json::array();
    const char* noms[] = {"Abdou", "Diallo", "Garba", "Hamani", "Issoufou", "Moussa", "Saidou", "Zakari"};
    const char* prenoms[] = {"Aïcha", "Issa", "Mariama", "Ibrahim", "Fatouma Zeinabou", "Ali"};
    for (int i = 0; i < 8; ++i) {
        const std::string id = "e" + std::to_string(i + 1);
        // Eight surnames share six first names, so i % 6 starts again at the seventh student:
        // "Saidou" gets "Aïcha". The matricules run from 25-0101 to 25-0108.
        Json e = eleveJson(id.c_str(), ("25-0" + std::to_string(101 + i)).c_str(), noms[i], prenoms[i % 6]);
        e["sexe"] = i % 2 ? "M" : "F";
        eleves.push_back(std::move(e));
    }
    server.on("GET", "/eleves", Reply::json(eleves));
    // Index 1 is "6e A", so the detail shows the same record as the list.
    server.on("GET", "/classes/c6", Reply::json(classes[1]));
    ClassesListPage* p = liste(classes);
    ASSERT_TRUE(p);
    // Four classes and three level headings make seven rows.
    ASSERT_TRUE(spinUntil([&] { return p->modele()->lignes().size() == 7; }));
    drainEvents();
    ASSERT_TRUE(view->grab().save(sortie("classes_liste.png")));

    router->go(AppRoutes::classeDetail(QStringLiteral("c6")));
    drainEvents();
    auto* d = page<ClasseDetailPage>();
    ASSERT_TRUE(d);
    ASSERT_TRUE(spinUntil([&] { return d->etatRoster() == "liste"; }));
    drainEvents();
    ASSERT_TRUE(view->grab().save(sortie("classe_detail.png")));
}

} // namespace
