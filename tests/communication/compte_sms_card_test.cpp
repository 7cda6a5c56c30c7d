/*
 * Checks the SMS account card from its small text and number helpers up to the shown widget. The
 * helper tests call plain functions on built records, while the fixture tests run the card against
 * a scripted server. In those, the answers must be registered first, then the session is opened
 * and the card is shown and left to settle. Clicks go to widgets found by object name, and the
 * result is judged from the recorded requests, the snack bar and the card's own state. An answer
 * registered again later replaces the earlier one for the requests that follow.
 */
#include "features/communication/presentation/providers/compte_sms_providers.h"
#include "features/communication/presentation/widgets/compte_sms_card.h"
#include "framework/ui/snack_bar.h"
#include "support/dashboard_fixture.h"
#include "sync_scope.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace korvane;
using namespace korvane::test;

namespace {

// Keys in extra replace whole top-level values, so passing {"fournisseur", nullptr} leaves the key
// present with a null instead of removing it.
Json compte(Json extra = Json::object()) {
    Json c{{"etablissementId", "e1"},
           {"mode", "mixte"},
           {"solde", 1500},
           {"expediteur", "PALMIERS"},
           {"fournisseur", "SmsPlus"},
           {"consommesMois", 12},
           {"recusMois", 3},
           {"mouvements",
            {{{"quantite", 500},
              {"motif", "Pack"},
              {"date", "2026-03-05T14:30:00"},
              {"auteur", "admin"},
              {"soldeApres", 1500}},
             {{"quantite", -20}, {"soldeApres", 1000}}}},
           {"whatsappDisponible", true},
           {"whatsappActif", true},
           {"parentsAccord", 4},
           {"parentsTotal", 9}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        c[it.key()] = it.value();
    return c;
}

class CarteSms : public ScopeFixture {
protected:
    // The answers are registered here, before a test body runs, so a test can replace one of them
    // ahead of ouvrir and have the first load see it.
    CarteSms()
        : ScopeFixture({sessionUserIdProvider.overrideWith(sessionUserIdOverride)}) {
        // The second school has a number as its id, to check that the list turns it into text.
        server.on("GET", "/sms/comptes",
                  Reply::json(Json::array({{{"etablissementId", "e1"}, {"nom", "Les Palmiers"}, {"solde", 1500}},
                                           {{"etablissementId", 7}, {"nom", "Sahel"}, {"solde", 0}}})));
        server.on("GET", "/sms/compte", Reply::json(compte()));
        // Writes answer without a body, so new figures can reach the card only through another
        // GET.
        server.on("POST", "/sms/compte", Reply::empty(204));
        server.on("POST", "/sms/compte/recharger", Reply::empty(204));
    }

    // Signs in, then chooses the school before the card is built, so that its first load already
    // has "e1". The wait ends on whatever state follows loading: "compte", "aucun" or "erreur". It
    // uses EXPECT because ASSERT macros need a function returning void.
    std::unique_ptr<CompteSmsCard> ouvrir(UserRole role, bool choisir = true) {
        demarrer(utilisateur("u", role));
        if (choisir && role == UserRole::superAdmin)
            scope->read(ecoleSmsChoisieProvider.notifier()).choisir(QStringLiteral("e1"));
        auto carte = std::make_unique<CompteSmsCard>(*scope);
        carte->resize(900, 700);
        carte->show();
        EXPECT_TRUE(spinUntil([&] { return carte->etat() != "chargement" && carte->etat() != ""; }));
        return carte;
    }
    // Searches the whole subtree and gives null when no child has both the name and the type.
    // Tests rely on that null to prove that a control was not built, as opposed to built and
    // disabled.
    template <typename W = QWidget> static W* el(QWidget& carte, const char* nom) {
        return carte.findChild<W*>(QString::fromLatin1(nom));
    }
    // The figure must be on screen: neither lookup is checked for null.
    static QString valeur(QWidget& carte, const char* chiffre) {
        return el(carte, chiffre)->findChild<QLabel*>("valeur")->text();
    }
    // Waits until at least attendus POSTs have reached the path, then parses the latest body. A
    // second write in the same test must pass 2, since the first request alone already satisfies 1
    // and its old body would be returned.
    std::optional<Json> dernierEnvoi(const char* chemin, int attendus = 1) {
        if (!spinUntil([&] { return server.count("POST", chemin) >= attendus; }, 15000))
            return std::nullopt;
        return Json::parse(server.requestsTo("POST", chemin).back().body.toStdString());
    }
    // Accepts the first bar it finds, which may still be the one of an earlier action. A test that
    // writes twice therefore polls this text until the expected one appears.
    QString snack(QWidget& w) {
        EXPECT_TRUE(spinUntil([&] { return ui::currentSnackBar(&w) != nullptr; }));
        return ui::currentSnackBar(&w) ? ui::currentSnackBar(&w)->text() : QString();
    }
    // Types a quantity and a motive into the top-up dialog and validates it.
    void recharger(CompteSmsCard& carte, const QString& quantite, const QString& motif = {}) {
        // Calls the slot directly, so the button's enabled state plays no part; the dialog is
        // expected to exist as soon as the call returns.
        carte._recharger();
        auto* dialogue = carte.findChild<RechargeSmsDialog*>();
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_NE(dialogue, nullptr);
        dialogue->quantite()->setText(quantite);
        dialogue->motif()->setText(motif);
        dialogue->findChild<QPushButton*>("boutonValider")->click();
        drainEvents();
    }
};

} // namespace

// The rows fix the order of the rules. With "fournisseur", a balance of 0 and no provider, both
// the credit and the provider rule could apply, and the credit text wins. With "passerelle" the
// same figures give no alert, since the school's phone needs neither.
TEST(CompteSmsCardRules, AlertBandTakesTheFirstRuleThatHolds) {
    struct Cas {
        const char* mode;
        qint64 solde;
        bool fournisseur;
        const char* alerte; // null: none
    };
    const Cas cas[] = {
        {"fournisseur", 0, false, "Crédit épuisé : les SMS attendent une recharge."},
        {"mixte", -3, true, "Crédit épuisé : le téléphone de l'école envoie tout en attendant une recharge."},
        {"mixte", 10, false, "Le fournisseur SMS n'est plus branché sur le serveur."},
        {"passerelle", 0, false, nullptr},
        {"fournisseur", 10, true, nullptr},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.solde));
        CompteSms compte;
        compte.mode = c.mode;
        compte.solde = c.solde;
        if (c.fournisseur)
            compte.fournisseur = QStringLiteral("X");
        const auto alerte = alerteCreditSms(compte);
        if (c.alerte)
            EXPECT_EQ(alerte, QString(c.alerte));
        else
            EXPECT_FALSE(alerte);
    }
}

// Missing or unreadable parts vanish together with their separator: without a motive the title is
// just "-20 SMS", and with a bad date and no author the subtitle starts at the balance.
TEST(CompteSmsCardRules, MovementLinesAndTopUpQuantity) {
    const Json m{{"quantite", 500},
                 {"motif", "Pack"},
                 {"date", "2026-03-05T14:30:00"},
                 {"auteur", "admin"},
                 {"soldeApres", 1500}};
    EXPECT_EQ(titreMouvement(m), "+500 SMS · Pack");
    EXPECT_EQ(sousTitreMouvement(m), "05/03/2026 14:30 · admin · solde 1500");
    EXPECT_EQ(titreMouvement({{"quantite", -20}, {"date", "pas une date"}}), "-20 SMS");
    EXPECT_EQ(sousTitreMouvement({{"quantite", -20}, {"date", "pas une date"}, {"soldeApres", 3}}), "solde 3");

    EXPECT_EQ(quantiteRecharge("-20"), -20);
    EXPECT_EQ(quantiteRecharge("500"), 500);
    // A lone sign has no digits, and the last text is too large for a 64-bit integer; both must
    // give no quantity, not zero or a clipped number.
    for (const char* rien : {"", "-", "9999999999999999999999999"})
        EXPECT_FALSE(quantiteRecharge(rien)) << rien;
}

TEST_F(CarteSms, ASuperAdministratorChoosesASchoolBeforeAnythingIsRead) {
    auto carte = ouvrir(UserRole::superAdmin, false);
    EXPECT_EQ(carte->etat(), "aucun");
    EXPECT_EQ(carte->texteEtat(), "Choisissez une école.");
    EXPECT_EQ(server.count("GET", "/sms/compte"), 0);

    // The list of schools comes from its own request, so it may fill after the card has settled on
    // "aucun".
    auto* liste = el<QComboBox>(*carte, "liste_ecoles");
    ASSERT_TRUE(spinUntil([&] { return liste->count() == 2; }));
    EXPECT_EQ(liste->itemText(0), "Les Palmiers · 1500 SMS");
    EXPECT_EQ(liste->itemData(1).toString(), "7");
    // Nothing may be preselected: if row 0 were already current, setCurrentIndex(0) below would
    // emit no change and the account would not load.
    EXPECT_EQ(liste->currentIndex(), -1);
    liste->setCurrentIndex(0);
    ASSERT_TRUE(spinUntil([&] { return carte->etat() == "compte"; }));
    EXPECT_EQ(server.requestsTo("GET", "/sms/compte").at(0).query, "etablissementId=e1");
    EXPECT_EQ(valeur(*carte, "solde_sms"), "1500");
    EXPECT_TRUE(el(*carte, "mode_sms_mixte")->property("checked").toBool());
    EXPECT_TRUE(el(*carte, "bloc_whatsapp"));
    EXPECT_EQ(valeur(*carte, "wa_accords"), "4 / 9");
    const auto mouvements = carte->findChildren<QWidget*>("mouvement");
    ASSERT_EQ(mouvements.size(), 2);
    EXPECT_EQ(mouvements[0]->findChild<QLabel*>("titre")->text(), "+500 SMS · Pack");
    EXPECT_EQ(mouvements[0]->findChild<QLabel*>("sous_titre")->text(), "05/03/2026 14:30 · admin · solde 1500");
}

TEST_F(CarteSms, AHeadOfEstablishmentWithoutProviderMayOnlyChooseTheSchoolPhone) {
    // Replaced before ouvrir, so the first load already reads an account without provider.
    server.on("GET", "/sms/compte", Reply::json(compte({{"mode", "passerelle"}, {"fournisseur", nullptr}})));
    auto carte = ouvrir(UserRole::directeurEtablissement);
    // Staff send no school id, unlike the super administrator, whose query carries the chosen one.
    EXPECT_EQ(server.requestsTo("GET", "/sms/compte").at(0).query, "");
    EXPECT_FALSE(el(*carte, "choix_ecole"));
    EXPECT_TRUE(el(*carte, "mode_sms_passerelle")->isEnabled());
    EXPECT_FALSE(el(*carte, "mode_sms_fournisseur")->isEnabled());
    EXPECT_FALSE(el(*carte, "mode_sms_mixte")->isEnabled());
    EXPECT_FALSE(el(*carte, "solde_sms"));
    EXPECT_FALSE(el(*carte, "recharger_sms"));
    // A missing provider raises no alert here because the mode is "passerelle".
    EXPECT_FALSE(el(*carte, "alerte_credit_sms"));
    // The block shows; its switch is the super administrator's.
    EXPECT_TRUE(el(*carte, "ouvrir_accords_wa"));
    EXPECT_FALSE(el(*carte, "wa_actif"));
}

TEST_F(CarteSms, AnAccountantOnlyReads) {
    auto carte = ouvrir(UserRole::comptable);
    EXPECT_EQ(valeur(*carte, "solde_sms"), "1500");
    // The chips stay visible, as they show the current mode, but are disabled; the top-up button
    // and the switch are not built at all.
    for (const char* mode : {"mode_sms_passerelle", "mode_sms_fournisseur", "mode_sms_mixte"})
        EXPECT_FALSE(el(*carte, mode)->isEnabled()) << mode;
    EXPECT_FALSE(el(*carte, "recharger_sms"));
    EXPECT_FALSE(el(*carte, "wa_actif"));
    EXPECT_EQ(server.count("GET", "/sms/comptes"), 0);
}

TEST_F(CarteSms, TheModeChipsSendOnlyAChange) {
    auto carte = ouvrir(UserRole::superAdmin);
    el<QPushButton>(*carte, "mode_sms_mixte")->click();
    // Gives a wrongly sent request the time to leave before the count is read; without it the zero
    // would prove little.
    drainEvents();
    EXPECT_EQ(server.count("POST", "/sms/compte"), 0);

    el<QPushButton>(*carte, "mode_sms_fournisseur")->click();
    const auto corps = dernierEnvoi("/sms/compte");
    ASSERT_TRUE(corps);
    EXPECT_EQ(corps->dump(), R"({"etablissementId":"e1","mode":"fournisseur"})");
    // The PATCH travels as a POST with an override header, which is why the fixture registers and
    // counts writes under "POST".
    EXPECT_EQ(server.requestsTo("POST", "/sms/compte").at(0).header("X-HTTP-Method-Override"), "PATCH");
    EXPECT_EQ(snack(*carte), "Envoi des SMS : Fournisseur SMS");
    EXPECT_EQ(ui::currentSnackBar(carte.get())->kind(), ui::SnackBarKind::Success);
    // One GET from opening the card and one after the write. The list of schools is read again
    // too, as its rows carry balances.
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/sms/compte") == 2 && carte->etat() == "compte"; }));
    EXPECT_TRUE(spinUntil([&] { return server.count("GET", "/sms/comptes") == 2; }));
}

TEST_F(CarteSms, TopUpsSendOnlyANonZeroWholeQuantity) {
    auto carte = ouvrir(UserRole::superAdmin);
    // Zero parses as a number yet changes nothing, so it is refused like the unreadable texts. The
    // count stays at 0 through the whole loop.
    for (const char* rien : {"0", "-", "", "1234567890123456789012345"}) {
        SCOPED_TRACE(rien);
        recharger(*carte, rien, "Pack");
        EXPECT_EQ(server.count("POST", "/sms/compte/recharger"), 0);
    }
    // A motive of blanks is trimmed to nothing and its key is left out of the body, while " Pack "
    // below is sent as "Pack". The negative quantity is a valid correction and gets its own
    // message.
    recharger(*carte, "-20", "  ");
    auto corps = dernierEnvoi("/sms/compte/recharger");
    ASSERT_TRUE(corps);
    EXPECT_EQ(corps->dump(), R"({"etablissementId":"e1","quantite":-20})");
    EXPECT_EQ(snack(*carte), "Crédit corrigé (-20 SMS)");
    // The reload must be over before the next top-up, because the card turns its write controls
    // off while a write runs.
    ASSERT_TRUE(spinUntil([&] { return !carte->occupe() && carte->etat() == "compte"; }));

    recharger(*carte, "500", " Pack ");
    corps = dernierEnvoi("/sms/compte/recharger", 2);
    ASSERT_TRUE(corps);
    EXPECT_EQ(corps->dump(), R"({"etablissementId":"e1","quantite":500,"motif":"Pack"})");
    EXPECT_TRUE(spinUntil([&] { return snack(*carte) == "500 SMS ajoutés au crédit"; }));
}

TEST_F(CarteSms, SenderAndWhatsAppSwitch) {
    auto carte = ouvrir(UserRole::superAdmin);
    el<QPushButton>(*carte, "expediteur_bouton")->click();
    auto* dialogue = carte->findChild<ExpediteurSmsDialog*>();
    ASSERT_NE(dialogue, nullptr);
    EXPECT_EQ(dialogue->nom()->text(), "PALMIERS");
    // Blanks mean no sender of its own: the body must carry an explicit null, since a missing key
    // would not tell the server to clear it.
    dialogue->nom()->setText("   ");
    dialogue->findChild<QPushButton*>("boutonEnregistrer")->click();
    const auto corps = dernierEnvoi("/sms/compte");
    ASSERT_TRUE(corps);
    EXPECT_EQ(corps->dump(), R"({"etablissementId":"e1","expediteur":null})");
    ASSERT_TRUE(spinUntil([&] { return !carte->occupe() && carte->etat() == "compte"; }));

    // The account starts with whatsappActif true, so one click has to send false.
    el<QCheckBox>(*carte, "wa_actif")->click();
    const auto bascule = dernierEnvoi("/sms/compte", 2);
    ASSERT_TRUE(bascule);
    EXPECT_EQ(bascule->dump(), R"({"etablissementId":"e1","whatsappActif":false})");
    EXPECT_TRUE(spinUntil([&] { return snack(*carte) == "WhatsApp désactivé pour l'école"; }));
}

TEST_F(CarteSms, ARefusedWriteShowsItsTextAndKeepsTheAccount) {
    // The delay keeps the write pending long enough for the busy state to be observed after the
    // click.
    server.on("POST", "/sms/compte",
              Reply::json(422, {{"errors", {{"expediteur", {"11 caractères sans accent."}}}}}).after(std::chrono::milliseconds(150)));
    auto carte = ouvrir(UserRole::superAdmin);
    el<QPushButton>(*carte, "mode_sms_fournisseur")->click();
    // Busy: every write control is off until the answer.
    ASSERT_TRUE(carte->occupe());
    drainEvents();
    for (const char* nom : {"mode_sms_passerelle", "recharger_sms", "expediteur_bouton", "wa_actif"})
        EXPECT_FALSE(el(*carte, nom)->isEnabled()) << nom;
    EXPECT_EQ(snack(*carte), "11 caractères sans accent.");
    EXPECT_EQ(ui::currentSnackBar(carte.get())->kind(), ui::SnackBarKind::Error);
    ASSERT_TRUE(spinUntil([&] { return !carte->occupe(); }));
    // Still the single GET of the opening: a refused write reloads nothing, and the chip stays on
    // the mode last read, "mixte".
    EXPECT_EQ(server.count("GET", "/sms/compte"), 1);
    EXPECT_TRUE(el(*carte, "mode_sms_mixte")->property("checked").toBool());
    EXPECT_TRUE(el(*carte, "recharger_sms")->isEnabled());
}

TEST_F(CarteSms, AnAccountWithoutSchoolIdOffersNoWrite) {
    // A school is chosen in the session, yet the account itself names none; writes depend on the
    // id in the account.
    server.on("GET", "/sms/compte", Reply::json(compte({{"etablissementId", nullptr}})));
    auto carte = ouvrir(UserRole::superAdmin);
    ASSERT_EQ(carte->etat(), "compte");
    for (const char* nom : {"mode_sms_passerelle", "mode_sms_fournisseur", "recharger_sms", "expediteur_bouton", "wa_actif"})
        EXPECT_FALSE(el(*carte, nom)->isEnabled()) << nom;
    // Goes past the disabled button to show that the slot itself also refuses to open the dialog.
    carte->_recharger();
    EXPECT_FALSE(carte->findChild<RechargeSmsDialog*>());
}

TEST_F(CarteSms, WhatsAppBlockOnlyWhenAvailableAndAFailedLoadShowsItsText) {
    server.on("GET", "/sms/compte", Reply::json(compte({{"whatsappDisponible", false}})));
    auto carte = ouvrir(UserRole::superAdmin);
    EXPECT_FALSE(el(*carte, "bloc_whatsapp"));

    // The new answer counts only from the next request, so actualiser is needed to make the card
    // meet the 403.
    server.on("GET", "/sms/compte", Reply::json(403, {{"message", "Accès réservé"}}));
    carte->actualiser();
    ASSERT_TRUE(spinUntil([&] { return carte->etat() == "erreur"; }));
    EXPECT_EQ(carte->texteEtat(), "Accès réservé");
    // The school picker outlives the error, which leaves a way to another account.
    EXPECT_TRUE(el(*carte, "choix_ecole"));
}
