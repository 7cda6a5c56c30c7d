/*
 * Drives the two WhatsApp pages, the parents' consents and the received replies, against a
 * scripted server. The parents' tests find a card by the parent's id, click in the zone given by
 * the delegate, then check the request sent, the reload and the redrawn row. Each click goes
 * through the list's real layout, so the page must be shown and its list loaded first. Later tests
 * replace the fixture's default replies to hold an answer back, refuse an update or serve hundreds
 * of rows.
 */
#include "features/communication/presentation/pages/whatsapp_pages.h"
#include "features/communication/presentation/providers/compte_sms_providers.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text_field.h"
#include "support/dashboard_fixture.h"
#include "sync_scope.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>

using namespace korvane;
using namespace korvane::test;

namespace {

// p1 has everything and has consented; p2 has no number and has refused; p3 carries the string
// "true" instead of a boolean, with a source that is neither the parent nor the school.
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

// The default replies are three parents and a 204 for an update of whichever parent, as the prefix
// covers every id. A test overrides them before the request they concern.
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
        // Waits for the list itself, so a test that expects the first load to fail can't open the
        // page through this helper.
        EXPECT_TRUE(spinUntil([&] { return page->etatCorps() == "liste"; }));
        return page;
    }
    // The index is looked up from the id on each call, so it stays right after a reload has
    // changed the model.
    static QModelIndex ligne(ParentsWhatsAppPage& page, const QString& id) {
        return page.modele()->index(page.modele()->ligneDe(id));
    }
    static QString detail(ParentsWhatsAppPage& page, const char* id) {
        return ligne(page, id).data(ParentsWhatsAppModel::DetailRole).toString();
    }
    static bool accord(ParentsWhatsAppPage& page, const QString& id) {
        return ligne(page, id).data(ParentsWhatsAppModel::AccordRole).toBool();
    }
    // A left click in `zone` of the parent's card, brought into view first.
    static void cliquer(ParentsWhatsAppPage& page, const QString& id, QRect (*zone)(const QRect&)) {
        const QModelIndex i = ligne(page, id);
        // An ASSERT in a helper leaves only the helper: the test goes on, and its next check fails
        // for want of a request.
        ASSERT_TRUE(i.isValid()) << id.toStdString();
        // visualRect() is in viewport coordinates, so a card scrolled out of view would put the
        // click outside the viewport.
        page.vue()->scrollTo(i);
        // The switch and the number are zones of a card and not widgets of their own, so the click
        // goes to the viewport at the centre of the zone computed from the card's rectangle.
        QTest::mouseClick(page.vue()->viewport(), Qt::LeftButton, {}, zone(page.vue()->visualRect(i)).center());
    }
    static void basculer(ParentsWhatsAppPage& page, const QString& id) {
        cliquer(page, id, &ParentWhatsAppDelegate::zoneAccord);
    }
    // Waits up to 15 seconds for an update of this parent and returns the body of the latest one,
    // or nothing if none came, which the caller can assert on.
    std::optional<Json> corpsEnvoye(const char* id) {
        if (!spinUntil([&] { return server.count("POST", QStringLiteral("/whatsapp/parents/") + id) > 0; }, 15000))
            return std::nullopt;
        const auto r = server.requestsTo("POST", QStringLiteral("/whatsapp/parents/") + id).back();
        // The update travels as a POST that carries its real method, PATCH, in this header.
        EXPECT_EQ(r.header("X-HTTP-Method-Override"), QStringLiteral("PATCH"));
        return Json::parse(r.body.toStdString());
    }
};

} // namespace

TEST_F(WhatsApp, ParentsAreAskedWithTheSearchAndTheChosenSchoolOnly) {
    auto page = ouvrirParents();
    // With no search the parameter is sent empty rather than left out, and no school appears until
    // one is chosen.
    ASSERT_EQ(server.requestsTo("GET", "/whatsapp/parents").at(0).query, "recherche=");
    page->recherche()->setText("  Awa ");
    drainEvents();
    EXPECT_EQ(server.count("GET", "/whatsapp/parents"), 1); // typing alone
    QTest::keyClick(page->recherche(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/whatsapp/parents") == 2; }));
    // The spaces around the typed text are dropped: "  Awa " is sent as "Awa".
    EXPECT_EQ(server.requestsTo("GET", "/whatsapp/parents").at(1).query, "recherche=Awa");
    // Choosing a school reloads the list by itself and keeps the search already entered.
    scope->read(ecoleSmsChoisieProvider.notifier()).choisir(QStringLiteral("etab_1"));
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/whatsapp/parents") == 3; }));
    EXPECT_EQ(server.requestsTo("GET", "/whatsapp/parents").at(2).query, "etablissementId=etab_1&recherche=Awa");
}

TEST_F(WhatsApp, RowsShowTheNumberChildrenAndConsentLine) {
    auto page = ouvrirParents();
    EXPECT_EQ(page->total()->text(), "1 parent(s) sur 3 ont accepté WhatsApp");
    EXPECT_EQ(page->total()->objectName(), "total_accords_wa");
    // The date is left out of the comparison: no time zone is fixed here, and 23:30 UTC on 5 March
    // is already 6 March in zones to the east.
    const QString awa = detail(*page, "p1");
    // The WhatsApp number, 96000001, takes precedence over the telephone, 91000001; p3 below has
    // only a telephone and shows that.
    EXPECT_TRUE(awa.startsWith("96000001\nparent de Ali, Fati\na répondu OUI le ")) << awa.toStdString();
    // The answer line needs no date: without one, the text simply ends after STOP.
    EXPECT_EQ(detail(*page, "p2"), "sans numéro\na répondu STOP");
    // Another source gives no line, even dated; only JSON true is consent.
    EXPECT_EQ(detail(*page, "p3"), "91000003");
    EXPECT_FALSE(accord(*page, "p3"));
    EXPECT_TRUE(accord(*page, "p1"));
}

TEST_F(WhatsApp, TheSwitchSendsTheConsentWithTheCurrentNumberAndReloads) {
    // Chosen before the page opens, so that the list and the update are both sent for this school.
    scope->read(ecoleSmsChoisieProvider.notifier()).choisir(QStringLiteral("etab_1"));
    auto page = ouvrirParents();
    // Resets the counters, so the single GET expected below can only be the reload after the
    // update.
    server.clearRequests();
    basculer(*page, "p2");
    const auto corps = corpsEnvoye("p2");
    ASSERT_TRUE(corps);
    // The text is compared whole, so the order of the keys matters, and a parent with no number
    // must be sent as an explicit null.
    EXPECT_EQ(corps->dump(), R"({"whatsappOk":true,"whatsappNumero":null})");
    EXPECT_EQ(server.requestsTo("POST", "/whatsapp/parents/p2").at(0).query, "etablissementId=etab_1");
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/whatsapp/parents") == 1; }));

    server.clearRequests();
    // The next click has to wait until the list is back and p2's update is over.
    ASSERT_TRUE(spinUntil([&] { return page->etatCorps() == "liste" && !page->enCours("p2"); }));
    basculer(*page, "p1");
    // The switch sends the opposite of the consent shown and repeats the number, here true to
    // false with 96000001 unchanged.
    EXPECT_EQ(corpsEnvoye("p1")->dump(), R"({"whatsappOk":false,"whatsappNumero":"96000001"})");
}

TEST_F(WhatsApp, TheNumberDialogKeepsTheConsentAndChecksTheNumber) {
    auto page = ouvrirParents();
    // One entry in the dialog with the exact body it must send. The cases share one page, and the
    // server's list stays the same, so each starts from p2 without number or consent.
    struct Cas {
        const char* saisi;
        const char* envoye; // null: refused
    };
    // "90 12 34 56" loses its spaces and gives eight digits, "12345" has only five and is refused,
    // and blanks alone clear the number with a null. The consent is sent back as it was, false.
    const Cas cas[] = {{"90 12 34 56", R"({"whatsappOk":false,"whatsappNumero":"90123456"})"},
                       {"12345", nullptr},
                       {"   ", R"({"whatsappOk":false,"whatsappNumero":null})"}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.saisi);
        server.clearRequests();
        // An update from the previous case must be finished before the card is clicked again.
        ASSERT_TRUE(spinUntil([&] { return page->etatCorps() == "liste" && !page->enCours("p2"); }));
        cliquer(*page, "p2", &ParentWhatsAppDelegate::zoneNumero);
        auto* dialogue = page->findChild<NumeroWhatsAppDialog*>();
        ASSERT_NE(dialogue, nullptr);
        dialogue->champ()->edit()->setText(c.saisi);
        dialogue->findChild<QPushButton*>("boutonEnregistrer")->click();
        // On a refusal the dialog stays open with its error and nothing is sent. It is then closed
        // and the events drained, since the next case finds its dialog by type alone.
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
    // Replaces the fixture's 204 for the same prefix. The text shown must be dug out of the
    // field's entry under "errors", as the reply has no general message.
    server.onPrefix("POST", "/whatsapp/parents/", Reply::json(422, {{"errors", {{"whatsappNumero", {"Numéro invalide"}}}}}));
    auto page = ouvrirParents();
    basculer(*page, "p2");
    // The update is marked as under way before the click returns, with no need for the event loop.
    ASSERT_TRUE(page->enCours("p2"));
    ASSERT_TRUE(spinUntil([&] { return ui::currentSnackBar(page.get()) != nullptr; }));
    EXPECT_EQ(ui::currentSnackBar(page.get())->text(), "Numéro invalide");
    EXPECT_EQ(ui::currentSnackBar(page.get())->kind(), ui::SnackBarKind::Error);
    ASSERT_TRUE(spinUntil([&] { return !page->enCours("p2"); }));
    EXPECT_FALSE(accord(*page, "p2"));
    // The one read is that of the opening: a refusal doesn't reload the list, and the switch still
    // shows what was loaded.
    EXPECT_EQ(server.count("GET", "/whatsapp/parents"), 1);
}

TEST_F(WhatsApp, AConsentChangeRedrawsItsRowAndTheTotalInPlace) {
    std::atomic<bool> accordP3{false};
    // The gate holds the reloaded list back, so the page can be observed while the request is
    // pending.
    auto gate = std::make_shared<AnswerGate>();
    server.handle([&](const RecordedRequest& r) -> std::optional<Reply> {
        if (r.method == "POST" && r.path == "/whatsapp/parents/p3") {
            // The flag takes the value sent, so a body without a true consent would leave the old
            // list in place and fail the test.
            accordP3 = r.json().value("whatsappOk", false);
            return Reply::empty(204);
        }
        // Until the consent has been received, requests fall through to the fixture's replies, so
        // the first load shows p3 without consent.
        if (r.method != "GET" || r.path != "/whatsapp/parents" || !accordP3)
            return std::nullopt;
        Json liste = parents();
        liste["accords"] = 2;
        // 10:00 UTC is still 6 March from UTC-10 to UTC+13, so the date expected below doesn't
        // need a fixed zone.
        liste["parents"][2].update({{"whatsappOk", true}, {"accordSource", "ecole"}, {"accordLe", "2026-03-06T10:00:00Z"}});
        return Reply::json(liste).heldBy(gate);
    });
    auto page = ouvrirParents();
    // Taken before the change, because the rectangle is computed from the current layout each time
    // it is asked for.
    const QRect avant = page->vue()->visualRect(ligne(*page, "p3"));
    // A reset would make the view drop its layout and its place, so none may happen; the change
    // must come through dataChanged alone.
    QSignalSpy remises(page->modele(), &QAbstractItemModel::modelReset);
    std::set<int> lignesChangees;
    QObject::connect(page->modele(), &QAbstractItemModel::dataChanged, page.get(),
                     [&](const QModelIndex& de, const QModelIndex& a) {
                         // The range of dataChanged includes both its ends, hence the <=.
                         for (int r = de.row(); r <= a.row(); ++r)
                             lignesChangees.insert(r);
                     });

    basculer(*page, "p3");
    // One request held at the gate means that the update has been answered and the reload has
    // reached the server.
    ASSERT_TRUE(spinUntil([&] { return gate->waiting() == 1; }));
    // The reload leaves the list in place until its answer.
    EXPECT_EQ(page->etatCorps(), "liste");
    gate->release();
    ASSERT_TRUE(spinUntil([&] { return accord(*page, "p3"); }));
    EXPECT_EQ(page->total()->text(), "2 parent(s) sur 3 ont accepté WhatsApp");
    EXPECT_EQ(detail(*page, "p3"), "91000003\naccord noté par l'école le 06/03/2026");
    EXPECT_EQ(remises.count(), 0);
    // p3 is row 2. The other two parents came back identical and must not be announced as changed.
    EXPECT_EQ(lignesChangees, std::set<int>{2});
    // Its card grew by the consent line.
    EXPECT_GT(page->vue()->visualRect(ligne(*page, "p3")).height(), avant.height());
}

TEST_F(WhatsApp, HundredsOfParentsAreLaidOutABatchAtATimeAndAChangeKeepsThePlaceShown) {
    std::atomic<bool> accordDernier{false};
    server.handle([&](const RecordedRequest& r) -> std::optional<Reply> {
        // Only p299 changes. Its row is last, so the growth of its card is tested at the very
        // bottom of the list.
        if (r.method == "POST" && r.path == "/whatsapp/parents/p299") {
            accordDernier = true;
            return Reply::empty(204);
        }
        if (r.method != "GET" || r.path != "/whatsapp/parents")
            return std::nullopt;
        Json liste = Json::array();
        // Rows 0, 3, up to 297 consent, which makes 100. 299 leaves a remainder of 2 when divided
        // by 3, so it starts without consent and brings the total to 101.
        for (int i = 0; i < 300; ++i)
            liste.push_back({{"id", "p" + std::to_string(i)},
                             {"nom", "Parent " + std::to_string(i)},
                             {"telephone", std::to_string(91000000 + i)},
                             {"enfants", {"Ali", "Fati"}},
                             {"whatsappOk", i % 3 == 0 || (i == 299 && accordDernier)},
                             {"accordSource", i % 3 == 0 || (i == 299 && accordDernier) ? Json("ecole") : Json(nullptr)}});
        return Reply::json({{"accords", accordDernier ? 101 : 100}, {"total", 300}, {"parents", liste}});
    });
    auto page = ouvrirParents();
    QListView* vue = page->vue();
    // The view returns an invalid rectangle for a row it has not laid out yet.
    const auto posee = [&](int row) { return vue->visualRect(page->modele()->index(row)).isValid(); };
    ASSERT_EQ(page->modele()->rowCount(), 300);
    drainEvents(); // the scroll bar has come, and with it the narrower cards' own layout
    // Starts the layout again from the first row. Only a first batch is done in this call, so the
    // checks below come before the event loop can lay out the rest.
    vue->doItemsLayout();
    EXPECT_TRUE(posee(0));
    EXPECT_FALSE(posee(299));
    // The remaining batches are laid out as the event loop runs.
    ASSERT_TRUE(spinUntil([&] { return posee(299); }));

    vue->scrollToBottom();
    drainEvents();
    const int place = vue->verticalScrollBar()->value();
    // The list must really be scrolled, or keeping the place would prove nothing.
    ASSERT_GT(place, 0);
    const int hauteur = vue->visualRect(ligne(*page, "p299")).height();
    basculer(*page, "p299");
    ASSERT_TRUE(spinUntil([&] { return accord(*page, "p299"); }));
    drainEvents();
    // The consent line makes the last card taller, so the list can now scroll further; the bar's
    // value must stay as it was all the same.
    EXPECT_GT(vue->visualRect(ligne(*page, "p299")).height(), hauteur);
    EXPECT_EQ(vue->verticalScrollBar()->value(), place);
    // QRect::bottom() is the last row of pixels inside the rectangle, so one more gives the top of
    // the next card: no gap and no overlap after the change.
    EXPECT_EQ(vue->visualRect(ligne(*page, "p298")).bottom() + 1, vue->visualRect(ligne(*page, "p299")).top());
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
    // With a known parent the number moves to the detail line; without one it becomes the title
    // and that part stays empty. A reply without text shows its type in brackets.
    EXPECT_EQ(cartes[0]->findChild<QLabel*>("detail")->text(), " · 96000001\nOUI");
    EXPECT_EQ(cartes[1]->findChild<QLabel*>("titre")->text(), "96000002");
    EXPECT_EQ(cartes[1]->findChild<QLabel*>("detail")->text(), "\n(image)");

    server.on("GET", "/whatsapp/recus", Reply::json(Json::array()));
    page.actualiser();
    // The state was already "liste" from the first load, so the wait must also see the old cards
    // gone.
    ASSERT_TRUE(spinUntil([&] { return page.findChildren<QWidget*>("recu").isEmpty() && page.etatCorps() == "liste"; }));
    // An empty answer keeps the "liste" state and shows a label of its own; "message" is reached
    // by the refusal below.
    EXPECT_EQ(page.findChild<QLabel*>("vide")->text(), "Aucun message reçu pour le moment.");

    server.on("GET", "/whatsapp/recus", Reply::json(403, {{"message", "Réservé"}}));
    page.actualiser();
    ASSERT_TRUE(spinUntil([&] { return page.etatCorps() == "message"; }));
    EXPECT_EQ(page.texteMessage(), "Réservé");
}
