// Shows the certificates page against the stand-in web service, opens one of its dialogs when
// asked, checks what a user reads, and saves the window (dialogs drawn over it) as a PNG:
//   build/tests/certificats/capture_certificats sortie.png [emission|verification|revocation] [LxH]
// Fails when a named text is missing or a label is narrower than its text.
#include "app.h"
#include "features/certificats/presentation/pages/certificats_page.h"
#include "features/certificats/presentation/widgets/certificat_card.h"
#include "features/certificats/presentation/widgets/creer_certificat_dialog.h"
#include "features/certificats/presentation/widgets/verifier_certificat_dialog.h"
#include "support/async_test.h"
#include "support/capture_window.h"
#include "support/stand_in_server.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>

using namespace korvane;
using Json = nlohmann::ordered_json;

namespace {

// Labels cut short: a single-line label narrower than its text.
QStringList tronques(QWidget* racine) {
    // Describes each cut label with its width and the width it needs, for the error output.
    QStringList out;
    for (QLabel* l : racine->findChildren<QLabel*>()) {
        // Hidden labels have no layout worth measuring, and wrapping ones may use several lines.
        // Labels not set to plain text are left out too, including those on Qt's automatic format,
        // because the width of their source text could differ from what is drawn.
        if (!l->isVisible() || l->wordWrap() || l->text().isEmpty() || l->textFormat() != Qt::PlainText)
            continue;
        const QMargins m = l->contentsMargins();
        // The contents margins take room from the text. A text 80 wide between margins of 4 needs
        // 88, so a label 87 wide is reported.
        const int besoin = l->fontMetrics().horizontalAdvance(l->text()) + m.left() + m.right();
        if (l->width() < besoin)
            out << QStringLiteral("%1 (%2 < %3)").arg(l->text()).arg(l->width()).arg(besoin);
    }
    return out;
}

// Collects visible QLabel texts only; captions of buttons and contents of input fields are not in
// the list.
QStringList textes(QWidget* racine) {
    QStringList out;
    for (QLabel* l : racine->findChildren<QLabel*>())
        if (l->isVisible())
            out << l->text();
    return out;
}

} // namespace

// Returns 2 for a missing file name, 1 when a step or a check fails and 0 otherwise.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <fichier.png> [dialogue] [LxH]\n", argv[0]);
        return 2;
    }
    const QString fichier = QString::fromLocal8Bit(argv[1]);
    // A word that matches none of the three dialogs leaves the list page on screen, with the
    // list's own expected texts.
    const QString quoi = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const QSize taille = test::tailleDemandee(argc, argv, 3);

    // The answers are registered before the window is created, so its first requests already find
    // them.
    test::StandInServer server;
    server.on("GET", "/dashboard/snapshot", test::Reply::json(Json::object()));
    server.on("GET", "/annonces/non-lues", test::Reply::json({{"nonLues", 0}}));
    server.on("GET", "/annees-academiques", test::Reply::json(Json::array()));
    server.onPrefix("GET", "/etablissements/", test::Reply::json({{"nom", "Complexe scolaire Les Palmiers"}}));
    server.on("GET", "/etablissements",
              test::Reply::json(Json::array({{{"id", "etab-1"}, {"nom", "Complexe scolaire Les Palmiers"}}})));
    server.on("GET", "/eleves",
              test::Reply::json(Json::array({{{"id", "el1"}, {"nom", "Diallo"}, {"prenoms", "Awa"}, {"matricule", "M-12"}}})));
    // The first certificate has no status, yet "Valide" is expected for it below: a missing status
    // reads as valid. The second is revoked and carries its reason. Their order matters, because
    // the revocation dialog is opened from the first card.
    server.on("GET", "/certificats",
              test::Reply::json(Json::array(
                  {{{"id", "c1"},
                    {"numero", "CERT-2026-000001"},
                    {"type", "scolarite"},
                    {"dateEmission", "2026-01-12T09:30:00.000Z"},
                    {"donneesFigees", {{"nomEleve", "Diallo"}, {"prenomsEleve", "Awa"}}}},
                   {{"id", "c2"},
                    {"numero", "CERT-2026-000002"},
                    {"type", "bonne_conduite"},
                    {"statut", "revoque"},
                    {"dateEmission", "2026-01-19T10:00:00.000Z"},
                    {"motifRevocation", "Délivré par erreur : mauvaise classe indiquée."},
                    {"donneesFigees", {{"nomEleve", "Kane"}, {"prenomsEleve", "Ali"}}}}})));
    // Only the revoked certificate has a verification answer, so the verification dialog must be
    // given this number.
    server.on("GET", "/certificats/verify/CERT-2026-000002",
              test::Reply::json({{"valide", false},
                                 {"numero", "CERT-2026-000002"},
                                 {"type", "bonne_conduite"},
                                 {"dateEmission", "2026-01-19T10:00:00.000Z"},
                                 {"motifRevocation", "Délivré par erreur : mauvaise classe indiquée."},
                                 {"donneesFigees", {{"nomEleve", "Kane"}, {"prenomsEleve", "Ali"}}}}));

    // The user's establishment is the id served above under /etablissements.
    User user;
    user.id = QStringLiteral("usr_directeur");
    user.email = QStringLiteral("directeur@korvane.test");
    user.prenom = QStringLiteral("Abdoulaye");
    user.nom = QStringLiteral("Moussa");
    user.role = UserRole::directeurEtablissement;
    user.etablissementId = QStringLiteral("etab-1");

    // Declared after the server, so it is destroyed first and the window does not outlive the
    // service it talks to.
    test::CaptureWindow capture(server.baseUrl(), user);
    KorvaneApp& fenetre = capture.fenetre();
    fenetre.resize(taille);
    fenetre.show();
    // The opening navigation has to be over before go() is called; otherwise the move to the
    // dashboard could come later and replace the certificates page.
    if (!test::spinUntil([&] { return fenetre.router()->location() == QStringLiteral("/dashboard"); })) {
        std::fprintf(stderr, "le tableau de bord ne s'est pas ouvert\n");
        return 1;
    }
    fenetre.router()->go(QStringLiteral("/certificats"));
    auto* page = qobject_cast<CertificatsPage*>(fenetre.routerView()->currentPage());
    // The cards appear once the list has been answered. The null test comes first because the wait
    // uses the page.
    if (!page || !test::spinUntil([&] { return page->cartes().size() == 2u; })) {
        std::fprintf(stderr, "la liste des certificats ne s'est pas affichée\n");
        return 1;
    }
    // Each entry must equal the full text of a label, since the list is searched by whole strings.
    // A label that merely contains the words does not count.
    QStringList attendus{QStringLiteral("Certificats"), QStringLiteral("CERT-2026-000001"), QStringLiteral("Valide"),
                         QStringLiteral("Certificat de scolarité"), QStringLiteral("Awa Diallo"),
                         QStringLiteral("CERT-2026-000002"), QStringLiteral("Révoqué"),
                         QStringLiteral("Motif : Délivré par erreur : mauvaise classe indiquée.")};
    // The widget whose labels are checked. An open dialog takes the window's place here, while the
    // picture is still made from the window.
    QWidget* racine = &fenetre;
    if (quoi == QLatin1String("emission")) {
        page->ouvrirEmission();
        test::spinUntil([] { return test::dialogueOuvert() != nullptr; });
        if (auto* d = qobject_cast<CreerCertificatDialog*>(test::dialogueOuvert())) {
            test::spinUntil([&] { return d->choixEtablissement()->count() > 0; });
            d->choixEtablissement()->setCurrentIndex(0);
            // Qt emits activated only for a choice made by the user, not for setCurrentIndex. The
            // signal is therefore sent by hand, and the wait that follows is for the student
            // choices.
            emit d->choixEtablissement()->activated(0);
            // The selector is tested for null before its choices are counted, because it may not
            // exist yet.
            test::spinUntil([&] { return d->selecteurEleve() && d->selecteurEleve()->choix()->count() > 0; });
            racine = d;
            attendus = {QStringLiteral("Émettre un certificat"), QStringLiteral("Établissement *"),
                        QStringLiteral("Élève *"), QStringLiteral("Type *")};
        }
    } else if (quoi == QLatin1String("verification")) {
        page->ouvrirVerification();
        test::spinUntil([] { return test::dialogueOuvert() != nullptr; });
        if (auto* d = qobject_cast<VerifierCertificatDialog*>(test::dialogueOuvert())) {
            d->numero()->setText(QStringLiteral("CERT-2026-000002"));
            d->verifier();
            // The answer comes back through the event loop, so the result texts can be read only
            // once the dialog has reached this state.
            test::spinUntil([&] { return d->etat() == QLatin1String("resultat"); });
            racine = d;
            attendus = {QStringLiteral("Non valide"), QStringLiteral("Numéro : CERT-2026-000002"),
                        QStringLiteral("Élève : Ali Kane"), QStringLiteral("Type : Certificat de bonne conduite")};
        }
    } else if (quoi == QLatin1String("revocation")) {
        // The first card is the certificate without a revocation, and the dialog must show its
        // number.
        page->ouvrirRevocation(page->cartes().front()->certificat());
        test::spinUntil([] { return test::dialogueOuvert() != nullptr; });
        racine = test::dialogueOuvert();
        attendus = {QStringLiteral("Révoquer le certificat"), QStringLiteral("CERT-2026-000001"),
                    QStringLiteral("Motif de révocation *")};
    }
    // The condition is never met, so this simply lets events run up to the limit, giving layout
    // and painting time to settle before widths are measured.
    test::spinUntil([] { return false; }, 600);

    // A failed check is only noted here. The remaining problems are still listed and the picture
    // is still saved, which helps to see what went wrong.
    int code = 0;
    const QStringList vus = textes(racine);
    for (const QString& attendu : attendus)
        if (!vus.contains(attendu)) {
            std::fprintf(stderr, "texte absent : %s\n", qPrintable(attendu));
            code = 1;
        }
    for (const QString& t : tronques(racine)) {
        std::fprintf(stderr, "libellé tronqué : %s\n", qPrintable(t));
        code = 1;
    }
    const QImage image = test::imageAvecDialogues(fenetre);
    // No format is passed, so Qt picks it from the suffix of the file name.
    if (!image.save(fichier)) {
        std::fprintf(stderr, "impossible d'écrire %s\n", argv[1]);
        return 1;
    }
    std::printf("%s\n", argv[1]);
    return code;
}
