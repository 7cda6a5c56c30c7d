// Shows the establishments or the academic-years page against the stand-in web service, opens
// one of their dialogs when asked, and saves the window (with the dialog drawn over it) as a PNG:
//   build/tests/etablissements/capture_etablissements sortie.png <adresse> [dialogue]
// dialogue: creation, modification, refus (etablissements); annee, choixDate, suppression
// (annees-academiques).
#include "app.h"
#include "core/core_providers.h"
#include "core/network/api_client.h"
#include "core/sync/sync_providers.h"
#include "features/annees_academiques/presentation/pages/annees_academiques_page.h"
#include "features/annees_academiques/presentation/widgets/annee_academique_form_dialog.h"
#include "features/annees_academiques/presentation/widgets/annee_card.h"
#include "features/etablissements/presentation/pages/etablissements_page.h"
#include "features/etablissements/presentation/widgets/etablissement_card.h"
#include "features/etablissements/presentation/widgets/etablissement_edit_dialog.h"
#include "framework/ui/date_picker_dialog.h"
#include "framework/ui/text_field.h"
#include "support/async_test.h"
#include "support/capture_window.h"
#include "support/stand_in_server.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <cstdio>

using namespace korvane;
using Json = nlohmann::ordered_json;

namespace {

// Gives the sample years one establishment, "etab-1", which the server below also knows.
Json annee(const char* id, const char* libelle, const char* debut, const char* fin) {
    return {{"id", id},
            {"etablissementId", "etab-1"},
            {"libelle", libelle},
            {"dateDebut", debut},
            {"dateFin", fin}};
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // A wrong command line ends with 2, while a failure during the capture ends with 1, so a
    // calling script can tell them apart.
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <fichier.png> <adresse> [dialogue]\n", argv[0]);
        return 2;
    }
    // Command-line arguments arrive in the system's own encoding, so accented file names need this
    // conversion.
    const QString fichier = QString::fromLocal8Bit(argv[1]);
    const QString adresse = QString::fromLocal8Bit(argv[2]);
    const QString quoi = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();

    // Declared before the window, so it is destroyed after it and still answers while the
    // application shuts down. The routes are registered before the window exists because the
    // application sends requests as soon as it starts.
    test::StandInServer server;
    server.on("GET", "/dashboard/snapshot", test::Reply::json(Json::object()));
    server.on("GET", "/annonces/non-lues", test::Reply::json({{"nonLues", 0}}));
    server.on("GET", "/annees-academiques",
              test::Reply::json(Json::array({annee("a1", "2024-2025", "2024-09-02", "2025-07-31"),
                                             annee("a2", "2025-2026", "2025-09-01", "2026-07-31"),
                                             annee("a3", "2026-2027", "2026-09-01", "2027-07-31")})));
    // Served both alone and inside the list, so the two answers cannot disagree.
    const Json palmiers = {
        {"id", "etab-1"},
        {"nom", "Complexe scolaire Les Palmiers"},
        {"code", "CSP-NIA-01"},
        {"region", "Niamey"},
        {"adresse", "BP 2417, quartier Plateau"},
        {"telephone", "20 73 41 52"},
        {"email", "contact@lespalmiers.test"},
        {"departement", "Niamey"},
        {"commune", "Niamey III"},
        {"directeur", "Abdoulaye Moussa"},
        {"sousTitre", "Établissement privé d'enseignement général"},
        {"siteWeb", "www.lespalmiers.test"},
        {"tutelles", "Ministère de l'Éducation nationale\nMinistère de l'Enseignement supérieur"},
        {"devise", "Travail – Discipline – Réussite"}};
    server.on("GET", "/etablissements/etab-1", test::Reply::json(palmiers));
    // The later entries leave out most optional fields, which shows how cards look with little
    // data next to a complete one.
    server.on("GET", "/etablissements",
              test::Reply::json(Json::array({palmiers,
                                             {{"id", "etab-2"},
                                              {"nom", "Lycée du Fleuve"},
                                              {"code", "LDF-TIL-02"},
                                              {"region", "Tillabéri"},
                                              {"commune", "Tillabéri"},
                                              {"siteWeb", "www.lyceedufleuve.test"}},
                                             {{"id", "etab-3"},
                                              {"nom", "Collège Sahel Avenir"},
                                              {"code", "CSA-DOS-03"},
                                              {"region", "Dosso"}}})));
    // Used by "refus": saving "etab-1" is turned down with a message attached to the name field.
    server.on("PUT", "/etablissements/etab-1",
              test::Reply::json(409, {{"message", "Conflit"},
                                      {"details", {{"nom", Json::array({"Ce nom est déjà utilisé."})}}}}));

    User user;
    user.id = QStringLiteral("admin");
    user.email = QStringLiteral("admin@korvane.test");
    user.prenom = QStringLiteral("Mariama");
    user.nom = QStringLiteral("Garba");
    // The year form offers its establishment picker to this role, and the "annee" and "choixDate"
    // captures fill that picker in.
    user.role = UserRole::superAdmin;

    test::CaptureWindow capture(server.baseUrl(), user);
    KorvaneApp& fenetre = capture.fenetre();
    fenetre.resize(1280, 720);
    fenetre.show();
    // Waits for the start-up navigation to settle on the dashboard, since it could otherwise
    // replace the address requested next.
    if (!test::spinUntil([&] { return fenetre.router()->location() == QStringLiteral("/dashboard"); })) {
        std::fprintf(stderr, "le tableau de bord ne s'est pas ouvert\n");
        return 1;
    }
    fenetre.router()->go(adresse);
    // The condition never holds, so this runs the event loop for the full delay, leaving time for
    // the page to load and lay itself out.
    test::spinUntil([] { return false; }, 600);

    // The address decides which page exists, so at most the matching block acts. A dialogue name
    // that belongs to the other page is ignored and the bare page is captured.
    if (auto* page = fenetre.findChild<EtablissementsPage*>()) {
        if (quoi == QLatin1String("creation"))
            page->ouvrirCreation();
        else if ((quoi == QLatin1String("modification") || quoi == QLatin1String("refus")) &&
                 !page->cartes().empty())
            page->ouvrirModification(page->cartes().front()->etablissement());
        // The modification form opened above is saved unchanged, which brings back the 409 and its
        // field message. Without a dialog the wait times out and the cast gives null, so nothing
        // is clicked.
        if (quoi == QLatin1String("refus")) {
            test::spinUntil([] { return test::dialogueOuvert() != nullptr; });
            if (auto* d = qobject_cast<EtablissementEditDialog*>(test::dialogueOuvert()))
                d->findChild<QPushButton*>(QStringLiteral("boutonEnregistrer"))->click();
        }
    }
    if (auto* page = fenetre.findChild<AnneesAcademiquesPage*>()) {
        if (quoi == QLatin1String("annee") || quoi == QLatin1String("choixDate")) {
            page->ouvrirCreation();
            test::spinUntil([] { return test::dialogueOuvert() != nullptr; });
            if (auto* d = qobject_cast<AnneeAcademiqueFormDialog*>(test::dialogueOuvert())) {
                d->champLibelle()->edit()->setText(QStringLiteral("2027-2028"));
                // Establishments load after the form opens, and selecting index 0 in an empty
                // combo box would select nothing.
                test::spinUntil(
                    [&] { return d->choixEtablissement() && d->choixEtablissement()->count() > 0; });
                d->choixEtablissement()->setCurrentIndex(0);
                // Leaving the end date empty shows a filled and an unfilled field side by side,
                // and makes "choixDate" open the picker on its proposed day.
                d->setDates(QDate(2027, 9, 1), std::nullopt);
                if (quoi == QLatin1String("choixDate"))
                    d->choisirFin();
            }
        } else if (quoi == QLatin1String("suppression") && !page->cartes().empty()) {
            // Just opens the confirmation for the last card; nothing is confirmed, so no deletion
            // route is needed.
            page->demanderSuppression(page->cartes().back()->annee());
        }
    }
    // A second fixed delay lets the dialog, and the refused save's answer, be drawn before the
    // picture is taken.
    test::spinUntil([] { return false; }, 800);

    // Dialogs are windows of their own, so grabbing the main window alone would leave them out.
    const QImage image = test::imageAvecDialogues(fenetre);
    // Qt chooses the image format from the file's suffix; an unknown suffix or an unwritable path
    // makes this return false.
    if (!image.save(fichier)) {
        std::fprintf(stderr, "impossible d'écrire %s\n", argv[1]);
        return 1;
    }
    // Success prints the path on standard output while errors go to standard error, so a script
    // can read the result directly.
    std::printf("%s\n", argv[1]);
    return 0;
}
