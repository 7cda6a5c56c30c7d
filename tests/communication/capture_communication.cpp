// Saves the own announcements page (one unread row, two read) and the SMS dialog with a template of
// two variables, 1280 × 720, as PNGs, checking their texts and that no label is cut:
//   QT_QPA_PLATFORM=offscreen build/tests/communication/capture_communication
// writes mes_annonces.png and envoyer_sms.png into KORVANE_CAPTURES (else the current folder).
// Not a test: ctest does not run it.
#include "core/theme/app_theme.h"
#include "features/communication/presentation/pages/mes_annonces_page.h"
#include "features/communication/presentation/providers/communication_providers.h"
#include "features/communication/presentation/widgets/communication_dialogs.h"
#include "support/capture_window.h"
#include "support/dashboard_fixture.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QPainter>

using namespace korvane;
using namespace korvane::test;

namespace {

QString dossier() {
    return qEnvironmentVariable("KORVANE_CAPTURES", QDir::currentPath());
}

// The visible one-line labels whose text does not fit their width.
QStringList libellesCoupes(QWidget* racine) {
    QStringList coupes;
    for (QLabel* l : racine->findChildren<QLabel*>()) {
        if (!l->isVisible() || l->wordWrap() || l->text().isEmpty() || l->textFormat() == Qt::RichText)
            continue;
        if (l->contentsRect().width() < l->fontMetrics().horizontalAdvance(l->text()))
            coupes << l->text();
    }
    return coupes;
}

class Capture : public ScopeFixture {
protected:
    Capture() {
        AppTheme::light().applyTo(*qApp);
        demarrer(utilisateur("u1"));
    }
};

TEST_F(Capture, MesAnnonces) {
    server.on("GET", "/annonces",
              Reply::json(Json::array(
                  {{{"id", "a1"},
                    {"titre", "Échéance des frais de scolarité"},
                    {"contenu", "La deuxième tranche des frais de scolarité est due au 31 décembre."},
                    {"type", "administrative"},
                    {"publieeLe", "2026-03-05T09:00:00Z"},
                    {"lu", false}},
                   {{"id", "a2"},
                    {"titre", "Reprise des cours"},
                    {"contenu", "Les cours du deuxième trimestre reprennent le 5 janvier à 7 h 30."},
                    {"publieeLe", "2026-03-04T09:00:00Z"},
                    {"lu", true}},
                   {{"id", "a3"},
                    {"titre", "Calendrier des examens nationaux"},
                    {"contenu", "Le calendrier des examens de fin d'année est publié."},
                    {"type", "convocation"},
                    {"publieeLe", "2026-03-01T09:00:00Z"},
                    {"lu", true}}})));
    MesAnnoncesPage page(*scope);
    page.resize(1280, 720);
    page.show();
    ASSERT_TRUE(spinUntil([&] { return page.etatCorps() == "liste"; }));
    drainEvents();
    ASSERT_EQ(page.modele()->rowCount(), 3);
    EXPECT_EQ(page.modele()->index(0).data(MesAnnoncesModel::PointRole).toString(), "point_non_lu");
    EXPECT_EQ(page.modele()->index(0).data(MesAnnoncesModel::SousTitreRole).toString().left(16), "Administrative ·");
    EXPECT_EQ(page.modele()->index(1).data(MesAnnoncesModel::PointRole).toString(), "");
    EXPECT_TRUE(libellesCoupes(&page).isEmpty()) << libellesCoupes(&page).join(", ").toStdString();
    ASSERT_TRUE(page.grab().save(QDir(dossier()).filePath(QStringLiteral("mes_annonces.png"))));
}

TEST_F(Capture, EnvoyerSms) {
    server.on("GET", "/etablissements", Reply::json(Json::array({{{"id", "etab_1"}, {"nom", "Les Palmiers"}}})));
    server.on("GET", "/sms/templates",
              Reply::json(Json::array({{{"id", "t1"},
                                        {"code", "rappel_frais"},
                                        {"libelle", "Rappel des frais"},
                                        {"actif", true},
                                        {"etablissementId", "etab_1"},
                                        {"variablesAttendues", {"prenomEleve", "montant"}}}})));
    QWidget fond;
    fond.resize(1280, 720);
    fond.show();
    auto* d = new EnvoyerSmsDialog(*scope, &fond);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->show();
    ASSERT_TRUE(spinUntil([&] { return d->etablissementId() && d->modeles(); }));
    emit d->modeles()->activated(0);
    d->adjustSize();
    drainEvents();
    EXPECT_EQ(d->findChild<QLabel*>("libelle_variable_prenomEleve")->text(), "Prénom de l'élève *");
    EXPECT_EQ(d->findChild<QLabel*>("libelle_variable_montant")->text(), "Montant (FCFA) *");
    EXPECT_EQ(d->modeles()->currentText(), "Rappel des frais");
    EXPECT_TRUE(libellesCoupes(d).isEmpty()) << libellesCoupes(d).join(", ").toStdString();
    ASSERT_TRUE(imageAvecDialogues(fond).save(QDir(dossier()).filePath(QStringLiteral("envoyer_sms.png"))));
}

} // namespace
