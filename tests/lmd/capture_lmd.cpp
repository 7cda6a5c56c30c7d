// Shows the LMD programme list or one programme's page against the stand-in web service, checks
// what a user reads, and saves the window as a PNG:
//   build/tests/lmd/capture_lmd sortie.png [liste|programme] [LxH]
// Fails when a named text is missing or a label is narrower than its text.
#include "app.h"
#include "features/lmd/presentation/pages/lmd_page.h"
#include "features/lmd/presentation/pages/programme_lmd_page.h"
#include "support/async_test.h"
#include "support/capture_window.h"
#include "support/stand_in_server.h"

#include <QApplication>
#include <QLabel>

#include <cstdio>

using namespace korvane;
using Json = nlohmann::ordered_json;

namespace {

// Drives the application window through its router while canned JSON answers stand in for the
// service, then inspects the labels found in the widget tree. The answers are registered before
// the window exists, and each navigation is waited for before the next step. The list is opened in
// both modes; the programme page is then pushed on top of it and replaces the expected texts.
// Missing or truncated labels are all printed and only set the exit code, so the PNG is still
// written, whereas a page that never appears ends the run at once without a picture.
QStringList tronques(QWidget* racine) {
    QStringList out;
    for (QLabel* l : racine->findChildren<QLabel*>()) {
        // A wrapped label may rightly be narrower than its text on one line, and markup would be
        // measured as if it were shown. Qt::AutoText, QLabel's default, is skipped too: a label is
        // measured only once it is explicitly set to PlainText.
        if (!l->isVisible() || l->wordWrap() || l->text().isEmpty() || l->textFormat() != Qt::PlainText)
            continue;
        const QMargins m = l->contentsMargins();
        // width() covers the whole widget, so the margins count as needed room: a text 80 wide
        // with margins of 4 and 4 needs 88, and a label of 87 is reported as "(87 < 88)".
        const int besoin = l->fontMetrics().horizontalAdvance(l->text()) + m.left() + m.right();
        if (l->width() < besoin)
            out << QStringLiteral("%1 (%2 < %3)").arg(l->text()).arg(l->width()).arg(besoin);
    }
    return out;
}

// isVisible() is false as soon as an ancestor is hidden, so a tab that is not current contributes
// nothing. Texts are kept whole, and the caller looks for exact matches, not fragments.
QStringList textesCaptureLmd(QWidget* racine) {
    QStringList out;
    for (QLabel* l : racine->findChildren<QLabel*>())
        if (l->isVisible())
            out << l->text();
    return out;
}

Json ueCaptureLmd(const char* code, const char* libelle, Json ects, Json ecs) {
    return {{"code", code}, {"libelle", libelle}, {"ects", ects}, {"ecs", ecs}};
}

Json ecCaptureLmd(const char* libelle, int credits) {
    return {{"libelle", libelle}, {"coefficient", credits}};
}

// The figures feed the texts expected in main: 16 + 14 gives "30 / 30 crédits", 12 + 10 gives "22
// / 30 crédits", and four semesters in a licence give "(4 / 6)". Change them together.
Json licenceInformatique() {
    return {
        {"id", "prog_linfo"},
        {"code", "L-INFO"},
        {"libelle", "Licence Informatique"},
        {"cycle", "licence"},
        {"specialite", "Génie logiciel"},
        {"departement", "Département de mathématiques et d'informatique"},
        {"niveaux",
         {{{"id", "prog_linfo_l1"},
           {"niveau", "l1"},
           {"semestres",
            {{{"id", "prog_linfo_s1"},
              {"numero", 1},
              {"ues",
               {ueCaptureLmd("INF111", "Algorithmique et programmation", 16,
                   {ecCaptureLmd("Algorithmique", 6), ecCaptureLmd("Programmation en C", 6), ecCaptureLmd("Travaux pratiques", 4)}),
                ueCaptureLmd("MAT112", "Mathématiques pour l'informatique", 14,
                   {ecCaptureLmd("Analyse", 5), ecCaptureLmd("Algèbre linéaire", 5), ecCaptureLmd("Logique", 4)})}}},
             {{"id", "prog_linfo_s2"},
              {"numero", 2},
              {"ues",
               {ueCaptureLmd("INF121", "Structures de données", 12, {ecCaptureLmd("Listes et arbres", 6), ecCaptureLmd("Graphes", 6)}),
                ueCaptureLmd("INF122", "Systèmes d'exploitation", 10, {ecCaptureLmd("Unix", 5), ecCaptureLmd("Processus", 5)})}}}}}},
          {{"id", "prog_linfo_l2"},
           {"niveau", "l2"},
           {"semestres", {{{"id", "prog_linfo_s3"}, {"numero", 3}}, {{"id", "prog_linfo_s4"}, {"numero", 4}}}}}}}};
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // QApplication comes first because it removes the options Qt recognises from argc and argv;
    // the positions counted from here on are those of the remaining arguments.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <fichier.png> [liste|programme] [LxH]\n", argv[0]);
        return 2;
    }
    const QString fichier = QString::fromLocal8Bit(argv[1]);
    // Only the exact word "programme" leads to the programme page; another value behaves like
    // "liste".
    const QString quoi = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("liste");
    const QSize taille = test::tailleDemandee(argc, argv, 3);

    test::StandInServer server;
    server.on("GET", "/dashboard/snapshot", test::Reply::json(Json::object()));
    server.on("GET", "/annonces/non-lues", test::Reply::json({{"nonLues", 0}}));
    server.on("GET", "/annees-academiques", test::Reply::json(Json::array()));
    server.on("GET", "/lmd/inscriptions", test::Reply::json(Json::array()));
    // One programme per cycle. The doctorate carries no counts, unlike the other two, and the wait
    // on the list relies on there being exactly three entries.
    server.on("GET", "/lmd/programmes",
              test::Reply::json(Json::array(
                  {{{"id", "prog_linfo"}, {"code", "L-INFO"}, {"libelle", "Licence Informatique"},
                    {"cycle", "licence"}, {"dureeAnnees", 3}, {"domaine", "Sciences et technologies"},
                    {"nbNiveaux", 2}, {"nbUes", 4}, {"totalEcts", 52}, {"nbInscrits", 18}},
                   {{"id", "prog_msp"}, {"code", "M-SP"}, {"libelle", "Master Santé publique"}, {"cycle", "master"},
                    {"dureeAnnees", 2}, {"domaine", "Sciences de la santé"}, {"nbNiveaux", 2}, {"nbUes", 8},
                    {"totalEcts", 120}, {"nbInscrits", 6}},
                   {{"id", "prog_dsci"}, {"code", "D-SCI"}, {"libelle", "Doctorat en sciences"},
                    {"cycle", "doctorat"}, {"dureeAnnees", 3}}})));
    server.on("GET", "/lmd/programmes/prog_linfo", test::Reply::json(licenceInformatique()));

    User user;
    user.id = QStringLiteral("usr_directeur");
    user.email = QStringLiteral("directeur@korvane.test");
    user.prenom = QStringLiteral("Abdoulaye");
    user.nom = QStringLiteral("Moussa");
    user.role = UserRole::directeurEtablissement;
    user.etablissementId = QStringLiteral("etab-1");

    test::CaptureWindow capture(server.baseUrl(), user);
    KorvaneApp& fenetre = capture.fenetre();
    fenetre.resize(taille);
    fenetre.show();
    if (!test::spinUntil([&] { return fenetre.router()->location() == QStringLiteral("/dashboard"); })) {
        std::fprintf(stderr, "le tableau de bord ne s'est pas ouvert\n");
        return 1;
    }
    fenetre.router()->go(QStringLiteral("/lmd"));
    // The cast yields null when the router shows another type of page, and the test on liste comes
    // first so that the lambda never dereferences it.
    auto* liste = qobject_cast<LmdPage*>(fenetre.routerView()->currentPage());
    if (!liste || !test::spinUntil([&] { return liste->cartes().size() == 3u; })) {
        std::fprintf(stderr, "la liste des programmes ne s'est pas affichée\n");
        return 1;
    }
    QStringList attendus{QStringLiteral("Programmes LMD"), QStringLiteral("Licence Informatique"),
                         QStringLiteral("Licence"), QStringLiteral("Master"), QStringLiteral("Doctorat"),
                         QStringLiteral("2 niv. · 4 UE · 52 ECTS"), QStringLiteral("18 inscrit(s)"),
                         QStringLiteral("Maquette à saisir"), QStringLiteral("2 ans")};
    if (quoi == QLatin1String("programme")) {
        fenetre.router()->push(QStringLiteral("/lmd/programmes/prog_linfo?code=L-INFO"));
        auto* page = qobject_cast<ProgrammeLmdPage*>(fenetre.routerView()->currentPage());
        if (!page || !test::spinUntil([&] { return page->etatCorps() == QLatin1String("onglets"); })) {
            std::fprintf(stderr, "la page du programme ne s'est pas affichée\n");
            return 1;
        }
        // Assigned, not appended: once the programme page is on top, the list's texts are no
        // longer required.
        attendus = {QStringLiteral("L-INFO"), QStringLiteral("L1"), QStringLiteral("L2"),
                    QStringLiteral("Il manque des semestres (4 / 6)."), QStringLiteral("30 / 30 crédits"),
                    QStringLiteral("22 / 30 crédits"), QStringLiteral("INF111 — Algorithmique et programmation  (16 cr.)"),
                    QStringLiteral("• Algorithmique  ·  6 cr.")};
    }
    // The condition is never true, so this runs the event loop for the full delay, giving late
    // layout and painting time to finish before labels are measured.
    test::spinUntil([] { return false; }, 600);

    int code = 0;
    const QStringList vus = textesCaptureLmd(&fenetre);
    for (const QString& attendu : attendus)
        if (!vus.contains(attendu)) {
            std::fprintf(stderr, "texte absent : %s\n", qPrintable(attendu));
            code = 1;
        }
    for (const QString& t : tronques(&fenetre)) {
        std::fprintf(stderr, "libellé tronqué : %s\n", qPrintable(t));
        code = 1;
    }
    const QImage image = test::imageAvecDialogues(fenetre);
    // QImage picks the format from the file's suffix. A failed save returns 1 whatever the checks
    // found, and the path is printed only after a successful one.
    if (!image.save(fichier)) {
        std::fprintf(stderr, "impossible d'écrire %s\n", argv[1]);
        return 1;
    }
    std::printf("%s\n", argv[1]);
    return code;
}
