// Saves the own announcements page (one unread row, two read), the SMS dialog with a template of
// two variables, the hub's SMS tab for a super administrator with a chosen school, and the
// parents' WhatsApp page, 1280 × 720, as PNGs, checking their texts and that no label is cut:
//   QT_QPA_PLATFORM=offscreen build/tests/communication/capture_communication
// writes mes_annonces.png, envoyer_sms.png, hub_sms.png and parents_whatsapp.png into
// KORVANE_CAPTURES (else the current folder).
// Not a test: ctest does not run it.
#include "core/theme/app_theme.h"
#include "features/communication/presentation/pages/communication_hub_page.h"
#include "features/communication/presentation/pages/mes_annonces_page.h"
#include "features/communication/presentation/pages/whatsapp_pages.h"
#include "features/communication/presentation/providers/compte_sms_providers.h"
#include "features/communication/presentation/widgets/compte_sms_card.h"
#include "features/communication/presentation/providers/communication_providers.h"
#include "features/communication/presentation/widgets/communication_dialogs.h"
#include "support/capture_window.h"
#include "support/dashboard_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

using namespace korvane;
using namespace korvane::test;

namespace {

// The folder must already exist: nothing here creates it, and a save into a missing folder returns
// false, which ends the test at its ASSERT.
QString dossier() {
    return qEnvironmentVariable("KORVANE_CAPTURES", QDir::currentPath());
}

// The visible one-line labels whose text does not fit their width.
QStringList libellesCoupes(QWidget* racine) {
    QStringList coupes;
    for (QLabel* l : racine->findChildren<QLabel*>()) {
        // Labels that wrap can use more lines, and the text of a rich label includes its markup,
        // so measuring it would overstate its width. Hidden labels are skipped because they do not
        // appear in the image.
        if (!l->isVisible() || l->wordWrap() || l->text().isEmpty() || l->textFormat() == Qt::RichText)
            continue;
        // contentsRect is the room left inside the label's frame. A text 120 pixels long in a
        // label with 100 pixels of room is reported; one that fits exactly is not.
        if (l->contentsRect().width() < l->fontMetrics().horizontalAdvance(l->text()))
            coupes << l->text();
    }
    return coupes;
}

class Capture : public ScopeFixture {
protected:
    // The theme goes on the application before any page is built, so that labels are measured
    // under it. qApp must therefore exist before the fixture does.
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
    // The checks below need the rows, and the image must show the list, so the test stops here if
    // the page does not reach that state.
    ASSERT_TRUE(spinUntil([&] { return page.etatCorps() == "liste"; }));
    drainEvents();
    ASSERT_EQ(page.modele()->rowCount(), 3);
    EXPECT_EQ(page.modele()->index(0).data(MesAnnoncesModel::PointRole).toString(), "point_non_lu");
    // "Administrative ·" is 16 characters long: the type's label, a space and the dot. What
    // follows in the subtitle is left unchecked.
    EXPECT_EQ(page.modele()->index(0).data(MesAnnoncesModel::SousTitreRole).toString().left(16), "Administrative ·");
    EXPECT_EQ(page.modele()->index(1).data(MesAnnoncesModel::PointRole).toString(), "");
    // The list is worked out a second time for the failure message, so that a cut label is named
    // in the output.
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
    // The dialog gets fond as its parent, so it is allocated with new and goes away with fond at
    // the end of the test; WA_DeleteOnClose would matter only if it were closed first. fond is
    // also what the image is taken from, dialog included.
    QWidget fond;
    fond.resize(1280, 720);
    fond.show();
    auto* d = new EnvoyerSmsDialog(*scope, &fond);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->show();
    // Both parts are needed before going on: a school must be selected, and modeles() must return
    // its combo box, which the next line dereferences.
    ASSERT_TRUE(spinUntil([&] { return d->etablissementId() && d->modeles(); }));
    // Selecting an item from code does not make a QComboBox emit activated, which is kept for the
    // user's choice, so the signal is emitted by hand for the first template.
    emit d->modeles()->activated(0);
    // The chosen template expects two variables, whose labels are checked below, so the dialog is
    // fitted to its contents before the labels are measured.
    d->adjustSize();
    drainEvents();
    EXPECT_EQ(d->findChild<QLabel*>("libelle_variable_prenomEleve")->text(), "Prénom de l'élève *");
    EXPECT_EQ(d->findChild<QLabel*>("libelle_variable_montant")->text(), "Montant (FCFA) *");
    EXPECT_EQ(d->modeles()->currentText(), "Rappel des frais");
    EXPECT_TRUE(libellesCoupes(d).isEmpty()) << libellesCoupes(d).join(", ").toStdString();
    ASSERT_TRUE(imageAvecDialogues(fond).save(QDir(dossier()).filePath(QStringLiteral("envoyer_sms.png"))));
}


// Starts from a super administrator with no school of their own, so the school is given through
// ecoleSmsChoisieProvider. That choice is written through scope, which is why it comes after
// demarrer.
class CaptureHub : public ScopeFixture {
protected:
    CaptureHub() {
        AppTheme::light().applyTo(*qApp);
        demarrer(utilisateur("admin", UserRole::superAdmin, std::nullopt));
        scope->read(ecoleSmsChoisieProvider.notifier()).choisir(QStringLiteral("etab_1"));
    }
};

// The id is the code behind "t_", so codes must differ within one list. actif is fixed to true,
// and isAuto decides whether the template counts among the automatic or the manual ones.
Json modele(const char* code, const char* libelle, const char* contenu, bool isAuto) {
    return {{"id", std::string("t_") + code}, {"code", code},     {"libelle", libelle},
            {"contenu", contenu},             {"isAuto", isAuto}, {"actif", true}};
}

TEST_F(CaptureHub, OngletSms) {
    // The balance of etab_1 is given here and again in /sms/compte, and the checks below find 1500
    // in two places: the list of schools and the balance tile. Change the two together.
    server.on("GET", "/sms/comptes",
              Reply::json(Json::array({{{"etablissementId", "etab_1"}, {"nom", "Complexe scolaire Les Palmiers"}, {"solde", 1500}},
                                       {{"etablissementId", "etab_2"}, {"nom", "Collège Sahel Avenir"}, {"solde", 0}}})));
    server.on("GET", "/sms/compte",
              Reply::json({{"etablissementId", "etab_1"},
                           {"mode", "mixte"},
                           {"solde", 1500},
                           {"expediteur", "PALMIERS"},
                           {"fournisseur", "SmsPlus Sahel"},
                           {"consommesMois", 42},
                           {"recusMois", 6},
                           {"mouvements",
                            {{{"quantite", 500},
                              {"motif", "Pack 500 SMS"},
                              {"date", "2026-03-05T14:30:00"},
                              {"auteur", "admin"},
                              {"soldeApres", 1500}}}},
                           {"whatsappDisponible", true},
                           {"whatsappActif", true},
                           {"whatsappEnvoyesMois", 18},
                           {"whatsappLusMois", 11},
                           {"parentsAccord", 24},
                           {"parentsTotal", 61}}));
    // Four automatic templates and one manual: the 4 check boxes and the 1 manual row checked
    // below come from this list.
    server.on("GET", "/sms/templates",
              Reply::json(Json::array(
                  {modele("paiement_confirme", "Paiement confirmé",
                          "Paiement de {{montant}} FCFA reçu pour {{prenomEleve}}. Reçu {{numeroRecu}}.", true),
                   modele("absence_non_justifiee", "Absence non justifiée",
                          "{{prenomEleve}} était absent(e) le {{date}}. Merci de justifier.", true),
                   modele("retard_signale", "Retard signalé", "{{prenomEleve}} est arrivé(e) en retard le {{date}}.",
                          true),
                   modele("retard_paiement", "Retard de paiement",
                          "Bonjour, les frais de {{prenomEleve}} restent dus : {{montant}} FCFA.", true),
                   modele("information_generale", "Information générale",
                          "L'établissement vous informe : l'école sera fermée demain.", false)})));
    server.on("GET", "/annonces", Reply::json(Json::array()));
    CommunicationHubPage page(*scope);
    page.resize(1280, 720);
    page.onglets()->setCurrentIndex(1);
    page.show();
    // The tab and its account card have their own states, so both are awaited. The list of schools
    // is filled from a further request, /sms/comptes, and gets its own wait.
    ASSERT_TRUE(spinUntil([&] { return page.sms()->etat() == "contenu" && page.sms()->carteCompte()->etat() == "compte"; }));
    auto* liste = page.findChild<QComboBox*>("liste_ecoles");
    ASSERT_TRUE(spinUntil([&] { return liste->count() == 2; }));
    drainEvents();
    EXPECT_EQ(liste->currentText(), "Complexe scolaire Les Palmiers · 1500 SMS");
    EXPECT_TRUE(page.findChild<QPushButton*>("mode_sms_mixte")->isChecked());
    EXPECT_EQ(page.findChild<QWidget*>("solde_sms")->findChild<QLabel*>("valeur")->text(), "1500");
    EXPECT_EQ(page.findChild<QWidget*>("wa_accords")->findChild<QLabel*>("valeur")->text(), "24 / 61");
    auto* autos = page.findChild<QWidget*>("carte_sms_auto");
    EXPECT_EQ(autos->findChildren<QCheckBox*>("actif").size(), 4);
    // findChild gives null when there is no such widget. These two lines check that the button to
    // activate is absent, the automatic templates being there already, and that the reminder
    // button is present.
    EXPECT_FALSE(autos->findChild<QPushButton*>("activer_sms_auto"));
    EXPECT_TRUE(autos->findChild<QPushButton*>("relancer_retards"));
    EXPECT_EQ(page.findChildren<QWidget*>("modele_manuel").size(), 1);
    EXPECT_TRUE(libellesCoupes(&page).isEmpty()) << libellesCoupes(&page).join(", ").toStdString();
    ASSERT_TRUE(page.grab().save(QDir(dossier()).filePath(QStringLiteral("hub_sms.png"))));
    // The rest of the tab, scrolled down.
    auto* zone = page.sms()->findChild<QScrollArea*>();
    // The maximum of the scroll bar depends on the laid-out height of the tab, so it is read after
    // events have been handled; the image is taken once the scroll has been handled too.
    zone->verticalScrollBar()->setValue(zone->verticalScrollBar()->maximum());
    drainEvents();
    ASSERT_TRUE(page.grab().save(QDir(dossier()).filePath(QStringLiteral("hub_sms_bas.png"))));
}

TEST_F(CaptureHub, ParentsWhatsApp) {
    server.on("GET", "/whatsapp/parents",
              Reply::json({{"accords", 1},
                           {"total", 2},
                           {"parents",
                            {{{"id", "p1"},
                              {"nom", "Awa Issa"},
                              {"telephone", "91000001"},
                              {"whatsappNumero", "96000001"},
                              {"whatsappOk", true},
                              {"enfants", {"Ali", "Fati"}},
                              {"accordLe", "2026-03-05T09:30:00Z"},
                              {"accordSource", "parent"}},
                             {{"id", "p2"},
                              {"nom", "Moussa Garba"},
                              {"telephone", "91000002"},
                              {"whatsappOk", false},
                              {"enfants", {"Ibrahim"}},
                              {"accordLe", "2026-03-04T10:00:00Z"},
                              {"accordSource", "parent"}}}}}));
    ParentsWhatsAppPage page(*scope);
    page.resize(1280, 720);
    page.show();
    ASSERT_TRUE(spinUntil([&] { return page.etatCorps() == "liste"; }));
    drainEvents();
    EXPECT_EQ(page.findChild<QLabel*>("total_accords_wa")->text(), "1 parent(s) sur 2 ont accepté WhatsApp");
    const auto donnee = [&](int row, int role) { return page.modele()->index(row).data(role); };
    EXPECT_TRUE(donnee(0, ParentsWhatsAppModel::AccordRole).toBool());
    EXPECT_FALSE(donnee(1, ParentsWhatsAppModel::AccordRole).toBool());
    // The second parent has a date and a source of answer like the first, but whatsappOk is false,
    // and the page words that as a refusal by STOP rather than as no answer.
    EXPECT_TRUE(donnee(1, ParentsWhatsAppModel::DetailRole).toString().contains("a répondu STOP"));
    EXPECT_TRUE(libellesCoupes(&page).isEmpty()) << libellesCoupes(&page).join(", ").toStdString();
    ASSERT_TRUE(page.grab().save(QDir(dossier()).filePath(QStringLiteral("parents_whatsapp.png"))));
}

} // namespace
