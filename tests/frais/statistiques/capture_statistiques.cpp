// Shows the payment statistics page with a full answer of the stand-in web service and saves the
// window as a PNG, scrolled down by the given number of pixels:
//   xvfb-run -s "-screen 0 1280x720x24" build/tests/frais/statistiques/capture_statistiques stats.png [600
//   [900x720]]
#include "app.h"
#include "core/routing/app_routes.h"
#include "features/frais/statistiques/presentation/pages/statistiques_paiements_page.h"
#include "features/frais/statistiques/presentation/widgets/selecteur_annee.h"
#include "support/async_test.h"
#include "support/capture_window.h"
#include "support/stand_in_server.h"
#include "support/statistiques_fixture.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>

#include <cstdio>

using namespace korvane;
using Json = nlohmann::ordered_json;

// The exit code tells a script what happened: 2 when no file name is given, 1 when a page does not
// open in time or the PNG cannot be written, 0 once the picture is saved.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <fichier.png> [défilement]\n", argv[0]);
        return 2;
    }
    const QString fichier = QString::fromLocal8Bit(argv[1]);
    // Text that is not a number reads as 0, which leaves the page at its top.
    const int defilement = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 0;
    const QSize dimensions = test::tailleDemandee(argc, argv, 3);

    // The answers are registered before the window is built on this server's address, so the
    // application's first requests already find them.
    test::StandInServer server;
    server.on("GET", "/dashboard/snapshot", test::Reply::json(Json::object()));
    server.on("GET", "/annonces/non-lues", test::Reply::json({{"nonLues", 0}}));
    server.on("GET", "/annees-academiques",
              test::Reply::json(Json::array({{{"id", "a1"},
                                              {"etablissementId", "etab-1"},
                                              {"libelle", "2024-2025"},
                                              {"dateDebut", "2024-09-01"},
                                              {"dateFin", "2025-07-31"}}})));
    server.onPrefix("GET", "/etablissements/", test::Reply::json({{"nom", "Lycée de la Paix"}}));
    Json stats = test::statistiquesJson();
    // A payment mode with no amount, count or share joins the fixture's modes, so the picture also
    // shows how an empty mode is drawn.
    stats["parMode"].push_back({{"mode", "cheque"}, {"montant", 0}, {"nombre", 0}, {"part", 0}});
    server.on("GET", "/frais/statistiques", test::Reply::json(stats));

    User user;
    user.id = QStringLiteral("u1");
    user.email = QStringLiteral("aicha.moussa@lycee-paix.ne");
    user.prenom = QStringLiteral("Aïcha");
    user.nom = QStringLiteral("Moussa");
    user.role = UserRole::directeurEtablissement;
    user.etablissementId = QStringLiteral("etab-1");

    test::CaptureWindow capture(server.baseUrl(), user);
    KorvaneApp& fenetre = capture.fenetre();
    // A missing, zero or negative size falls back to 1280x720.
    fenetre.resize(dimensions.isValid() && !dimensions.isEmpty() ? dimensions : QSize(1280, 720));
    fenetre.show();
    // The statistics page is pushed only once the router has settled on the dashboard.
    if (!test::spinUntil([&] { return fenetre.router()->location() == AppRoutes::dashboard; })) {
        std::fprintf(stderr, "le tableau de bord ne s'est pas ouvert\n");
        return 1;
    }
    fenetre.router()->push(AppRoutes::fraisStatistiques);
    // Looked up again at each call, because the page does not exist until its route is built;
    // `page() &&` below covers the null found until then.
    const auto page = [&] { return fenetre.findChild<StatistiquesPaiementsPage*>(); };
    if (!test::spinUntil([&] { return page() && page()->etatContenu() == QStringLiteral("donnees"); })) {
        std::fprintf(stderr, "les statistiques ne se sont pas affichées\n");
        return 1;
    }
    // The list of years comes from its own request and may settle after the figures. The result is
    // ignored on purpose: with a single year on offer the picture is still taken once the wait
    // runs out.
    test::spinUntil([&] { return page()->selecteur()->choix().size() > 1; }, 2000);
    test::drainEvents();
    // A scroll bar clamps the value to its range, and that range is known only after layout, hence
    // the events drained before. Those drained after let the scrolled content settle before the
    // grab.
    page()->findChild<QScrollArea*>(QStringLiteral("zone"))->verticalScrollBar()->setValue(defilement);
    test::drainEvents();
    return fenetre.grab().save(fichier) ? 0 : 1;
}
