// The communication hub against the demonstration service: the SMS account card as the super
// administrator and the head, the WhatsApp pages, a publication, and the service's access rules.

#include "demo-service/demo_school.h"
#include "demo/demo_app_fixture.h"
#include "features/communication/presentation/pages/communication_hub_page.h"
#include "features/communication/presentation/pages/whatsapp_pages.h"
#include "features/communication/presentation/providers/communication_providers.h"
#include "features/communication/presentation/widgets/compte_sms_card.h"
#include "framework/ui/confirm_dialog.h"
#include "framework/ui/snack_bar.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>

#include <algorithm>

using namespace korvane;
using namespace korvane::test;

namespace {

// Finds the hub, the card and its children afresh at each call, because a reload may replace
// widgets and a pointer kept across it could dangle.
class DemoHub : public DemoRoutedFixture {
protected:
    CommunicationHubPage* hub() const { return page<CommunicationHubPage>(); }
    CompteSmsCard* carte() const { return hub()->findChild<CompteSmsCard*>(); }
    template <typename W = QWidget> W* dansCarte(const char* nom) const {
        // Null both when the card is not there yet and when the child is missing, so it can be
        // used inside a polling condition.
        return carte() ? carte()->findChild<W*>(QString::fromLatin1(nom)) : nullptr;
    }
    QString valeur(const char* chiffre) const {
        auto* w = dansCarte(chiffre);
        // An empty text stands for a figure that is not on screen, which lets a wait for "2000" go
        // on through a reload.
        return w ? w->findChild<QLabel*>("valeur")->text() : QString();
    }
    void ongletSms() {
        hub()->onglets()->setCurrentIndex(1);
        // The order of the test matters: the card is looked up only once the SMS page shows its
        // content, as carte() may be null before that.
        ASSERT_TRUE(spinUntil([&] { return hub()->sms()->etat() == "contenu" && carte()->etat() != "chargement"; }));
    }
};

} // namespace

TEST_F(DemoHub, TheSuperAdministratorChoosesLesPalmiersAndTopsUp) {
    ouvrir("admin@korvane.test", "/communication");
    ASSERT_NE(hub(), nullptr);
    ongletSms();
    EXPECT_EQ(carte()->texteEtat(), "Choisissez une école.");
    auto* liste = dansCarte<QComboBox>("liste_ecoles");
    ASSERT_TRUE(spinUntil([&] { return liste->count() > 1; }));
    // Looked up by id, so the test does not depend on the order of the schools; findData gives -1
    // when the id is absent.
    const int palmiers = liste->findData(demo::DemoSchool::etablissementId);
    ASSERT_GE(palmiers, 0);
    EXPECT_EQ(liste->itemText(palmiers), "Complexe scolaire Les Palmiers · 1500 SMS");
    liste->setCurrentIndex(palmiers);
    ASSERT_TRUE(spinUntil([&] { return carte()->etat() == "compte"; }));
    EXPECT_TRUE(dansCarte<QPushButton>("mode_sms_mixte")->isChecked());
    EXPECT_EQ(valeur("solde_sms"), "1500");
    ASSERT_TRUE(dansCarte("bloc_whatsapp"));

    carte()->_recharger();
    auto* dialogue = carte()->findChild<RechargeSmsDialog*>();
    ASSERT_NE(dialogue, nullptr);
    dialogue->quantite()->setText("500");
    dialogue->motif()->setText("Pack");
    dialogue->findChild<QPushButton*>("boutonValider")->click();
    ASSERT_TRUE(spinUntil([&] { return snackBar() == "500 SMS ajoutés au crédit"; }));
    // The message and the new balance arrive separately, hence two waits. The figure comes from
    // the service: 1500 + 500 = 2000.
    ASSERT_TRUE(spinUntil([&] { return valeur("solde_sms") == "2000"; }));

    dansCarte<QPushButton>("ouvrir_accords_wa")->click();
    // The page is tested for null first, since the route may not have changed yet when the
    // condition is first tried.
    ASSERT_TRUE(spinUntil([&] { return page<ParentsWhatsAppPage>() && page<ParentsWhatsAppPage>()->etatCorps() == "liste"; }));
    auto* total = page<ParentsWhatsAppPage>()->findChild<QLabel*>("total_accords_wa");
    // Both numbers must start with a digit from 1 to 9, so a total of 0 on either side fails; the
    // anchors reject extra text.
    EXPECT_TRUE(QRegularExpression("^[1-9][0-9]* parent\\(s\\) sur [1-9][0-9]* ont accepté WhatsApp$")
                    .match(total->text())
                    .hasMatch())
        << total->text().toStdString();
}

TEST_F(DemoHub, TheHeadChangesOnlyTheModeAndPublishesADraftOnce) {
    ouvrir("directeur@korvane.test", "/communication");
    ongletSms();
    ASSERT_EQ(carte()->etat(), "compte");
    // The head has neither the top-up button nor the school picker; both are absent, not merely
    // disabled.
    EXPECT_FALSE(dansCarte("recharger_sms"));
    EXPECT_FALSE(dansCarte("choix_ecole"));
    dansCarte<QPushButton>("mode_sms_passerelle")->click();
    ASSERT_TRUE(spinUntil([&] { return snackBar() == "Envoi des SMS : Téléphone de l'école"; }));
    // The chip can be missing while the account is read again, so its presence is checked before
    // its state.
    ASSERT_TRUE(spinUntil([&] { return dansCarte<QPushButton>("mode_sms_passerelle") &&
                                       dansCarte<QPushButton>("mode_sms_passerelle")->isChecked(); }));

    hub()->onglets()->setCurrentIndex(0);
    auto* annonces = hub()->annonces();
    ASSERT_TRUE(spinUntil([&] { return annonces->etat() == "contenu"; }));
    // Each draft offers one "publier" button, so counting them counts the drafts on screen.
    const auto brouillons = [&] { return annonces->findChildren<QPushButton*>("publier").size(); };
    const auto avant = brouillons();
    ASSERT_GT(avant, 0);
    // The click only opens the confirmation; publishing waits for the dialog's action button.
    annonces->findChild<QPushButton*>("publier")->click();
    auto* confirmation = annonces->findChild<ui::ConfirmDialog*>();
    ASSERT_NE(confirmation, nullptr);
    confirmation->actionButton()->click();
    ASSERT_TRUE(spinUntil([&] { return snackBar().startsWith("Annonce publiée : "); }));
    ASSERT_TRUE(spinUntil([&] { return annonces->etat() == "contenu"; }));
    // Exactly one draft has gone: with 2 buttons before, 1 must remain. The count is polled
    // because the list may still show its old rows.
    ASSERT_TRUE(spinUntil([&] { return brouillons() == avant - 1; }));
    EXPECT_EQ(ui::currentSnackBar(view.get())->kind(), ui::SnackBarKind::Success);
    // The shared action state must be back to idle, or the outcome of this publication would still
    // be standing there for the next action.
    EXPECT_TRUE(scope->read(commActionProvider).is<CommIdle>());
}

// Talks to the service straight through the client, without widgets, so these refusals hold
// whatever the pages hide. Each signIn changes the user for the requests after it.
TEST_F(DemoHub, TheServiceKeepsItsAccessRules) {
    signIn("parent@korvane.test");
    EXPECT_EQ(refusal(client().get("/sms/compte")).first, 403);

    signIn("directeur@korvane.test");
    EXPECT_EQ(refusal(client().get("/sms/comptes")).first, 403);
    // The head is turned away by role: 403 comes back although the quantity, 10, is a valid one.
    EXPECT_EQ(refusal(client().post("/sms/compte/recharger", {{"quantite", 10}})).first, 403);
    const auto compte = run(client().get("/sms/compte")).data;
    EXPECT_EQ(compte["etablissementId"], demo::DemoSchool::etablissementId.toStdString());
    EXPECT_EQ(compte["solde"], 1500);
    // An unknown parent gives 404, which tells a missing record from a forbidden one.
    EXPECT_EQ(refusal(client().patch("/whatsapp/parents/par_inconnu", {{"whatsappOk", true}})).first, 404);

    signIn("admin@korvane.test");
    // The administrator names the school in the query, while the head above got an account without
    // naming one.
    const auto sahel = run(client().get("/sms/compte", {.query = {{"etablissementId", "etab_collegesahel"}}})).data;
    EXPECT_EQ(sahel["mode"], "fournisseur");
    EXPECT_EQ(sahel["solde"], 0);
    struct Refus {
        const char* chemin;
        Json corps;
        const char* erreurs;
    };
    // The second quantity is one more than the balance: 1500 - 1501 would leave -1, so the service
    // refuses it. "ECOLE-PALMIERS" has 14 characters, over the 11 allowed, and "ÉCOLE" is short
    // enough but has an accent. Where erreurs is null, only the presence of "errors" is checked,
    // not its wording.
    const Refus refus[] = {
        {"/sms/compte/recharger", {{"etablissementId", "etab_lespalmiers"}, {"quantite", 0}}, nullptr},
        {"/sms/compte/recharger", {{"etablissementId", "etab_lespalmiers"}, {"quantite", -1501}}, nullptr},
        {"/sms/compte", {{"etablissementId", "etab_lespalmiers"}, {"expediteur", "ECOLE-PALMIERS"}},
         R"({"errors":{"expediteur":["11 caractères sans accent."]}})"},
        {"/sms/compte", {{"etablissementId", "etab_lespalmiers"}, {"expediteur", "ÉCOLE"}},
         R"({"errors":{"expediteur":["11 caractères sans accent."]}})"},
    };
    for (const auto& r : refus) {
        SCOPED_TRACE(r.corps.dump());
        // The path decides the verb: the account is patched, a top-up is posted.
        const bool patch = QString(r.chemin) == "/sms/compte";
        const auto [status, corps] =
            refusal(patch ? client().patch(r.chemin, r.corps) : client().post(r.chemin, r.corps));
        EXPECT_EQ(status, 422);
        ASSERT_TRUE(corps.contains("errors"));
        if (r.erreurs) {
            EXPECT_EQ(corps.dump(), r.erreurs);
        }
    }
    const auto recus = run(client().get("/whatsapp/recus")).data;
    ASSERT_EQ(recus.size(), 6u);
    const auto image = std::find_if(recus.begin(), recus.end(), [](const Json& r) { return r["type"] == "image"; });
    ASSERT_NE(image, recus.end());
    // An image may come without words, and its text is then null, not an empty string; readers of
    // this list must allow for that.
    EXPECT_TRUE((*image)["texte"].is_null());
    const auto trouves = run(client().get("/whatsapp/parents", {.query = {{"recherche", "zzz-personne"}}})).data;
    EXPECT_TRUE(trouves["parents"].empty());
    // The search empties the list but not the total, so the total does not follow the filter.
    EXPECT_GT(trouves["total"].get<int>(), 0);
}
