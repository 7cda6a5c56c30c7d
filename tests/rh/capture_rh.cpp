// Saves the payslips tab of the payroll page and the payslip preparation dialog, 1280 × 720, as PNGs:
//   QT_QPA_PLATFORM=offscreen build/tests/rh/capture_rh
// writes rh_fiches.png and rh_preparation.png into KORVANE_CAPTURES (else the current folder), after
// checking that the named texts are shown and that no label is narrower than its text. Not a test:
// ctest does not run it.
#include "core/theme/app_theme.h"
#include "core/widgets/page_parts.h"
#include "features/rh/presentation/pages/rh_page.h"
#include "features/rh/presentation/widgets/fiche_paie_dialog.h"
#include "features/rh/presentation/widgets/rh_cards.h"
#include "rh_ui_fixture.h"
#include "support/capture_window.h"

#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>

using namespace korvane;
using namespace korvane::test;

namespace {

// A capture fills the server, opens the window, checks its texts through verifier and then saves
// the picture. The text checks do not stop the run, so a picture with a missing text is still
// written for inspection while the run fails.
class Capture : public RhUiFixture {
protected:
    Capture() { AppTheme::light().applyTo(*qApp); }

    static QString dossier() { return qEnvironmentVariable("KORVANE_CAPTURES", QDir::currentPath()); }

    // Every shown text of `racine`, and each label cut short.
    static std::pair<QStringList, QStringList> lire(QWidget* racine) {
        QStringList textes, coupes;
        for (QLabel* l : racine->findChildren<QLabel*>()) {
            // isVisibleTo asks whether the widget would show along with racine: pages of other
            // tabs are left out, while labels scrolled out of sight still count.
            if (!l->isVisibleTo(racine) || l->text().isEmpty())
                continue;
            textes << l->text();
            // Compares the width the text needs on one line with the label's width less its
            // margins; wrapping labels are exempt as they can break. Buttons, read below, are not
            // measured.
            const int largeur = l->fontMetrics().horizontalAdvance(l->text());
            const QMargins m = l->contentsMargins();
            if (!l->wordWrap() && l->width() - m.left() - m.right() < largeur)
                coupes << l->text();
        }
        for (QPushButton* b : racine->findChildren<QPushButton*>())
            if (b->isVisibleTo(racine))
                textes << b->text();
        return {textes, coupes};
    }
    static void verifier(QWidget* racine, const QStringList& attendus) {
        const auto [textes, coupes] = lire(racine);
        // A substring is enough, so an expected text can leave out what follows it, such as the
        // amount after "total net ".
        for (const QString& attendu : attendus)
            EXPECT_TRUE(std::any_of(textes.begin(), textes.end(),
                                    [&](const QString& t) { return t.contains(attendu); }))
                << attendu.toStdString();
        EXPECT_TRUE(coupes.isEmpty()) << coupes.join(" | ").toStdString();
    }
};

// Three payslips cover three states, and the cancelled one is left out of the count: "2 fiche(s)".
// The first two net amounts follow from their deductions: 150000 - 7875 - 10375 = 131750 and
// 100000 - 5250 - 2250 = 92500.
TEST_F(Capture, FichesDePaie) {
    Json awa = employeJson("emp_1", "Awa", "Diallo", "RH-001");
    awa["contratActif"] = {{"type", "cdi"}, {"salaireBaseFcfa", 150000}};
    server.on("GET", "/rh/employes",
              Reply::json(Json::array({awa, employeJson("emp_2", "Issa", "Moussa", "RH-002"),
                                       employeJson("emp_3", "Mariama", "Issoufou", "RH-003")})));
    server.on("GET", "/rh/fiches-paie",
              Reply::json(Json::array({
                  ficheJson("fp_1", "FP-2026-03-001", 131750,
                            {{"brutFcfa", 150000}, {"cnssSalarieFcfa", 7875}, {"itsFcfa", 10375}}),
                  ficheJson("fp_2", "FP-2026-03-002", 92500,
                            {{"employeId", "emp_2"}, {"statut", "payee"}, {"modeVersement", "especes"},
                             {"dateVersement", "2026-03-05"}, {"brutFcfa", 100000}, {"cnssSalarieFcfa", 5250},
                             {"itsFcfa", 2250}}),
                  ficheJson("fp_3", "FP-2026-03-003", 70000,
                            {{"employeId", "emp_3"}, {"statut", "annulee"}, {"motifAnnulation", "Erreur de jours"},
                             {"brutFcfa", 75000}}),
              })));
    demarrer(utilisateur("u1", UserRole::comptable, QStringLiteral("E1")));
    QWidget fenetre;
    fenetre.resize(1280, 720);
    // Owned by fenetre, which has no layout, hence the explicit size.
    auto* page = new RhPage(*scope, &fenetre);
    page->resize(1280, 720);
    fenetre.show();
    page->onglets()->setCurrentIndex(1);
    // The cards arrive with the server's answer; reading the labels earlier could miss them.
    ASSERT_TRUE(spinUntil([&] { return page->cartesFiches().size() == 3; }));
    drainEvents();
    verifier(page, {"Paie de mars 2026", "2 fiche(s) · total net ", "À verser", "Versée", "Annulée",
                    "Versée Espèces le 05/03/2026", "Motif : Erreur de jours", "DIALLO AWA", "Retenues",
                    "Paie du mois", "Livre de paie", "Bulletins du mois", "PDF", "Verser", "Annuler"});
    ASSERT_TRUE(fenetre.grab().save(QDir(dossier()).filePath(QStringLiteral("rh_fiches.png"))));
}

TEST_F(Capture, PreparationSansContrat) {
    server.on("GET", "/rh/employes", Reply::json(Json::array()));
    server.on("GET", "/rh/fiches-paie", Reply::json(Json::array()));
    demarrer(utilisateur("u1", UserRole::comptable, QStringLiteral("E1")));
    Employe e;
    e.id = "emp_2";
    e.nom = "MOUSSA";
    e.prenoms = "Issa";
    e.fonction = "Gardien";
    e.dateEmbauche = "2024-01-15";
    QWidget fenetre;
    fenetre.resize(1280, 720);
    fenetre.show();
    auto* d = new FichePaieDialog(*scope, e, &fenetre);
    d->show();
    drainEvents();
    // Brings the start date into the picture with a 40-pixel margin. Events are drained before, so
    // the area has been laid out, and after, so the move is done when the image is taken.
    d->findChild<QScrollArea*>()->ensureWidgetVisible(d->champDebut(), 0, 40);
    drainEvents();
    verifier(d, {"Paie — Issa MOUSSA", "Salaire (aucun contrat : il sera créé)", "Nouveau contrat à partir du :",
                 "Début du contrat", "15/01/2024", "Générer la fiche"});
    // A dialog is a window of its own, so fenetre.grab() would not contain it; the two have to be
    // put together in one image.
    ASSERT_TRUE(imageAvecDialogues(fenetre).save(QDir(dossier()).filePath(QStringLiteral("rh_preparation.png"))));
}

} // namespace
