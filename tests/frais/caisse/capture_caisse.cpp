// Saves the cash desk's payment pane for a six-line file, 1280 × 720, as a PNG:
//   QT_QPA_PLATFORM=offscreen build/tests/frais/caisse/capture_caisse
// writes caisse_paiement.png (and caisse_recherche.png, the empty search) into KORVANE_CAPTURES (else the
// current folder); the receipt of a payment the service took and of one kept offline, recu_pris.png and
// recu_garde.png; and, for an account never opened online, offline, frais_hub_refus.png and
// caisse_recherche_refus.png. Not a test: ctest does not run it.
#include "caisse_fixture.h"

#include "core/theme/app_theme.h"
#include "core/widgets/page_parts.h"
#include "features/frais/hub/presentation/pages/frais_hub_page.h"
#include "support/session_reader.h"

#include <QDir>

using namespace korvane;
using namespace korvane::test;

namespace {

using Capture = CaisseFixture;

// The served grid adds up to 172 000, of which 40 000 is already paid: 25 000 clears l1 and 15 000
// goes towards the 40 000 of l2. The 60 000 typed later is more than any single line of this grid,
// so one line cannot take it in full. Cantine and Transport carry no due date, which puts undated
// lines in the picture beside the dated ones.
TEST_F(Capture, PaiementSixLignes) {
    AppTheme::light().applyTo(*qApp);
    grilleServie(grilleCaisse({{"l1", "Frais d'inscription", 25000, QDate(2024, 9, 15)},
                               {"l2", "Scolarité — tranche 1", 40000, QDate(2024, 10, 15)},
                               {"l3", "Scolarité — tranche 2", 40000, QDate(2025, 1, 15)},
                               {"l4", "Scolarité — tranche 3", 40000, QDate(2025, 4, 15)},
                               {"l5", "Cantine", 15000, std::nullopt, false},
                               {"l6", "Transport", 12000, std::nullopt, false}}));
    server.on("GET", "/frais/paiements",
              Reply::json(Json::array(
                  {paiementCaisseJson("p0", "l1", 25000), paiementCaisseJson("p1", "l2", 15000)})));
    server.on("GET", "/frais/bourses-remises",
              Reply::json(Json::array({{{"id", "br1"},
                                        {"eleveId", "e1"},
                                        {"anneeAcademique", "2024-2025"},
                                        {"etablissementId", "etab_1"},
                                        {"categorie", "remise"},
                                        {"type", "fratrie"},
                                        {"montant", 5000},
                                        {"actif", true}}})));
    PaiementPane* pane = ouvrirDossier();
    // The assertion returns from the body on a null pane or form, before the next line
    // dereferences them.
    ASSERT_TRUE(pane && pane->formulaire());
    saisir(pane->formulaire(), QStringLiteral("60000"));
    // Pending events run before the grab, so that the picture is taken after the pane has reacted
    // to the amount.
    drainEvents();
    // The current folder is used only when the variable is unset. The folder must already exist:
    // save() creates no directory, returns false, and the assertion then fails.
    const QString dossier = qEnvironmentVariable("KORVANE_CAPTURES", QDir::currentPath());
    ASSERT_TRUE(app->grab().save(QDir(dossier).filePath(QStringLiteral("caisse_paiement.png"))));
}

TEST_F(Capture, Recus) {
    AppTheme::light().applyTo(*qApp);
    grilleServie(grilleCaisse({{"l1", "Frais d'inscription", 25000, QDate(2024, 9, 15)}}));
    PaiementPane* pane = ouvrirDossier();
    ASSERT_TRUE(pane && pane->formulaire());
    const QString dossier = qEnvironmentVariable("KORVANE_CAPTURES", QDir::currentPath());
    // The order of the two names matters: the first pass pays with the connection as the fixture
    // left it, the second cuts it, and nothing in the loop puts it back.
    for (const char* nom : {"recu_pris.png", "recu_garde.png"}) {
        if (QLatin1String(nom) == QLatin1String("recu_garde.png"))
            connectivity->setOnline(false);
        drainEvents();
        // The form is asked from the pane on each pass instead of being kept in a local, because
        // the pane leaves and re-enters its "dossier" state around a payment.
        ASSERT_TRUE(pane->formulaire());
        saisir(pane->formulaire(), QStringLiteral("15000"));
        QTest::mouseClick(pane->formulaire()->boutonEncaisser(), Qt::LeftButton);
        RecuPaiementDialog* d = recu();
        ASSERT_TRUE(d);
        drainEvents();
        ASSERT_TRUE(d->grab().save(QDir(dossier).filePath(QString::fromLatin1(nom))));
        d->reject();
        // The receipt must be gone from the page before the next pass, or recu() could find the
        // old dialog and save it under the second name.
        ASSERT_TRUE(spinUntil([&] { return !page->findChild<RecuPaiementDialog*>(); }));
        // The next pass types into the form, so it has to wait until the pane is back on the file
        // with a form in place.
        ASSERT_TRUE(spinUntil([&] { return pane->etat() == "dossier" && pane->formulaire(); }));
    }
}

TEST_F(Capture, RechercheVide) {
    AppTheme::light().applyTo(*qApp);
    ouvrirCaisse();
    drainEvents();
    const QString dossier = qEnvironmentVariable("KORVANE_CAPTURES", QDir::currentPath());
    ASSERT_TRUE(app->grab().save(QDir(dossier).filePath(QStringLiteral("caisse_recherche.png"))));
}

// The session as the entry point installs it, for an account the service never answered.
class CaptureSession : public CaisseFixture {
protected:
    CaptureSession()
        : CaisseFixture(sessionReader()) {}
};

TEST_F(CaptureSession, RefusHorsLigne) {
    AppTheme::light().applyTo(*qApp);
    // The pupil is stored locally with the very number that is searched below. The refusal in the
    // second picture therefore does not come from an empty local store.
    run(EleveLocalDataSourceImpl(database()).cacherEleve(eleveDto("e9", "26-0101", "Garba")));
    // The connection is cut before the session opens, so that u1 reaches the pages without an
    // online answer.
    connectivity->setOnline(false);
    ouvrir(utilisateur("u1", UserRole::caissier));
    const QString dossier = qEnvironmentVariable("KORVANE_CAPTURES", QDir::currentPath());
    router()->go(AppRoutes::frais);
    ASSERT_TRUE(spinUntil([&] {
        auto* hub = qobject_cast<FraisHubPage*>(app->routerView()->currentPage());
        return hub && hub->refus()->isVisible();
    }));
    drainEvents();
    ASSERT_TRUE(app->grab().save(QDir(dossier).filePath(QStringLiteral("frais_hub_refus.png"))));

    router()->push(AppRoutes::caisse);
    // The predicate also fills the fixture's page member. The cast gives null while another page
    // is current, so the wait ends with page set and usable on the next line.
    ASSERT_TRUE(spinUntil(
        [&] { return (page = qobject_cast<EncaissementPage*>(app->routerView()->currentPage())); }));
    page->recherche()->champ()->setText(QStringLiteral("26-0101"));
    // Setting the text is enough to start the search; no button is clicked, and the wait is on the
    // state it ends in.
    ASSERT_TRUE(spinUntil([&] { return page->recherche()->etat() == "refus"; }));
    drainEvents();
    ASSERT_TRUE(app->grab().save(QDir(dossier).filePath(QStringLiteral("caisse_recherche_refus.png"))));
}

} // namespace
