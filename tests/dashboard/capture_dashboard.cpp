// Shows the application signed in against the stand-in web service, waits for the dashboard's
// figures and saves the window as a PNG:
//   xvfb-run -s "-screen 0 1280x720x24" build/tests/dashboard/capture_dashboard tableau.png [/parametres
//   [1000x720]]
// With "chargement" for the address, the figures' answer is held back: the dashboard while they load.
#include "app.h"
#include "core/core_providers.h"
#include "core/network/api_client.h"
#include "features/dashboard/presentation/pages/dashboard_page.h"
#include "framework/ui/async_value_view.h"
#include "support/async_test.h"
#include "support/capture_window.h"
#include "support/stand_in_server.h"

#include <QApplication>

#include <cstdio>
#include <memory>

using namespace korvane;
using Json = nlohmann::ordered_json;

int main(int argc, char** argv) {
    // QApplication removes the Qt options it recognises from argc and argv, so the positions read
    // below count only the program's own arguments.
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <fichier.png> [adresse]\n", argv[0]);
        return 2;
    }
    const QString fichier = QString::fromLocal8Bit(argv[1]);
    // Without a second argument the dashboard itself is captured.
    const QString adresse = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("/dashboard");
    const QSize dimensions = test::tailleDemandee(argc, argv, 3);

    const bool enChargement = adresse == QStringLiteral("chargement");
    // Shared between the held reply and this function, which asks it whether a request is waiting
    // and later lets the answer go.
    const auto retenue = std::make_shared<test::AnswerGate>();
    test::StandInServer server;
    test::Reply chiffres = test::Reply::json({{"elevesInscrits", 1248},
                                              {"tauxRecouvrement", 0.853},
                                              {"tauxPresence", 0.927},
                                              {"alertesNonLues", 5},
                                              {"recettesMois", 4750000},
                                              {"resteARecouvrer", 1325500}});
    // Only the figures are held back; the other replies are immediate, so the rest of the window
    // can fill in while the figures load.
    server.on("GET", "/dashboard/snapshot", enChargement ? chiffres.heldBy(retenue) : chiffres);
    server.on("GET", "/annees-academiques",
              test::Reply::json(Json::array({{{"id", "a1"},
                                              {"etablissementId", "etab-1"},
                                              {"libelle", "2024-2025"},
                                              {"dateDebut", "2024-09-01"},
                                              {"dateFin", "2025-07-31"}},
                                             {{"id", "a2"},
                                              {"etablissementId", "etab-1"},
                                              {"libelle", "2025-2026"},
                                              {"dateDebut", "2025-09-01"},
                                              {"dateFin", "2026-07-31"}}})));
    server.on("GET", "/annonces/non-lues", test::Reply::json({{"nonLues", 3}}));
    server.on(
        "GET", "/etablissements/etab-1",
        test::Reply::json({{"id", "etab-1"}, {"nom", "Lycée de la Paix"}, {"sousTitre", "Privé laïc"}}));

    // The establishment must stay etab-1, the one the replies above describe and whose path is
    // registered.
    User user;
    user.id = QStringLiteral("u1");
    user.email = QStringLiteral("aicha.moussa@lycee-paix.ne");
    user.prenom = QStringLiteral("Aïcha");
    user.nom = QStringLiteral("Moussa");
    user.role = UserRole::directeurEtablissement;
    user.etablissementId = QStringLiteral("etab-1");
    user.telephone = QStringLiteral("+227 90 12 34 56");

    test::CaptureWindow capture(server.baseUrl(), user);
    KorvaneApp& fenetre = capture.fenetre();
    // A missing or unusable size falls back to 1280x720.
    fenetre.resize(dimensions.isValid() ? dimensions : QSize(1280, 720));
    fenetre.show();

    const auto page = [&] { return fenetre.findChild<DashboardPage*>(); };
    // The page pointer stays null until the dashboard exists. The next wait dereferences it
    // without a check, so this one has to succeed first.
    if (!test::spinUntil(
            [&] { return page() && fenetre.router()->location() == QStringLiteral("/dashboard"); })) {
        std::fprintf(stderr, "le tableau de bord ne s'est pas ouvert\n");
        return 1;
    }
    const auto faceAttendue =
        enChargement ? ui::AsyncValueView::Face::Loading : ui::AsyncValueView::Face::Data;
    // The face alone is not enough. The unread count must have been requested, and when loading is
    // captured the figures' request must have reached the gate, so the picture shows a load truly
    // under way. For example, a Loading face with nobody waiting at the gate keeps the loop
    // spinning.
    if (!test::spinUntil([&] {
            return page()->etatChiffres()->face() == faceAttendue &&
                   server.count("GET", "/annonces/non-lues") > 0 && (!enChargement || retenue->waiting() > 0);
        })) {
        std::fprintf(stderr, "les chiffres ne sont pas arrivés\n");
        return 1;
    }
    // Another address is opened only after the dashboard has its figures. The word "chargement" is
    // a mode, not a route, so it never goes to the router.
    if (adresse != QStringLiteral("/dashboard") && !enChargement)
        fenetre.router()->go(adresse);
    // Lets queued events run, including those from the navigation just above, before the window is
    // grabbed.
    test::drainEvents();
    const bool ecrit = fenetre.grab().save(fichier);
    // Comes after the grab, since an earlier release could replace the loading face with figures.
    // It also precedes the check of the saved file, so a failed write still frees the held answer.
    retenue->release();
    if (!ecrit) {
        std::fprintf(stderr, "impossible d'écrire %s\n", argv[1]);
        return 1;
    }
    // On success the path goes to standard output and the exit code is 0; messages about failures
    // go to standard error with 1, or 2 for a missing argument.
    std::printf("%s\n", argv[1]);
    return 0;
}
