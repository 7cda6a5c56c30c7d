// Shows the accounts page against the stand-in web service, opens one of its dialogs when asked,
// and saves the window (with the dialogs drawn over it) as a PNG:
//   build/tests/utilisateurs/capture_utilisateurs sortie.png [dialogue]
// dialogue: creation, modification, motDePasse.
#include "app.h"
#include "core/core_providers.h"
#include "core/network/api_client.h"
#include "core/sync/sync_providers.h"
#include "features/utilisateurs/presentation/pages/utilisateurs_page.h"
#include "features/utilisateurs/presentation/widgets/user_form_dialog.h"
#include "features/utilisateurs/presentation/widgets/user_tile.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/text_field.h"
#include "support/async_test.h"
#include "support/capture_window.h"
#include "support/stand_in_server.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>

using namespace korvane;
using Json = nlohmann::ordered_json;

namespace {

// The telephone is the same for every account, and the account is active unless the last argument
// says otherwise.
Json compteCaptureUtilisateurs(const char* id, const char* email, const char* prenom, const char* nom, const char* role,
            bool actif = true) {
    return {{"id", id},       {"email", email},         {"nom", nom}, {"prenom", prenom}, {"role", role},
            {"actif", actif}, {"telephone", "96451278"}};
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // QApplication has already removed the options it knows from argv, so only the program's own
    // arguments are counted here. A wrong call returns 2, a capture that fails returns 1.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <fichier.png> [dialogue]\n", argv[0]);
        return 2;
    }
    const QString fichier = QString::fromLocal8Bit(argv[1]);
    const QString quoi = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

    test::StandInServer server;
    // The rules are in place before the window exists, so its first requests already find an
    // answer.
    server.on("GET", "/dashboard/snapshot", test::Reply::json(Json::object()));
    server.on("GET", "/annonces/non-lues", test::Reply::json({{"nonLues", 0}}));
    server.on("GET", "/annees-academiques", test::Reply::json(Json::array()));
    // The trailing slash separates the two rules: this one answers for a single school whatever
    // its id, the exact one after it gives the list of schools.
    server.onPrefix("GET", "/etablissements/",
                    test::Reply::json({{"nom", "Complexe scolaire Les Palmiers"}}));
    server.on("GET", "/etablissements",
              test::Reply::json(Json::array({{{"id", "etab-1"}, {"nom", "Complexe scolaire Les Palmiers"}},
                                             {{"id", "etab-2"}, {"nom", "Lycée du Fleuve"}},
                                             {{"id", "etab-3"}, {"nom", "Collège Sahel Avenir"}}})));
    // One account, u6, is inactive, so the picture can show both states.
    server.on("GET", "/users",
              test::Reply::json(Json::array({
                  compteCaptureUtilisateurs("u1", "admin@korvane.test", "Mariama", "Garba", "super_admin"),
                  compteCaptureUtilisateurs("u2", "directeur@korvane.test", "Abdoulaye", "Moussa", "directeur_etablissement"),
                  compteCaptureUtilisateurs("u3", "censeur@korvane.test", "Zeinabou", "Hamani", "censeur"),
                  compteCaptureUtilisateurs("u4", "surveillant@korvane.test", "Issoufou", "Tahirou", "surveillant_general"),
                  compteCaptureUtilisateurs("u5", "enseignant@korvane.test", "Ibrahim", "Souley", "enseignant"),
                  compteCaptureUtilisateurs("u6", "ancien.caissier@korvane.test", "Salifou", "Djibo", "caissier", false),
                  compteCaptureUtilisateurs("u7", "parent@korvane.test", "Fatouma", "Mahamadou", "parent"),
              })));
    // This answers for u2 because the password dialog is opened from the second tile, and u2 is
    // second in the list above. Reordering the accounts would call for a change here too.
    server.on("POST", "/users/u2/reset-password", test::Reply::json({{"motDePasseInitial", "k7PqW3xZ9m"}}));

    // The signed-in user is handed to the window directly, so no login takes place.
    User user;
    user.id = QStringLiteral("admin");
    user.email = QStringLiteral("admin@korvane.test");
    user.prenom = QStringLiteral("Mariama");
    user.nom = QStringLiteral("Garba");
    user.role = UserRole::superAdmin;

    test::CaptureWindow capture(server.baseUrl(), user);
    KorvaneApp& fenetre = capture.fenetre();
    fenetre.resize(1280, 720);
    fenetre.show();
    // The start-up must first end on the dashboard. If it does not within the wait, the program
    // stops with 1 rather than save a picture of some other screen.
    if (!test::spinUntil([&] { return fenetre.router()->location() == QStringLiteral("/dashboard"); })) {
        std::fprintf(stderr, "le tableau de bord ne s'est pas ouvert\n");
        return 1;
    }
    fenetre.router()->go(QStringLiteral("/utilisateurs"));
    // A condition that is never true makes this a pause of 600 ms with events still running, which
    // leaves the page time to fetch and draw its accounts.
    test::spinUntil([] { return false; }, 600);

    // Without the page, or with a dialog name that matches none below, no dialog is opened and the
    // window is saved as it stands.
    if (auto* page = fenetre.findChild<UtilisateursPage*>()) {
        if (quoi == QLatin1String("creation")) {
            page->ouvrirCreation();
            test::spinUntil([] { return test::dialogueOuvert() != nullptr; });
            // If the wait above ran out, the pointer is null, the cast gives null as well and the
            // step is skipped.
            if (auto* d = qobject_cast<UserFormDialog*>(test::dialogueOuvert())) {
                // Only the address is filled in before the form is submitted, so the picture shows
                // how the form responds to an incomplete entry.
                d->champEmail()->edit()->setText(QStringLiteral("awa.moussa@korvane"));
                d->boutonValider()->click();
            }
        } else if ((quoi == QLatin1String("modification") || quoi == QLatin1String("motDePasse")) &&
                   page->tuiles().size() > 1) {
            // The size check in the condition above guards this index: at least two tiles are
            // needed.
            page->ouvrirModification(page->tuiles()[1]->user());
            if (quoi == QLatin1String("motDePasse")) {
                test::spinUntil([] { return test::dialogueOuvert() != nullptr; });
                // The password case starts from the same modification dialog and goes one click
                // further, so it has to wait for that dialog first.
                if (auto* d = qobject_cast<UserFormDialog*>(test::dialogueOuvert()))
                    d->boutonReinitialiser()->click();
            }
        }
    }
    test::spinUntil([] { return false; }, 800);

    // Dialogs are windows of their own in Qt, and a grab of the main window alone would leave them
    // out.
    const QImage image = test::imageAvecDialogues(fenetre);
    // Qt picks the image format from the file's suffix, so an unknown suffix fails here just as an
    // unwritable path does.
    if (!image.save(fichier)) {
        std::fprintf(stderr, "impossible d'écrire %s\n", argv[1]);
        return 1;
    }
    std::printf("%s\n", argv[1]);
    return 0;
}
