/*
 * Drives the certificates page and its dialogs as a user would, with clicks, typed keys and picker
 * choices, in the full application against a scripted server. The fixture signs a user in, goes to
 * the page and waits for its list. From there an action runs from a card or button, mostly through
 * a dialog, to a request, then back as a snack bar and a reloaded list. Answers arrive through the
 * event loop, so results are awaited with spinUntil, and checks that nothing was sent drain the
 * events first.
 */
#include "core/widgets/page_parts.h"
#include "features/certificats/presentation/pages/certificats_page.h"
#include "features/certificats/presentation/providers/certificats_providers.h"
#include "features/certificats/presentation/widgets/certificat_card.h"
#include "features/certificats/presentation/widgets/creer_certificat_dialog.h"
#include "features/certificats/presentation/widgets/revoquer_certificat_dialog.h"
#include "features/certificats/presentation/widgets/verifier_certificat_dialog.h"
#include "framework/pdf/memory_print_sink.h"
#include "framework/pdf/print_sink.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/snack_bar.h"
#include "support/app_fixture.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QApplication>
#include <QTest>
#include <QToolButton>

using namespace korvane;
using namespace korvane::test;

namespace {

// Has every field a card can show for a valid certificate. Tests that need a variant change a copy
// of it.
Json valide() {
    return {{"id", "c1"},
            {"numero", "CERT-2026-000001"},
            {"type", "scolarite"},
            {"statut", "emis"},
            {"dateEmission", "2026-01-12"},
            {"donneesFigees", {{"nomEleve", "Diallo"}, {"prenomsEleve", "Awa"}, {"matricule", "M-12"}}}};
}

// Lacks frozen data and an issue date and has a type without a label, so its card shows how
// missing lines and unknown codes are handled.
Json revoque() {
    return {{"id", "c2"},        {"numero", "CERT-2026-000002"},     {"type", "xyz"},
            {"statut", "revoque"}, {"motifRevocation", "Erreur de saisie"}};
}

// Scripts what the page and its dialogs load by themselves; each test adds its certificate list
// through ouvrirPage() and the routes of its own actions.
class PageCertificats : public AppFixture {
protected:
    PageCertificats() {
        server.on("GET", "/dashboard/snapshot", Reply::json(Json::object()));
        // The second establishment has no name, which forces the picker to fall back on its id.
        server.on("GET", "/etablissements",
                  Reply::json(Json::array({{{"id", "e1"}, {"nom", "Complexe scolaire Les Palmiers"}}, {{"id", "e2"}}})));
        server.on("GET", "/eleves", Reply::json(Json::array()));
        // Pupils depend on the query, which a plain route does not look at. Establishment e1 gets
        // two pupils, the second without a matricule; for anything else the handler returns
        // nullopt and the empty list scripted above answers.
        server.handle([](const RecordedRequest& r) -> std::optional<Reply> {
            if (r.method == "GET" && r.path == "/eleves" && r.queryItems.queryItemValue("etablissementId") == "e1")
                return Reply::json({{"items", Json::array({{{"id", "el1"}, {"nom", "Diallo"}, {"prenoms", "Awa"},
                                                            {"matricule", "M-12"}},
                                                           {{"id", "el2"}, {"nom", "Kane"}, {"prenoms", "Ali"}}})}});
            return std::nullopt;
        });
    }

    // The list is scripted before the page opens because the page loads it at once. The body must
    // have left "chargement" before the page is returned, so tests start with the first load
    // finished. EXPECT is used since ASSERT needs a function returning void.
    CertificatsPage* ouvrirPage(Reply liste = Reply::json(Json::array({valide(), revoque()}))) {
        server.on("GET", "/certificats", std::move(liste));
        ouvrir(utilisateur("u1", UserRole::directeurEtablissement, "e1"));
        router()->go("/certificats");
        auto* p = qobject_cast<CertificatsPage*>(app->routerView()->currentPage());
        EXPECT_TRUE(p);
        EXPECT_TRUE(spinUntil([&] { return p->etatCorps() != "chargement"; }));
        return p;
    }
    // Looks for a visible dialog of the given type below the page, so one that is closed but not
    // yet destroyed is passed over. Returns null when none appears in time.
    template <typename D> D* dialogue(QWidget* page) {
        D* d = nullptr;
        EXPECT_TRUE(spinUntil([&] {
            for (D* candidat : page->findChildren<D*>())
                if (candidat->isVisible())
                    d = candidat;
            return d != nullptr;
        }));
        return d;
    }
    // A dialog can show its own snack bar, so pass the dialog to read that one; by default the
    // main window's is read. Without a snack bar the text is empty, which lets it be polled.
    QString snackBar(QWidget* ou = nullptr) const {
        auto* s = ui::currentSnackBar(ou ? ou : app.get());
        return s ? s->text() : QString();
    }
    // Needs a snack bar to be showing on the main window, so call it after its text has been
    // awaited.
    ui::SnackBarKind genre() const { return ui::currentSnackBar(app.get())->kind(); }
    // Setting the index in code does not make Qt emit activated(), which is reserved for a user's
    // choice, so the signal is emitted by hand. An unknown text fails the test but only leaves
    // this helper; the caller goes on.
    static void choisir(QComboBox* liste, const QString& texte) {
        const int i = liste->findText(texte);
        ASSERT_GE(i, 0) << texte.toStdString();
        liste->setCurrentIndex(i);
        emit liste->activated(i);
    }
};

} // namespace

// Compares whole lists of lines, so order counts and a missing field must leave no empty line
// behind.
TEST_F(PageCertificats, CardsShowTheirStatusActionsAndMotive) {
    auto* page = ouvrirPage();
    EXPECT_EQ(page->appBar()->title(), "Certificats");
    ASSERT_EQ(page->cartes().size(), 2u);
    auto* valideCarte = page->cartes()[0];
    auto* revoqueCarte = page->cartes()[1];
    EXPECT_EQ(valideCarte->lignes(),
              (QStringList{"CERT-2026-000001", "Valide", "Certificat de scolarité", "Awa Diallo", "2026-01-12"}));
    EXPECT_TRUE(valideCarte->boutonRevoquer());
    EXPECT_EQ(valideCarte->findChild<QLabel*>("badge")->palette().color(QPalette::WindowText), QColor(0x00, 0x6B, 0x3C));

    // No name and no date were given, so neither has a line; the motive takes its place at the
    // end. A revoked certificate cannot be revoked again, hence no button.
    EXPECT_EQ(revoqueCarte->lignes(),
              (QStringList{"CERT-2026-000002", "Révoqué", "xyz", "Motif : Erreur de saisie"}));
    EXPECT_FALSE(revoqueCarte->boutonRevoquer());
    EXPECT_TRUE(revoqueCarte->findChild<QFrame*>("separateur"));
    EXPECT_EQ(revoqueCarte->findChild<QLabel*>("badge")->palette().color(QPalette::WindowText), QColor(0xDC, 0x26, 0x26));
    EXPECT_EQ(revoqueCarte->findChild<QLabel*>("motif")->palette().color(QPalette::WindowText), QColor(0xDC, 0x26, 0x26));
}

TEST_F(PageCertificats, TheBodyFollowsTheListAndRefreshReloadsIt) {
    // The refusal's own message fills the body, with a different icon from the one used for an
    // empty list.
    auto* page = ouvrirPage(Reply::json(403, {{"message", "Accès refusé aux certificats."}}));
    EXPECT_EQ(page->etatCorps(), "message");
    EXPECT_EQ(page->message()->texte(), "Accès refusé aux certificats.");
    EXPECT_EQ(page->message()->icone(), "warning");

    // Scripted before the click, since the refresh asks for the list straight away.
    server.on("GET", "/certificats", Reply::json(Json::array()));
    QTest::mouseClick(page->boutonActualiser(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return page->message()->texte() == "Aucun certificat émis."; }));
    EXPECT_EQ(page->message()->icone(), "verified");

    server.on("GET", "/certificats", Reply::json(Json::array({valide()})));
    // A widget only has focus in an active window, so the window is activated first and the focus
    // awaited. F5 is sent to a focused button, not to the page, to show that the refresh works
    // from inside it.
    app->activateWindow();
    QApplication::setActiveWindow(app.get());
    page->boutonEmettre()->setFocus();
    ASSERT_TRUE(spinUntil([&] { return page->boutonEmettre()->hasFocus(); }));
    QTest::keyClick(page->boutonEmettre(), Qt::Key_F5);
    ASSERT_TRUE(spinUntil([&] { return page->cartes().size() == 1u; }));
}

// Walks through the ways a request can be incomplete; none of them may send anything or close the
// dialog.
TEST_F(PageCertificats, TheIssueDialogChecksItsPickersAndSendsOnlyAWholeRequest) {
    auto* page = ouvrirPage();
    QTest::mouseClick(page->boutonEmettre(), Qt::LeftButton);
    auto* d = dialogue<CreerCertificatDialog>(page);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), "Émettre un certificat");
    EXPECT_TRUE(d->messages().contains("Choisissez d'abord un établissement"));
    // The establishments are fetched when the dialog opens, so the picker fills a little later.
    ASSERT_TRUE(spinUntil([&] { return d->choixEtablissement()->count() == 2; }));
    EXPECT_EQ(d->choixEtablissement()->itemText(1), "e2") << "an establishment without a name under its id";
    EXPECT_EQ(d->choixType()->currentText(), "Certificat de scolarité");
    EXPECT_EQ(d->choixType()->count(), 6);

    // The type already has a default, so the establishment is the first choice found missing.
    QTest::mouseClick(d->boutonEmettre(), Qt::LeftButton);
    EXPECT_TRUE(d->messages().contains("Sélectionnez un établissement"));

    choisir(d->choixEtablissement(), "Complexe scolaire Les Palmiers");
    // The pupil picker may not exist until an establishment is chosen, hence the null check before
    // its count.
    ASSERT_TRUE(spinUntil([&] { return d->selecteurEleve() && d->selecteurEleve()->choix()->count() == 2; }));
    EXPECT_EQ(d->selecteurEleve()->choix()->itemText(0), "Awa Diallo (M-12)");
    EXPECT_EQ(d->selecteurEleve()->choix()->itemText(1), "Ali Kane");
    choisir(d->selecteurEleve()->choix(), "Awa Diallo (M-12)");

    // Another establishment drops the pupil: its own empty list, then the missing pupil.
    choisir(d->choixEtablissement(), "e2");
    ASSERT_TRUE(spinUntil([&] { return d->selecteurEleve()->note() == "Aucun élève dans cet établissement"; }));
    QTest::mouseClick(d->boutonEmettre(), Qt::LeftButton);
    // With no pupils to pick from, the refusal comes as a snack bar inside the dialog; where there
    // is a list to choose from, as further down, it is a message of the form.
    EXPECT_EQ(snackBar(d), "Sélectionnez un élève.");
    // Back to the first one: the pupil must be chosen again.
    choisir(d->choixEtablissement(), "Complexe scolaire Les Palmiers");
    ASSERT_TRUE(spinUntil([&] { return d->selecteurEleve()->choix()->count() == 2; }));
    // In a QComboBox, -1 means that nothing is selected: Awa Diallo was picked earlier for this
    // same establishment, but the choice is not restored.
    EXPECT_EQ(d->selecteurEleve()->choix()->currentIndex(), -1);
    QTest::mouseClick(d->boutonEmettre(), Qt::LeftButton);
    EXPECT_TRUE(d->messages().contains("Sélectionnez un élève")) << d->messages().join('|').toStdString();
    EXPECT_TRUE(d->isVisible());
    // A request sent by mistake would still be on its way; draining lets it reach the server
    // before the count.
    drainEvents();
    EXPECT_EQ(server.count("POST", "/certificats"), 0);
}

// The dialog does not wait for the answer, so success and refusal are both told on the page.
TEST_F(PageCertificats, AnIssueClosesAtOnceAndThePageTellsItsOutcome) {
    auto* page = ouvrirPage();
    // Forgets the list request made on opening, so that the single GET awaited further down can
    // only be the reload.
    server.clearRequests();
    // The delay keeps the answer outstanding while the dialog is checked; an immediate one could
    // not show that closing comes first.
    server.on("POST", "/certificats",
              Reply::json(201, {{"id", "c9"}, {"numero", "CERT-2026-000123"}, {"type", "reussite"}}).after(100ms));
    QTest::mouseClick(page->boutonEmettre(), Qt::LeftButton);
    auto* d = dialogue<CreerCertificatDialog>(page);
    ASSERT_TRUE(spinUntil([&] { return d->choixEtablissement()->count() == 2; }));
    choisir(d->choixEtablissement(), "Complexe scolaire Les Palmiers");
    ASSERT_TRUE(spinUntil([&] { return d->selecteurEleve()->choix()->count() == 2; }));
    choisir(d->selecteurEleve()->choix(), "Ali Kane");
    choisir(d->choixType(), "Certificat de réussite");
    // QPointer turns null when its object is deleted, so the check holds whether the dialog is
    // only hidden or already destroyed.
    QPointer<CreerCertificatDialog> ferme(d);
    QTest::mouseClick(d->boutonEmettre(), Qt::LeftButton);
    EXPECT_TRUE(!ferme || !ferme->isVisible());
    ASSERT_TRUE(spinUntil([&] { return snackBar() == "Certificat émis : CERT-2026-000123"; }));
    EXPECT_EQ(genre(), ui::SnackBarKind::Success);
    // The names picked on screen must arrive as ids and codes: Ali Kane as el2, the establishment
    // as e1.
    const Json corps = server.requestsTo("POST", "/certificats").front().json();
    EXPECT_EQ(corps["type"], "reussite");
    EXPECT_EQ(corps["eleveId"], "el2");
    EXPECT_EQ(corps["etablissementId"], "e1");
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/certificats") == 1; })) << "the list reloaded";

    // The second round meets a refusal. The new dialog loads its establishments afresh and keeps
    // nothing of the previous choices, so they are made again.
    server.on("POST", "/certificats", Reply::json(422, {{"message", "Élève inconnu."}}));
    QTest::mouseClick(page->boutonEmettre(), Qt::LeftButton);
    d = dialogue<CreerCertificatDialog>(page);
    ASSERT_TRUE(spinUntil([&] { return d->choixEtablissement()->count() == 2; }));
    choisir(d->choixEtablissement(), "Complexe scolaire Les Palmiers");
    ASSERT_TRUE(spinUntil([&] { return d->selecteurEleve()->choix()->count() == 2; }));
    choisir(d->selecteurEleve()->choix(), "Ali Kane");
    QTest::mouseClick(d->boutonEmettre(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return snackBar() == "Élève inconnu."; }));
    EXPECT_EQ(genre(), ui::SnackBarKind::Error);
    // Once its outcome has been shown, the action state is back to idle, ready for the next
    // action.
    EXPECT_TRUE(scope->read(certActionProvider).is<CertIdle>());
}

TEST_F(PageCertificats, ARevocationNeedsAMotive) {
    auto* page = ouvrirPage();
    // Drops the opening load from the record, so the one GET expected at the end is the reload
    // after the revocation.
    server.clearRequests();
    server.on("POST", "/certificats/c1/revoquer", Reply::json(valide()));
    QTest::mouseClick(page->cartes()[0]->boutonRevoquer(), Qt::LeftButton);
    auto* d = dialogue<RevoquerCertificatDialog>(page);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), "Révoquer le certificat");
    EXPECT_TRUE(d->findChild<QLabel*>("numero") && d->findChild<QLabel*>("numero")->text() == "CERT-2026-000001");
    // Spaces and a line break do not make a motive: the dialog must stay open and send nothing.
    d->motif()->setPlainText("   \n  ");
    QTest::mouseClick(d->boutonRevoquer(), Qt::LeftButton);
    EXPECT_EQ(snackBar(d), "Motif requis.");
    EXPECT_TRUE(d->isVisible());
    drainEvents();
    EXPECT_EQ(server.count("POST", "/certificats/c1/revoquer"), 0);

    // The surrounding spaces are removed before sending, so the body below holds the bare text.
    d->motif()->setPlainText("  Départ de l'élève ");
    QTest::mouseClick(d->boutonRevoquer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return snackBar() == "Certificat révoqué."; }));
    EXPECT_EQ(genre(), ui::SnackBarKind::Success);
    EXPECT_EQ(server.requestsTo("POST", "/certificats/c1/revoquer").front().json()["motif"], "Départ de l'élève");
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/certificats") == 1; }));
}

// A verdict may only be shown next to the number it was given for. Editing the field, reopening
// the dialog and a late answer each threaten that, and are tried in turn.
TEST_F(PageCertificats, TheVerdictBelongsToTheNumberInTheField) {
    auto* page = ouvrirPage();
    server.on("GET", "/certificats/verify/CERT-2026-000001",
              Reply::json({{"valide", true},
                           {"numero", "CERT-2026-000001"},
                           {"type", "scolarite"},
                           {"dateEmission", "2026-01-12T10:00:00Z"},
                           {"donneesFigees", {{"nomEleve", "Diallo"}, {"prenomsEleve", "Awa"}}}}));
    server.on("GET", "/certificats/verify/CERT-2026-000002",
              Reply::json({{"valide", false}, {"numero", "CERT-2026-000002"}, {"motifRevocation", "Fraude"}}));
    QTest::mouseClick(page->boutonVerifier(), Qt::LeftButton);
    auto* d = dialogue<VerifierCertificatDialog>(page);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), "Vérifier un certificat");

    d->numero()->setText("   ");
    QTest::mouseClick(d->boutonVerifier(), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(d->etat(), "idle");
    // Searches by prefix over all requests, because a blank number could have been sent under more
    // than one path.
    const auto envois = server.requests();
    EXPECT_TRUE(std::none_of(envois.begin(), envois.end(),
                             [](const auto& r) { return r.path.startsWith("/certificats/verify"); }))
        << "spaces send nothing";

    // Typed key by key with spaces around it, as a pasted number might be. The route only matches
    // the trimmed number, so a result proves the trimming.
    QTest::keyClicks(d->numero(), "  CERT-2026-000001 ");
    QTest::mouseClick(d->boutonVerifier(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return d->etat() == "resultat"; }));
    // The issue date is shown exactly as received, time included, without being reformatted.
    EXPECT_EQ(d->resultat()->lignes(),
              (QStringList{"Certificat valide", "Numéro : CERT-2026-000001", "Élève : Awa Diallo",
                           "Type : Certificat de scolarité", "Émis le : 2026-01-12T10:00:00Z"}));
    EXPECT_EQ(d->resultat()->findChild<QLabel*>("verdict")->palette().color(QPalette::WindowText), QColor(0x00, 0x6B, 0x3C));

    // The typed text ended in a space, so this edit need not change the trimmed number at all; the
    // verdict goes all the same.
    QTest::keyClick(d->numero(), Qt::Key_Backspace);
    EXPECT_EQ(d->etat(), "idle") << "an edit clears the verdict";
    d->numero()->setText("CERT-2026-000002");
    QTest::mouseClick(d->boutonVerifier(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return d->etat() == "resultat"; }));
    // The answer has no status, so the motive alone is enough for the revoked line.
    EXPECT_EQ(d->resultat()->lignes(),
              (QStringList{"Non valide", "Numéro : CERT-2026-000002", "Révoqué — Fraude"}));
    EXPECT_EQ(d->resultat()->findChild<QLabel*>("verdict")->palette().color(QPalette::WindowText), QColor(0xDC, 0x26, 0x26));

    // Closed and opened again: no verdict of the former number; a slow first answer loses to a
    // later check.
    auto lent = std::make_shared<AnswerGate>();
    server.on("GET", "/certificats/verify/LENT", Reply::json({{"valide", false}, {"numero", "LENT"}}).heldBy(lent));
    d->numero()->setText("LENT");
    QTest::mouseClick(d->boutonVerifier(), Qt::LeftButton);
    // Waits until the answer is held at the gate, which means the request has left before the
    // dialog is closed.
    ASSERT_TRUE(spinUntil([&] { return lent->waiting() == 1; }));
    QTest::mouseClick(d->boutonFermer(), Qt::LeftButton);
    QTest::mouseClick(page->boutonVerifier(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !d || !d->isVisible(); }));
    // The earlier check is still unanswered here, yet the reopened dialog must start idle.
    d = dialogue<VerifierCertificatDialog>(page);
    EXPECT_EQ(d->etat(), "idle");
    d->numero()->setText("CERT-2026-000001");
    QTest::mouseClick(d->boutonVerifier(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return d->etat() == "resultat"; }));
    // Released only once the second verdict is on screen, so the old answer comes last and would
    // replace it if it were still accepted.
    lent->release();
    drainEvents();
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/certificats/verify/LENT") == 1; }));
    drainEvents();
    EXPECT_EQ(d->resultat()->lignes().at(1), "Numéro : CERT-2026-000001");

    // A check that failed is an error state with the server's message, kept apart from a negative
    // verdict.
    server.on("GET", "/certificats/verify/X", Reply::json(503, {{"message", "Maintenance"}}));
    d->numero()->setText("X");
    QTest::mouseClick(d->boutonVerifier(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return d->etat() == "erreur"; }));
    EXPECT_EQ(d->erreur(), "Maintenance");
}

// Covers a document that prints and one that cannot be built; the second must add no job.
TEST_F(PageCertificats, PrintingGivesTheJobOrTheError) {
    auto sink = std::make_shared<pdf::MemoryPrintSink>();
    // Installed before the first click, so that print jobs land in memory where their name and
    // pages can be read.
    pdf::ScopedPrintSink installe(sink);
    // The matricule becomes a number instead of text. The list still accepts the certificate and
    // shows its card, since the wrong type only comes to light when the PDF is built.
    Json casse = valide();
    casse["id"] = "c3";
    casse["donneesFigees"]["matricule"] = 12;
    auto* page = ouvrirPage(Reply::json(Json::array({valide(), casse})));
    QTest::mouseClick(page->cartes()[0]->boutonPdf(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return sink->printed.size() == 1u; }));
    EXPECT_EQ(sink->printed[0].jobName, "Certificat_CERT-2026-000001");
    // The label "Certificat de scolarité" appears in capitals as the title on the first page.
    EXPECT_TRUE(sink->printed[0].document.pages.at(0).text().contains("CERTIFICAT DE SCOLARITÉ"));

    QTest::mouseClick(page->cartes()[1]->boutonPdf(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return snackBar().startsWith("Erreur PDF : "); }));
    // The message must name the offending field, not merely say that printing failed.
    EXPECT_TRUE(snackBar().contains("matricule")) << snackBar().toStdString();
    EXPECT_EQ(genre(), ui::SnackBarKind::Error);
    // Still the one job from the first card: the failed document did not reach the sink.
    EXPECT_EQ(sink->printed.size(), 1u);
}
