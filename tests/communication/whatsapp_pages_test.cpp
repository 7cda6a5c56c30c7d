#include "features/communication/presentation/pages/whatsapp_pages.h"
#include "features/communication/presentation/providers/compte_sms_providers.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text_field.h"
#include "support/dashboard_fixture.h"
#include "sync_scope.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace korvane;
using namespace korvane::test;

namespace {

Json parents() {
    return {{"accords", 1},
            {"total", 3},
            {"parents",
             {{{"id", "p1"},
               {"nom", "Awa Issa"},
               {"telephone", "91000001"},
               {"whatsappNumero", "96000001"},
               {"whatsappOk", true},
               {"enfants", {"Ali", "Fati"}},
               {"accordLe", "2026-03-05T23:30:00Z"},
               {"accordSource", "parent"}},
              {{"id", "p2"}, {"nom", "Moussa Garba"}, {"whatsappOk", false}, {"accordSource", "parent"}},
              {{"id", "p3"},
               {"nom", "Hadiza Boubacar"},
               {"telephone", "91000003"},
               {"whatsappOk", "true"},
               {"accordLe", "2026-03-01T08:00:00Z"},
               {"accordSource", "autre"}}}}};
}

class WhatsApp : public ScopeFixture {
protected:
    WhatsApp()
        : ScopeFixture({sessionUserIdProvider.overrideWith(sessionUserIdOverride)}) {
        server.on("GET", "/whatsapp/parents", Reply::json(parents()));
        server.onPrefix("POST", "/whatsapp/parents/", Reply::empty(204));
        demarrer(utilisateur("admin", UserRole::superAdmin, std::nullopt));
    }

    std::unique_ptr<ParentsWhatsAppPage> ouvrirParents() {
        auto page = std::make_unique<ParentsWhatsAppPage>(*scope);
        page->resize(1280, 720);
        page->show();
        EXPECT_TRUE(spinUntil([&] { return page->etatCorps() == "liste"; }));
        return page;
    }
    static QWidget* ligne(QWidget& page, const char* id) {
        return page.findChild<QWidget*>(QStringLiteral("wa_parent_") + id);
    }
    static QString detail(QWidget& page, const char* id) {
        return ligne(page, id)->findChild<QLabel*>("detail")->text();
    }
    std::optional<Json> corpsEnvoye(const char* id) {
        if (!spinUntil([&] { return server.count("POST", QStringLiteral("/whatsapp/parents/") + id) > 0; }, 15000))
            return std::nullopt;
        const auto r = server.requestsTo("POST", QStringLiteral("/whatsapp/parents/") + id).back();
        EXPECT_EQ(r.header("X-HTTP-Method-Override"), QStringLiteral("PATCH"));
        return Json::parse(r.body.toStdString());
    }
};

} // namespace

TEST_F(WhatsApp, ParentsAreAskedWithTheSearchAndTheChosenSchoolOnly) {
    auto page = ouvrirParents();
    ASSERT_EQ(server.requestsTo("GET", "/whatsapp/parents").at(0).query, "recherche=");
    page->recherche()->setText("  Awa ");
    drainEvents();
    EXPECT_EQ(server.count("GET", "/whatsapp/parents"), 1); // typing alone
    QTest::keyClick(page->recherche(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/whatsapp/parents") == 2; }));
    EXPECT_EQ(server.requestsTo("GET", "/whatsapp/parents").at(1).query, "recherche=Awa");
    scope->read(ecoleSmsChoisieProvider.notifier()).choisir(QStringLiteral("etab_1"));
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/whatsapp/parents") == 3; }));
    EXPECT_EQ(server.requestsTo("GET", "/whatsapp/parents").at(2).query, "etablissementId=etab_1&recherche=Awa");
}

TEST_F(WhatsApp, RowsShowTheNumberChildrenAndConsentLine) {
    auto page = ouvrirParents();
    EXPECT_EQ(page->findChild<QLabel*>("total_accords_wa")->text(), "1 parent(s) sur 3 ont accepté WhatsApp");
    const QString awa = detail(*page, "p1");
    EXPECT_TRUE(awa.startsWith("96000001\nparent de Ali, Fati\na répondu OUI le ")) << awa.toStdString();
    EXPECT_EQ(detail(*page, "p2"), "sans numéro\na répondu STOP");
    // Another source gives no line, even dated; only JSON true is consent.
    EXPECT_EQ(detail(*page, "p3"), "91000003");
    EXPECT_FALSE(ligne(*page, "p3")->findChild<QCheckBox*>("accord")->isChecked());
    EXPECT_TRUE(ligne(*page, "p1")->findChild<QCheckBox*>("accord")->isChecked());
}

TEST_F(WhatsApp, TheSwitchSendsTheConsentWithTheCurrentNumberAndReloads) {
    scope->read(ecoleSmsChoisieProvider.notifier()).choisir(QStringLiteral("etab_1"));
    auto page = ouvrirParents();
    server.clearRequests();
    ligne(*page, "p2")->findChild<QCheckBox*>("accord")->click();
    const auto corps = corpsEnvoye("p2");
    ASSERT_TRUE(corps);
    EXPECT_EQ(corps->dump(), R"({"whatsappOk":true,"whatsappNumero":null})");
    EXPECT_EQ(server.requestsTo("POST", "/whatsapp/parents/p2").at(0).query, "etablissementId=etab_1");
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/whatsapp/parents") == 1; }));

    server.clearRequests();
    ASSERT_TRUE(spinUntil([&] { return page->etatCorps() == "liste" && ligne(*page, "p1"); }));
    ligne(*page, "p1")->findChild<QCheckBox*>("accord")->click();
    EXPECT_EQ(corpsEnvoye("p1")->dump(), R"({"whatsappOk":false,"whatsappNumero":"96000001"})");
}

TEST_F(WhatsApp, TheNumberDialogKeepsTheConsentAndChecksTheNumber) {
    auto page = ouvrirParents();
    struct Cas {
        const char* saisi;
        const char* envoye; // null: refused
    };
    const Cas cas[] = {{"90 12 34 56", R"({"whatsappOk":false,"whatsappNumero":"90123456"})"},
                       {"12345", nullptr},
                       {"   ", R"({"whatsappOk":false,"whatsappNumero":null})"}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.saisi);
        server.clearRequests();
        ASSERT_TRUE(spinUntil([&] { return page->etatCorps() == "liste" && ligne(*page, "p2"); }));
        ligne(*page, "p2")->findChild<QToolButton*>("numero")->click();
        auto* dialogue = page->findChild<NumeroWhatsAppDialog*>();
        ASSERT_NE(dialogue, nullptr);
        dialogue->champ()->edit()->setText(c.saisi);
        dialogue->findChild<QPushButton*>("boutonEnregistrer")->click();
        if (!c.envoye) {
            EXPECT_EQ(dialogue->champ()->errorText(), "8 chiffres attendus (ex : 90 12 34 56)");
            EXPECT_TRUE(dialogue->isVisible());
            drainEvents();
            EXPECT_EQ(server.count("POST", "/whatsapp/parents/p2"), 0);
            dialogue->reject();
            drainEvents();
            continue;
        }
        const auto corps = corpsEnvoye("p2");
        ASSERT_TRUE(corps);
        EXPECT_EQ(corps->dump(), c.envoye);
        drainEvents();
    }
}

TEST_F(WhatsApp, ARefusedUpdateShowsItsTextAndLeavesTheSwitchAsLoaded) {
    server.onPrefix("POST", "/whatsapp/parents/", Reply::json(422, {{"errors", {{"whatsappNumero", {"Numéro invalide"}}}}}));
    auto page = ouvrirParents();
    ligne(*page, "p2")->findChild<QCheckBox*>("accord")->click();
    ASSERT_TRUE(spinUntil([&] { return ui::currentSnackBar(page.get()) != nullptr; }));
    EXPECT_EQ(ui::currentSnackBar(page.get())->text(), "Numéro invalide");
    EXPECT_EQ(ui::currentSnackBar(page.get())->kind(), ui::SnackBarKind::Error);
    ASSERT_TRUE(spinUntil([&] { return !page->enCours("p2"); }));
    EXPECT_FALSE(ligne(*page, "p2")->findChild<QCheckBox*>("accord")->isChecked());
    EXPECT_TRUE(ligne(*page, "p2")->findChild<QCheckBox*>("accord")->isEnabled());
    EXPECT_EQ(server.count("GET", "/whatsapp/parents"), 1);
}

TEST_F(WhatsApp, RepliesShowTheParentOrTheNumberAndTheTextOrTheType) {
    server.on("GET", "/whatsapp/recus",
              Reply::json(Json::array({{{"parent", "Awa Issa"}, {"numero", "96000001"}, {"texte", "OUI"}},
                                       {{"numero", "96000002"}, {"type", "image"}}})));
    RecusWhatsAppPage page(*scope);
    page.show();
    ASSERT_TRUE(spinUntil([&] { return page.etatCorps() == "liste"; }));
    const auto cartes = page.findChildren<QWidget*>("recu");
    ASSERT_EQ(cartes.size(), 2);
    EXPECT_EQ(cartes[0]->findChild<QLabel*>("titre")->text(), "Awa Issa");
    EXPECT_EQ(cartes[0]->findChild<QLabel*>("detail")->text(), " · 96000001\nOUI");
    EXPECT_EQ(cartes[1]->findChild<QLabel*>("titre")->text(), "96000002");
    EXPECT_EQ(cartes[1]->findChild<QLabel*>("detail")->text(), "\n(image)");

    server.on("GET", "/whatsapp/recus", Reply::json(Json::array()));
    page.actualiser();
    ASSERT_TRUE(spinUntil([&] { return page.findChildren<QWidget*>("recu").isEmpty() && page.etatCorps() == "liste"; }));
    EXPECT_EQ(page.findChild<QLabel*>("vide")->text(), "Aucun message reçu pour le moment.");

    server.on("GET", "/whatsapp/recus", Reply::json(403, {{"message", "Réservé"}}));
    page.actualiser();
    ASSERT_TRUE(spinUntil([&] { return page.etatCorps() == "message"; }));
    EXPECT_EQ(page.texteMessage(), "Réservé");
}
