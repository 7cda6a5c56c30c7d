/*
 * Opens the communication hub on one of its tabs (0 announcements, 1 SMS, 2 history) and checks
 * what it shows for scripted server replies. The fixture registers default replies, and a test
 * replaces one by registering the same method and path again before the read that should meet it.
 * Tabs report their state as "chargement", "message" or "contenu", and tests wait on that state
 * before looking at widgets. Actions run through a shared provider, so their progress shows as
 * disabled controls and their outcome as a snack bar on the page.
 */
#include "features/communication/presentation/pages/communication_hub_page.h"
#include "features/communication/presentation/providers/communication_providers.h"
#include "framework/http/user_retry.h"
#include "framework/ui/confirm_dialog.h"
#include "framework/ui/snack_bar.h"
#include "support/dashboard_fixture.h"
#include "sync_scope.h"

#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace korvane;
using namespace korvane::test;
using namespace std::chrono_literals;

namespace {

// Without a label the code is used as one. The id, "t_" plus the code, ends up in the path of the
// actions on that template.
Json modeleCommunicationHub(const char* code, bool isAuto, bool actif = true, const char* libelle = nullptr) {
    return {{"id", std::string("t_") + code},
            {"code", code},
            {"libelle", libelle ? libelle : code},
            {"contenu", "Bonjour {{prenomEleve}}"},
            {"isAuto", isAuto},
            {"actif", actif}};
}

class Hub : public ScopeFixture {
protected:
    Hub()
        : ScopeFixture({sessionUserIdProvider.overrideWith(sessionUserIdOverride)}) {
        // Each announcement leaves out something different: a1 has no type, a2 has readers but no
        // recipient count and an unknown type, a3 has recipients but no reader count.
        server.on("GET", "/annonces",
                  Reply::json(Json::array({{{"id", "a1"}, {"titre", "Réunion"}, {"statut", "brouillon"}, {"canaux", {"app", "sms"}}},
                                           {{"id", "a2"},
                                            {"titre", "Rentrée"},
                                            {"statut", "publiee"},
                                            {"type", "fete_locale"},
                                            {"nbLus", 3},
                                            {"createdAt", "2026-03-05T23:30:00Z"}},
                                           {{"id", "a3"}, {"titre", "Lue"}, {"statut", "publiee"}, {"nbDestinataires", 10}}})));
        server.on("GET", "/sms/templates", Reply::json(Json::array()));
        server.on("GET", "/sms/messages", Reply::json({{"totaux", Json::object()}, {"messages", Json::array()}}));
        server.on("GET", "/sms/compte", Reply::json({{"etablissementId", "e1"}}));
        demarrer(utilisateur("dir"));
    }

    // The tab is selected before the page is shown. The wait ends on "message" as well as
    // "contenu", so a caller that needs one of them must check which it got.
    std::unique_ptr<CommunicationHubPage> ouvrir(int onglet = 0) {
        auto page = std::make_unique<CommunicationHubPage>(*scope);
        page->resize(1280, 720);
        page->onglets()->setCurrentIndex(onglet);
        page->show();
        _OngletHub* tab = qobject_cast<_OngletHub*>(page->onglets()->widget(onglet));
        EXPECT_TRUE(spinUntil([&] { return tab->etat() != "chargement"; }));
        return page;
    }
    // Returns null when nothing has that name, which is how tests assert absence. `dans` itself
    // must not be null.
    static QWidget* el(QWidget* dans, const QString& nom) { return dans->findChild<QWidget*>(nom); }
    // An absent label reads as an empty string, so comparing with "" accepts both a missing and an
    // empty label.
    static QString texte(QWidget* dans, const char* nom) {
        auto* l = dans->findChild<QLabel*>(QString::fromLatin1(nom));
        return l ? l->text() : QString();
    }
};

} // namespace

TEST_F(Hub, AnnouncementCardsShowStatusTypeReadersAndDate) {
    auto page = ouvrir();
    auto* tab = page->annonces();
    ASSERT_EQ(tab->etat(), "contenu");
    QWidget* brouillon = el(tab, "annonce_a1");
    QWidget* publiee = el(tab, "annonce_a2");
    QWidget* lue = el(tab, "annonce_a3");
    EXPECT_EQ(brouillon->findChild<_Badge*>("statut")->text(), "Brouillon");
    EXPECT_TRUE(el(brouillon, "publier"));
    EXPECT_EQ(publiee->findChild<_Badge*>("statut")->text(), "Publiée");
    EXPECT_FALSE(el(publiee, "publier"));
    // Without "nbDestinataires" no reader count; the date as received, not moved to local time.
    EXPECT_FALSE(el(publiee, "lue_par"));
    // An unknown type is shown as received, while a missing one falls back to "Information", as a1
    // shows below.
    EXPECT_EQ(texte(publiee, "type"), "fete_locale");
    // 23:30 UTC on 5 March would already be 6 March one hour further east, so this date exposes
    // any shift to local time.
    EXPECT_EQ(texte(publiee, "date"), "05/03/2026");
    // A missing reader count is taken as 0 once the number of recipients is known.
    EXPECT_EQ(texte(lue, "lue_par"), "Lue par 0 / 10");
    EXPECT_EQ(texte(brouillon, "type"), "Information");
}

TEST_F(Hub, PublishingAsksFirstAndSendsOneRequestWhileInFlight) {
    // The delay leaves time for a second confirmation while the first request is still unanswered.
    server.on("POST", "/annonces/a1/publier", Reply::json({{"nb_destinataires", 12}, {"nb_sms", 5}}).after(300ms));
    auto page = ouvrir();
    auto* tab = page->annonces();
    // Calls `publier` directly rather than clicking the button, so that the question can be asked
    // again even while the button is disabled. The button is looked up only to assert that the
    // card still has one.
    const auto confirmer = [&](bool oui) {
        auto* publier = qobject_cast<QPushButton*>(el(tab, "annonce_a1")->findChild<QPushButton*>("publier"));
        ASSERT_TRUE(publier);
        tab->publier(Annonce{.id = "a1", .titre = "Réunion", .canaux = {"app", "sms"}});
        auto* dialogue = tab->findChild<ui::ConfirmDialog*>();
        ASSERT_NE(dialogue, nullptr);
        EXPECT_EQ(dialogue->titleLabel()->text(), "Publier l'annonce ?");
        EXPECT_EQ(dialogue->textLabel()->text(),
                  "« Réunion » sera envoyée aux destinataires, avec un SMS à chaque numéro connu. Cette action est "
                  "définitive.");
        (oui ? dialogue->actionButton() : dialogue->cancelButton())->click();
        // Lets the closed dialog's events run before a later call searches the tab for a dialog by
        // type.
        drainEvents();
    };
    confirmer(false);
    EXPECT_EQ(server.count("POST", "/annonces/a1/publier"), 0);
    confirmer(true);
    // The card is looked up again on each turn and may be missing for a moment, because the list
    // can be rebuilt while waiting. A disabled button shows that the action is under way.
    ASSERT_TRUE(spinUntil([&] {
        auto* b = el(tab, "annonce_a1") ? el(tab, "annonce_a1")->findChild<QPushButton*>("publier") : nullptr;
        return b && !b->isEnabled();
    }));
    confirmer(true); // a second confirmation while the first is sent
    ASSERT_TRUE(spinUntil([&] { return ui::currentSnackBar(page.get()) != nullptr; }, 15000));
    EXPECT_EQ(ui::currentSnackBar(page.get())->text(),
              "Annonce publiée : 12 compte(s) notifié(s), 5 SMS en file d'attente.");
    // Two confirmations were given and one request went out: the second was dropped, not queued.
    EXPECT_EQ(server.count("POST", "/annonces/a1/publier"), 1);
    // Once the outcome has been shown, the action state is back to idle.
    EXPECT_TRUE(scope->read(commActionProvider).is<CommIdle>());
}

TEST_F(Hub, EveryNotReadyViewOffersRetryAndTheRefreshKey) {
    server.on("GET", "/annonces", Reply::json(Json::array()));
    auto page = ouvrir();
    auto* tab = page->annonces();
    // An empty list counts as a "message" state, like a failure, so it has the retry button too.
    ASSERT_EQ(tab->etat(), "message");
    EXPECT_EQ(tab->texteMessage(), "Aucune annonce.");
    server.on("GET", "/annonces", Reply::json(500, {{"message", "Panne"}}));
    // The retry is the user's: whoever keeps the service's reach hears of it.
    int reprises = 0;
    const auto ecoute = http::onUserRetry([&] { ++reprises; });
    tab->boutonReessayer()->click();
    // Checked straight after the click, so the listener must be told during the click and not when
    // the answer arrives.
    EXPECT_EQ(reprises, 1);
    ASSERT_TRUE(spinUntil([&] { return tab->texteMessage() == "Panne"; }));
    EXPECT_EQ(tab->iconeMessage(), "warning");
    server.on("GET", "/annonces", Reply::json(Json::array({{{"id", "a1"}, {"titre", "T"}}})));
    page->actualiser(); // F5 on the tab shown
    ASSERT_TRUE(spinUntil([&] { return tab->etat() == "contenu"; }));
    // The three reads are the opening, the retry and the refresh. An automatic repeat after the
    // 500 would raise the count.
    EXPECT_EQ(server.count("GET", "/annonces"), 3);

    // A 403 on the history shows under the lock while the other tabs work.
    server.on("GET", "/sms/messages", Reply::json(403, {{"message", "Réservé à la direction"}}));
    // The 403 is registered before this switch so that the history's read meets it.
    page->onglets()->setCurrentIndex(2);
    auto* historique = page->historique();
    ASSERT_TRUE(spinUntil([&] { return historique->etat() == "message"; }));
    EXPECT_EQ(historique->texteMessage(), "Réservé à la direction");
    // The icon depends on the kind of failure: a lock for the 403 here, a warning for the 500
    // above.
    EXPECT_EQ(historique->iconeMessage(), "lock");
    server.on("GET", "/sms/messages", Reply::json({{"totaux", Json::object()}, {"messages", Json::array()}}));
    // The key is sent to the tab itself, and the refresh must still happen.
    QTest::keyClick(historique, Qt::Key_F5);
    ASSERT_TRUE(spinUntil([&] { return historique->etat() == "contenu"; }));
    EXPECT_EQ(tab->etat(), "contenu");
}

TEST_F(Hub, SmsTabSplitsAutomaticAndManualTemplates) {
    struct Cas {
        const char* nom;
        Json modeles;
        const char* activation; // null: no button
        bool relance;
        int manuels;
    };
    // In the second case the four automatic codes are present, so there is nothing to activate,
    // and the inactive reminder hides the relaunch button. In the third, one code is present and
    // three are missing, hence the "Ajouter" wording; the duplicate reminder and the plain
    // "rappel" make two manual templates.
    const Cas cas[] = {
        {"none", Json::array(), "Activer les SMS automatiques", false, 0},
        {"all four, reminder inactive",
         Json::array({modeleCommunicationHub("retard_paiement", true, false), modeleCommunicationHub("paiement_confirme", true),
                      modeleCommunicationHub("absence_non_justifiee", true), modeleCommunicationHub("retard_signale", true)}),
         nullptr, false, 0},
        {"a second automatic reminder is manual",
         Json::array({modeleCommunicationHub("retard_paiement", true, true, "Premier"), modeleCommunicationHub("retard_paiement", true, true, "Second"),
                      modeleCommunicationHub("rappel", false)}),
         "Ajouter les modèles manquants", true, 2},
    };
    auto page = ouvrir(1);
    auto* tab = page->sms();
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        server.on("GET", "/sms/templates", Reply::json(c.modeles));
        // After the first case the tab already shows "contenu", so waiting on the state alone
        // could pass with the previous cards. Counting reads from before the refresh proves that a
        // new one was made.
        const int lectures = server.count("GET", "/sms/templates");
        tab->actualiser();
        ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/sms/templates") > lectures; }));
        ASSERT_TRUE(spinUntil([&] { return tab->etat() == "contenu"; }));
        drainEvents();
        QWidget* carte = el(tab, "carte_sms_auto");
        auto* activer = carte->findChild<QPushButton*>("activer_sms_auto");
        if (c.activation) {
            ASSERT_TRUE(activer);
            EXPECT_EQ(activer->text(), c.activation);
        } else {
            EXPECT_FALSE(activer);
        }
        EXPECT_EQ(carte->findChild<QPushButton*>("relancer_retards") != nullptr, c.relance);
        EXPECT_EQ(tab->findChildren<QWidget*>("modele_manuel").size(), c.manuels);
        EXPECT_EQ(texte(tab, "titre_manuels"), "Modèles pour les envois manuels");
        EXPECT_EQ(texte(tab, "aucun_modele"), c.manuels ? "" : "Aucun modèle. Créez-en un avec le bouton +.");
        EXPECT_TRUE(el(tab, "carte_compte_sms"));
    }
    // Calls the split directly to show which duplicate is kept: the first in list order stays
    // automatic and the next joins the manual ones. The widget counts above cannot tell them
    // apart.
    const auto [automatiques, manuels] = _SmsTab::repartir(
        {TemplateSms{.code = "retard_paiement", .libelle = "Premier", .isAuto = true},
         TemplateSms{.code = "retard_paiement", .libelle = "Second", .isAuto = true}});
    ASSERT_EQ(automatiques.size(), 1u);
    EXPECT_EQ(automatiques[0].libelle, "Premier");
    ASSERT_EQ(manuels.size(), 1u);
    EXPECT_EQ(manuels[0].libelle, "Second");
}

TEST_F(Hub, AnAutomaticSwitchRunsItsActionAndTheOutcomeIsShownOnce) {
    server.on("GET", "/sms/templates", Reply::json(Json::array({modeleCommunicationHub("paiement_confirme", true, true, "Paiement")})));
    // Without a delay the switch could be enabled again before the wait below sees it disabled.
    server.on("POST", "/sms/templates/t_paiement_confirme", Reply::json({{"ok", true}}).after(100ms));
    auto page = ouvrir(1);
    auto* tab = page->sms();
    auto* bascule = el(tab, "auto_paiement_confirme")->findChild<QCheckBox*>("actif");
    bascule->click();
    // The switch is found again by name on each turn, since the one clicked may have been replaced
    // by a rebuilt card.
    ASSERT_TRUE(spinUntil([&] {
        auto* b = el(tab, "auto_paiement_confirme") ? el(tab, "auto_paiement_confirme")->findChild<QCheckBox*>("actif") : nullptr;
        return b && !b->isEnabled();
    }));
    ASSERT_TRUE(spinUntil([&] { return ui::currentSnackBar(page.get()) != nullptr; }, 15000));
    // The message uses the label, not the code, and says "désactivé" because the template was
    // active before the click.
    EXPECT_EQ(ui::currentSnackBar(page.get())->text(), "« Paiement » désactivé.");
}

TEST_F(Hub, HistoryShowsTotalsNoteAndMessageCards) {
    {
        auto page = ouvrir(2);
        auto* h = page->historique();
        // The pending count is listed even when the server sends no totals. The note stays empty
        // while nothing is waiting.
        EXPECT_EQ(h->totaux(), QStringList{"En attente : 0"});
        EXPECT_EQ(h->note(), "");
        EXPECT_EQ(h->texteVide(), "Aucun SMS pour le moment.");
    }
    HistoriqueSms historique;
    // The tab puts the totals in its own order, pending, sent, failed, and leaves out "annule"
    // although it has a count.
    historique.totaux = {{"envoye", 3}, {"en_attente", 2}, {"annule", 4}, {"echoue", 1}};
    // Read time and failed status are both set to show which wins: the badge says "Lu", while the
    // error is still appended to the content. The creation time is built in local time so that the
    // expected text holds in any time zone.
    MessageSmsLigne eleve{.numero = "90123456", .luLe = QDateTime::currentDateTimeUtc(), .contenu = "Bonjour",
                          .statut = "echoue", .eleveNom = "Awa Diallo", .annonceId = "a1",
                          .erreur = "Numéro injoignable",
                          .createdAt = QDateTime(QDate(2026, 3, 5), QTime(14, 30), Qt::LocalTime)};
    // The blank template label counts as none, so the title falls back to "SMS". With no status
    // given the badge reads "En attente", and without a date or an announcement the second line is
    // empty.
    MessageSmsLigne nu{.numero = "91000000", .canal = "whatsapp", .contenu = "Rappel", .modeleLibelle = "  "};
    // With no student name the trimmed template label becomes the title. "livre" has its own text,
    // "Reçu", but shares the colour of "envoye".
    MessageSmsLigne modele{.numero = "92000000", .contenu = "X", .statut = "livre", .modeleLibelle = " Relance "};
    historique.messages = {eleve, nu, modele};
    // Built outside a page and filled through `montrer`, so the rows can be checked without a
    // server reply.
    _HistoriqueTab tab(*scope);
    tab.montrer(historique);
    EXPECT_EQ(tab.totaux(), (QStringList{"En attente : 2", "Envoyé : 3", "Échec : 1"}));
    EXPECT_TRUE(tab.note().startsWith("Les SMS en attente partent"));
    EXPECT_EQ(tab.texteVide(), "");
    const auto* m = tab.modele();
    ASSERT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->message(0).titre, "Awa Diallo · 90123456");
    EXPECT_EQ(m->message(0).ligne, "Annonce · 05/03/2026 14:30");
    EXPECT_EQ(m->message(0).contenu, "Bonjour\nErreur : Numéro injoignable");
    EXPECT_EQ(m->message(0).badge, "Lu");
    EXPECT_EQ(m->message(1).titre, "SMS · 91000000");
    EXPECT_EQ(m->message(1).ligne, "");
    EXPECT_TRUE(m->message(1).whatsapp);
    EXPECT_EQ(m->message(1).badge, "En attente");
    EXPECT_EQ(m->message(1).couleurBadge, couleurStatutSms("en_attente"));
    EXPECT_EQ(m->message(2).titre, "Relance · 92000000");
    EXPECT_EQ(m->message(2).badge, "Reçu");
    EXPECT_EQ(m->message(2).couleurBadge, couleurStatutSms("envoye"));
    EXPECT_NE(couleurStatutSms("echoue"), couleurStatutSms("annule"));
}

TEST_F(Hub, TheHistoryScrollsUpAndDownOnly) {
    Json messages = Json::array();
    // Thirty rows overflow the window's height, and the sentence is long enough to test the width.
    // The modulo keeps the numbers at eight digits: row 12 gets "90000002".
    for (int i = 0; i < 30; ++i)
        messages.push_back({{"numero", "9000000" + std::to_string(i % 10)},
                            {"contenu", "Rappel : la tranche de mars de votre enfant est échue depuis le 5 mars 2026."},
                            {"statut", "envoye"},
                            {"eleveNom", "Awa Diallo"}});
    server.on("GET", "/sms/messages", Reply::json({{"totaux", {{"envoye", 30}}}, {"messages", messages}}));
    auto page = ouvrir(2);
    ASSERT_TRUE(spinUntil([&] { return page->historique()->etat() == "contenu"; }));
    auto* vue = page->historique()->findChild<QListView*>("messages");
    ASSERT_NE(vue, nullptr);
    drainEvents();
    // Confirms that the list really overflows; otherwise the absence of a horizontal bar would say
    // little.
    ASSERT_TRUE(vue->verticalScrollBar()->isVisible());
    EXPECT_FALSE(vue->horizontalScrollBar()->isVisible());
}
