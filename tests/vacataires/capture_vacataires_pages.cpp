// Saves the statement page of a closed month (one line to pay, one paid) and the adjunct-teachers
// page, 1280 × 720, as PNGs, after checking their texts and that no label is narrower than its text:
//   QT_QPA_PLATFORM=offscreen build/tests/vacataires/capture_vacataires_pages
// writes vacataires_etat.png and vacataires_contrats.png into KORVANE_CAPTURES (else the current
// folder). Not a test: ctest does not run it.
#include "app_router.h"
#include "core/routing/app_routes.h"
#include "core/theme/app_theme.h"
#include "features/vacataires/presentation/pages/etat_vacation_page.h"
#include "features/vacataires/presentation/pages/vacataires_page.h"
#include "features/vacataires/presentation/providers/vacataires_providers.h"
#include "features/vacataires/presentation/widgets/contrat_card.h"
#include "features/vacataires/presentation/widgets/etat_lignes.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "support/dashboard_fixture.h"
#include "sync_scope.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;
using namespace korvane::vacataires;

namespace {

// Builds one statement line as the service sends it. The net is derived, 60000 - 1800 = 58200 for
// the first line below, so brut and isb cannot disagree with it.
Json ligneCaptureVacataires(const char* contrat, const char* nom, const char* discipline, Json heures, qint64 brut, qint64 isb,
           Json paiement = nullptr) {
    Json l = {{"contratId", contrat}, {"nomComplet", nom}, {"discipline", discipline}, {"heures", heures},
              {"brut", brut}, {"isb", isb}, {"net", brut - isb}, {"saisie", true}, {"cumulHeures", 0}};
    double total = 0;
    // The hours come one per column; their sum replaces the 0 set above, so {10, 9, 0} gives 19.
    for (const auto& h : heures)
        total += h.get<double>();
    l["cumulHeures"] = total;
    // An unpaid line has no "paiement" key at all, rather than one set to null.
    if (!paiement.is_null())
        l["paiement"] = paiement;
    return l;
}

class Capture : public ScopeFixture {
protected:
    Capture()
        : ScopeFixture({sessionUserIdProvider.overrideWith(sessionUserIdOverride)}) {
        clock.set(QDateTime(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC));
        // Set before any page is built, because the label widths checked later depend on the
        // theme's fonts.
        AppTheme::light().applyTo(*qobject_cast<QApplication*>(QCoreApplication::instance()));
        demarrer(utilisateur("u1"));
    }
    // The view was given a raw pointer to the router, so it has to go first. Both go before the
    // base class, and with it the scope used for the route table, is destroyed.
    ~Capture() override {
        view.reset();
        router.reset();
    }

    // Opens a page at its route, as the application does. Showing it and draining events can
    // already start its loading, so a test registers the service's replies before calling this.
    void ouvrir(const QString& location) {
        router = std::make_unique<routing::Router>(
            routing::RouterConfig{.routes = appRouteTable(*scope), .initialLocation = location});
        view = std::make_unique<routing::RouterView>(router.get());
        view->resize(1280, 720);
        view->show();
        drainEvents();
    }
    // Checks that neither labels nor buttons are narrower than their text. isVisible() is also
    // false when a parent is hidden, so parts of the page that are not on show are left out.
    // Wrapped and picture labels are skipped, and multi-line texts are measured line by line.
    static void verifierLargeurs(QWidget* racine) {
        for (QLabel* l : racine->findChildren<QLabel*>()) {
            if (!l->isVisible() || l->text().isEmpty() || l->wordWrap() || !l->pixmap().isNull())
                continue;
            for (const QString& t : l->text().split(QLatin1Char('\n')))
                EXPECT_GE(l->contentsRect().width(), l->fontMetrics().horizontalAdvance(t)) << t.toStdString();
        }
        for (QAbstractButton* b : racine->findChildren<QAbstractButton*>())
            if (b->isVisible() && !b->text().isEmpty()) {
                // Only the text is measured, without the button's padding or icon, so this is a
                // lower bound.
                EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << b->text().toStdString();
            }
    }
    // Draining first lets pending layout and painting finish before the grab. A failed ASSERT
    // leaves this helper only, not the calling test, so it is kept as the last step there.
    void enregistrer(const char* nom) {
        drainEvents();
        const QString dossier = qEnvironmentVariable("KORVANE_CAPTURES", QDir::currentPath());
        ASSERT_TRUE(view->grab().save(QDir(dossier).filePath(QString::fromLatin1(nom))));
    }

    std::unique_ptr<routing::Router> router;
    std::unique_ptr<routing::RouterView> view;
};

TEST_F(Capture, EtatClotureUneLigneAPayerUnePayee) {
    // The amount matches the second line's net, 95000 - 950 = 94050, and contratId points to that
    // same line.
    const Json paiement = {{"id", "p1"}, {"numeroQuittance", "QV-2026-0007"}, {"contratId", "c2"},
                           {"montantNet", 94050}, {"mode", "especes"}, {"datePaiement", "2026-03-04T11:00:00"}};
    // Each line's hours follow the order of "colonnes", hence three figures per line. The amounts
    // agree with the hours at 5000 an hour: 12 hours give 60000 and 19 give 95000.
    server.on("GET", "/vacataires/etat-mensuel",
              Reply::json({{"moisPaie", "2026-02"},
                           {"etablissement", {{"id", "etab-1"}, {"nom", "Institut Les Palmiers"}}},
                           {"colonnes", {"LES PALMIERS", "ANNEXE PLATEAU", "AUTRES"}},
                           {"lignes", {ligneCaptureVacataires("c1", "Aminata Kountché", "Anatomie", {12, 0, 0}, 60000, 1800),
                                       ligneCaptureVacataires("c2", "Ibrahim Souley", "Physiologie", {10, 9, 0}, 95000, 950, paiement)}},
                           {"cloture", {{"le", "2026-03-02T09:15:00"}, {"par", "Aïcha Moussa"}}}}));
    ouvrir(AppRoutes::vacatairesEtat);
    // The cast gives null if the route led to another page; stopping here avoids using that
    // pointer below.
    auto* p = qobject_cast<EtatVacationPage*>(view->currentPage());
    ASSERT_NE(p, nullptr);
    // The page loads asynchronously, so its texts are only worth reading once the body reports
    // that it shows content. The drain after it lets the list lay out its rows.
    ASSERT_TRUE(spinUntil([&] { return p->etatCorps() == QLatin1String("contenu"); }));
    drainEvents();

    EXPECT_EQ(p->boutonMois()->text(), QStringLiteral("Février 2026"));
    EXPECT_EQ(p->texte("saisis")->text(), QStringLiteral("2 / 2 vacataire(s) saisi(s)"));
    // Only the start is compared, which leaves whatever follows on the same label free to change.
    EXPECT_TRUE(p->texte("statut")->text().startsWith(QStringLiteral("Clôturé le 02/03/2026 à 09:15 par Aïcha Moussa")));
    EXPECT_TRUE(p->texte("payees")->text().startsWith(QStringLiteral("Payées : 1 / 2 · net payé ")));
    // A missing property would convert to an invalid QColor, which differs from the expected one,
    // so this also checks that the property exists.
    EXPECT_EQ(p->texte("iconePayees")->property("couleur").value<QColor>(), QColor::fromRgb(0xD97706));
    // The button is looked up by its full text. One of the two lines carries a payment, so one
    // remains and the label must say 1.
    ASSERT_NE(p->bouton(QStringLiteral("Payer (1)")), nullptr);
    EXPECT_TRUE(p->bouton(QStringLiteral("Payer (1)"))->isVisible());
    ASSERT_EQ(p->modele()->rowCount(), 2);
    EXPECT_EQ(p->modele()->carte(0).texteNote, QStringLiteral("net · à payer"));
    EXPECT_EQ(p->modele()->carte(1).numeroQuittance, QStringLiteral("QV-2026-0007"));
    // Both rows must fall at least partly inside the viewport, otherwise the picture would miss
    // one without any text check failing.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(p->lignes()->visualRect(p->modele()->index(i)).intersects(p->lignes()->viewport()->rect()));
    verifierLargeurs(p);
    enregistrer("vacataires_etat.png");
}

TEST_F(Capture, ContratsActifEtSuspendu) {
    // The second contract leaves out the maximum hours and the paid and payable figures, and has
    // an end date the first one lacks, so the page is drawn with and without these fields.
    server.on("GET", "/vacataires/contrats",
              Reply::json(Json::array({{{"id", "c1"}, {"reference", "CTR-2025-001"}, {"statut", "actif"},
                                        {"enseignantNom", "Aminata Kountché"}, {"tauxHoraireFcfa", 5000},
                                        {"heuresMaxContrat", 120}, {"anneeAcademique", "2025-2026"},
                                        {"dateDebut", "2025-10-01"}, {"heuresAPayer", 7.5},
                                        {"montantVerseFcfa", 60000}, {"heuresPayees", 12}},
                                       {{"id", "c2"}, {"reference", "CTR-2025-002"}, {"statut", "suspendu"},
                                        {"enseignantNom", "Ibrahim Souley"}, {"tauxHoraireFcfa", 4500},
                                        {"anneeAcademique", "2025-2026"}, {"dateDebut", "2025-11-03"},
                                        {"dateFin", "2026-06-30"}}})));
    ouvrir(AppRoutes::vacataires);
    auto* p = qobject_cast<VacatairesPage*>(view->currentPage());
    ASSERT_NE(p, nullptr);
    // Waiting for exactly two cards also protects the indexed access to them below.
    ASSERT_TRUE(spinUntil([&] { return p->cartes().size() == 2; }));
    drainEvents();
    EXPECT_EQ(p->cartes()[0]->badge()->texte(), QStringLiteral("Actif"));
    EXPECT_EQ(p->cartes()[1]->badge()->texte(), QStringLiteral("Suspendu"));
    EXPECT_EQ(p->boutonEtat()->text(), QStringLiteral("État du mois"));
    verifierLargeurs(p);
    enregistrer("vacataires_contrats.png");
}

} // namespace
