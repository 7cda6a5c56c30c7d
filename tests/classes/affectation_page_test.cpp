// The assignment page: the capacity banner and rule, the two selections, and what an operation's
// outcome does to them and to the lists.

#include "support/classes_pages_fixture.h"

#include "core/theme/palette.h"
#include "core/widgets/icone.h"
#include "features/classes/presentation/pages/affectation_eleves_page.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/busy_button.h"

#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

using namespace korvane;
using namespace korvane::test;

namespace {

// Runs the assignment page of one class against canned replies, from the ticking of rows to the
// outcome of the operation. service sets the capacity, the headcount and the replies, ouvrirPage
// opens the page up to its tabs, and cocher clicks rows as a user would. The tests then compare
// banner, button, selections and recorded requests. Canned replies must be in place before the
// page opens, and a list must be showing before its rows are ticked.
class PageAffectation : public ClassesPagesTest {
protected:
    // A class "6e A" of `max` places holding `actuel`, four students without class and two in it.
    void service(qint64 max, qint64 actuel) {
        Json c = classeJson("c1", "6e A", "college_6e", "2025-2026", true, actuel);
        // The capacity is written over the one classeJson gives, so a test can also describe a
        // class that is already overfull.
        c["effectifMax"] = max;
        server.on("GET", "/classes/c1", Reply::json(c));
        server.on("GET", "/classes", Reply::json(Json::array({c})));
        // Both tabs read /eleves and differ only in the query, so the reply is chosen by a
        // function that looks at it. nullopt declines any other request.
        server.handle([](const RecordedRequest& r) -> std::optional<Reply> {
            if (r.method != "GET" || r.path != "/eleves")
                return std::nullopt;
            Json liste = Json::array();
            // With sansClasse the reply is s1 to s4, the candidates for the add tab; any other
            // query gets the members m1 and m2.
            if (r.queryItems.hasQueryItem("sansClasse"))
                for (const char* id : {"s1", "s2", "s3", "s4"})
                    liste.push_back(eleveJson(id, id, "Sans"));
            else
                for (const char* id : {"m1", "m2"}) {
                    Json e = eleveJson(id, id, "Membre");
                    e["classeId"] = "c1";
                    liste.push_back(e);
                }
            return Reply::json(liste);
        });
        // Operations succeed by default. A test that needs a refusal registers its own reply after
        // calling service.
        server.on("POST", "/classes/c1/affecter-eleves", Reply::json({{"success", true}}));
        server.on("POST", "/classes/c1/desaffecter-eleves", Reply::json({{"success", true}}));
        server.on("POST", "/frais/echeanciers/generer", Reply::json({{"success", true}}));
    }

    // Returns once the tabs are shown, which may be before their lists have loaded; callers wait
    // for listeAffichee before touching rows. The checks are EXPECT because gtest's ASSERT macros
    // need a function returning void.
    AffectationElevesPage* ouvrirPage(const User& user = directeur()) {
        ouvrir(QStringLiteral("/classes/c1/affectation"), user);
        auto* p = page<AffectationElevesPage>();
        EXPECT_TRUE(p);
        EXPECT_TRUE(spinUntil([&] { return p->etatCorps() == "onglets"; }));
        return p;
    }
    // The tab's stack shows the list only when it is the current widget, so this is false while
    // another of its widgets is in front.
    static bool listeAffichee(const AffectationElevesPage::Onglet& o) {
        return o.zone->currentWidget() == static_cast<QWidget*>(o.liste);
    }
    // Ticks the rows of `ids` one by one, as a user would.
    void cocher(AffectationElevesPage* p, const AffectationElevesPage::Onglet& o, QStringList ids) {
        // Rows are looked up afresh for each id, so no pointer is kept across a redraw caused by
        // the previous click. A click toggles: passing an id that is already ticked unticks it.
        for (const QString& id : ids) {
            EleveSelectableTile* ligne = nullptr;
            for (auto* l : p->lignes(o))
                if (l->eleveId() == id)
                    ligne = l;
            // A failed ASSERT leaves this helper but not the test that called it, so the id is
            // printed to tell which row was absent.
            ASSERT_TRUE(ligne) << id.toStdString();
            QTest::mouseClick(ligne, Qt::LeftButton);
            drainEvents();
        }
    }
    // Counts the student list requests whose query has the given key: sansClasse for the add tab,
    // classeId for the members. hasQueryItem adds 0 or 1 per request.
    int eleves(const char* requete) {
        int n = 0;
        for (const auto& r : server.requestsTo("GET", "/eleves"))
            n += r.queryItems.hasQueryItem(QString::fromLatin1(requete));
        return n;
    }
};

} // namespace

TEST_F(PageAffectation, TheCapacityRuleTurnsTheBannerRedAndDisablesTheButton) {
    // Five places less two members leave 3, the limit the selections below are measured against.
    service(5, 2);
    auto* p = ouvrirPage();
    EXPECT_EQ(p->appBar()->title(), "Affecter à 6e A");
    const auto& ajout = p->ajout();
    ASSERT_TRUE(spinUntil([&] { return listeAffichee(ajout); }));
    EXPECT_EQ(ajout.bandeau->texte(), "Effectif actuel : 2 / 5 — 3 places restantes.");
    EXPECT_FALSE(ajout.bouton->isEnabled());
    EXPECT_EQ(ajout.compte->text(), "0 élève sélectionné");

    // Three ticks for three places: reaching the limit exactly is allowed, so the banner is green
    // and the button enabled.
    cocher(p, ajout, {"s1", "s2", "s3"});
    EXPECT_EQ(ajout.bandeau->couleur(), palette::green);
    EXPECT_TRUE(ajout.bouton->isEnabled());
    EXPECT_EQ(ajout.bouton->text(), "Affecter à 6e A");
    EXPECT_EQ(ajout.compte->text(), "3 élèves sélectionnés");
    capture("affectation_ajout");

    // A fourth tick exceeds the three places by one. The tick itself is accepted; the rule acts on
    // the banner and the button.
    cocher(p, ajout, {"s4"});
    EXPECT_EQ(ajout.bandeau->texte(), "Sélection dépasse la capacité ! 4 sélectionnés, 3 places restantes.");
    EXPECT_EQ(ajout.bandeau->couleur(), palette::red);
    EXPECT_FALSE(ajout.bouton->isEnabled());
    capture("affectation_depassement");

    // Unticking a row brings it back within capacity.
    cocher(p, ajout, {"s2"});
    EXPECT_EQ(p->selectionAjout(), (QSet<QString>{"s1", "s3", "s4"}));
    EXPECT_TRUE(ajout.bouton->isEnabled());
}

TEST_F(PageAffectation, AFullClassReadsNoPlaceLeftAndSelectAllGoesBeyondIt) {
    // Three members for two places give 2 - 3 = -1, which the banner must show as 0.
    service(2, 3);
    auto* p = ouvrirPage();
    const auto& ajout = p->ajout();
    ASSERT_TRUE(spinUntil([&] { return listeAffichee(ajout); }));
    EXPECT_EQ(ajout.bandeau->texte(), "Effectif actuel : 3 / 2 — 0 place restante.");
    EXPECT_EQ(ajout.libelleTout->text(), "Tout sélectionner (4)");

    // Selecting all takes the four students although no place is left, so the overflow is reported
    // instead of the selection being cut short.
    QTest::mouseClick(ajout.toutSelectionner, Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(p->selectionAjout().size(), 4);
    EXPECT_EQ(p->ajout().libelleTout->text(), "Tout désélectionner");
    EXPECT_TRUE(p->ajout().toutSelectionner->isChecked());
    // The expected wording differs between the two messages: "0 place restante" at rest, "0 places
    // restantes" when the selection is too large.
    EXPECT_EQ(ajout.bandeau->texte(), "Sélection dépasse la capacité ! 4 sélectionnés, 0 places restantes.");
    EXPECT_FALSE(ajout.bouton->isEnabled());

    // With everyone selected, the same control clears the selection.
    QTest::mouseClick(p->ajout().toutSelectionner, Qt::LeftButton);
    drainEvents();
    EXPECT_TRUE(p->selectionAjout().isEmpty());
}

// Each tab names what it does to the class, in the top bar, on the tab and on its button.
TEST_F(PageAffectation, SelectionsSurviveASwitchOfTabsAndEachTabNamesWhatItDoes) {
    // QIcon has no equality operator, so icons are compared as images drawn at the same size, 18 ×
    // 18.
    const auto dessin = [](const QIcon& i) { return i.pixmap(18, 18).toImage(); };
    const auto dessinDe = [&](const char* nom) {
        return dessin(icone(QString::fromLatin1(nom), palette::white, 18));
    };
    service(30, 2);
    auto* p = ouvrirPage();
    // Both lists are awaited while the first tab is in front, so loading does not depend on
    // opening the second tab.
    ASSERT_TRUE(spinUntil([&] { return listeAffichee(p->ajout()) && listeAffichee(p->retrait()); }));
    EXPECT_EQ(dessin(p->onglets()->tabIcon(0)), dessinDe("person_add"));
    EXPECT_EQ(dessin(p->onglets()->tabIcon(1)), dessinDe("person_remove"));
    EXPECT_EQ(dessin(p->ajout().bouton->icon()), dessinDe("person_add"));
    EXPECT_EQ(dessin(p->retrait().bouton->icon()), dessinDe("person_remove"));
    cocher(p, p->ajout(), {"s1"});
    p->onglets()->setCurrentIndex(1);
    drainEvents();
    EXPECT_EQ(p->appBar()->title(), "Retirer de 6e A");
    // Ticking makes the page draw again, and the title must still be that of the removal tab
    // rather than fall back to the first one.
    cocher(p, p->retrait(), {"m2"});
    EXPECT_TRUE(p->retrait().bouton->isEnabled());
    EXPECT_EQ(p->appBar()->title(), "Retirer de 6e A") << "after the page drew again";
    capture("affectation_retrait");
    // The mock student uses its id as matricule too, which is why the line starts with m1.
    EXPECT_EQ(p->lignes(p->retrait()).front()->details(), "m1 13 ans · F 6e A");
    p->onglets()->setCurrentIndex(0);
    drainEvents();
    EXPECT_EQ(p->appBar()->title(), "Affecter à 6e A");
    EXPECT_EQ(p->selectionAjout(), QSet<QString>{"s1"});
    EXPECT_EQ(p->selectionRetrait(), QSet<QString>{"m2"});
    // The drawn rows are compared with the stored selection: after the return to the tab, s1 alone
    // must look ticked.
    for (auto* l : p->lignes(p->ajout()))
        EXPECT_EQ(l->selectionne(), l->eleveId() == "s1");
}

// A removal is told as a removal.
TEST_F(PageAffectation, WithoutEstablishmentTheAddTabSaysSoAndRemovingStillWorks) {
    service(30, 2);
    // This user has no establishment, so the add tab shows a text instead of a list; only the
    // removal list is awaited.
    auto* p = ouvrirPage(superAdmin());
    EXPECT_EQ(p->texteSansEtablissement(), "Établissement non défini");
    capture("affectation_sans_etablissement");
    ASSERT_TRUE(spinUntil([&] { return listeAffichee(p->retrait()); }));
    EXPECT_EQ(p->retrait().bandeau->couleur(), palette::amber);
    cocher(p, p->retrait(), {"m1", "m2"});
    QTest::mouseClick(p->retrait().bouton, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !snackBar().isEmpty(); }));
    EXPECT_EQ(snackBar(), "2 élèves retirés de la classe avec succès");
    EXPECT_EQ(snackKind(), ui::SnackBarKind::Success);
    // JSON arrays compare in order, so the ids must be sent as m1, then m2.
    EXPECT_EQ(server.requestsTo("POST", "/classes/c1/desaffecter-eleves").at(0).json()["eleveIds"],
              Json::array({"m1", "m2"}));
    // Without an establishment, the students without class are not requested at all.
    EXPECT_EQ(eleves("sansClasse"), 0);
}

TEST_F(PageAffectation, ASuccessEmptiesBothSelectionsAndReloadsEveryList) {
    service(30, 2);
    // This subscription, held to the end of the test, loads the class list once; staying alive, it
    // lets a reload show up as a second request.
    auto classes = scope->listen(classesListeProvider, [](const auto&) {});
    auto* p = ouvrirPage();
    ASSERT_TRUE(spinUntil([&] { return listeAffichee(p->ajout()) && listeAffichee(p->retrait()); }));
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/classes") == 1; }));
    // A member is ticked as well, though just the add operation is sent, to show that success
    // clears the other tab's selection too.
    cocher(p, p->retrait(), {"m1"});
    cocher(p, p->ajout(), {"s1", "s3"});
    // The counts are taken after the ticks and just before the click, so an increase can only come
    // from what follows.
    const int detail = server.count("GET", "/classes/c1");
    const int sans = eleves("sansClasse");
    const int membres = eleves("classeId");

    QTest::mouseClick(p->ajout().bouton, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !snackBar().isEmpty(); }));
    EXPECT_EQ(snackBar(), "2 élèves affectés avec succès");
    EXPECT_TRUE(p->selectionAjout().isEmpty());
    EXPECT_TRUE(p->selectionRetrait().isEmpty());
    EXPECT_TRUE(std::holds_alternative<AffectationIdle>(scope->read(affectationProvider)));
    // The class list must be read exactly once more, 1 to 2, while the detail and the two student
    // lists need only exceed their earlier counts.
    ASSERT_TRUE(spinUntil([&] {
        return server.count("GET", "/classes") == 2 && server.count("GET", "/classes/c1") > detail &&
               eleves("sansClasse") > sans && eleves("classeId") > membres;
    }));
    EXPECT_EQ(server.requestsTo("POST", "/classes/c1/affecter-eleves").at(0).json()["eleveIds"],
              Json::array({"s1", "s3"}));
}

TEST_F(PageAffectation, AFailureKeepsBothSelectionsAndReloadsNothing) {
    service(30, 2);
    // Registered after service so that it takes the place of the successful reply given there.
    server.on("POST", "/classes/c1/affecter-eleves", Reply::json(409, {{"message", "Classe pleine."}}));
    auto* p = ouvrirPage();
    ASSERT_TRUE(spinUntil([&] { return listeAffichee(p->ajout()) && listeAffichee(p->retrait()); }));
    cocher(p, p->retrait(), {"m1"});
    cocher(p, p->ajout(), {"s2"});
    drainEvents();
    // Emptying the record after the page has settled leaves only the requests that follow the
    // click.
    server.clearRequests();

    QTest::mouseClick(p->ajout().bouton, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !snackBar().isEmpty(); }));
    EXPECT_EQ(snackBar(), "Classe pleine.");
    EXPECT_EQ(snackKind(), ui::SnackBarKind::Error);
    EXPECT_EQ(p->selectionAjout(), QSet<QString>{"s2"});
    EXPECT_EQ(p->selectionRetrait(), QSet<QString>{"m1"});
    // The snack bar can appear before any follow-up request, so events are drained twice to give a
    // reload the chance to show itself.
    drainEvents();
    drainEvents();
    // The assignment went out once; nothing reloads the lists (the refusal's settlement only reads
    // the students' records again).
    EXPECT_EQ(server.count("POST", "/classes/c1/affecter-eleves"), 1);
    // The trailing slash in the prefix matters: /eleves/s2 is accepted as a single record, whereas
    // /eleves, the list, would fail the check.
    for (const auto& r : server.requests())
        if (r.method != "POST")
            EXPECT_TRUE(r.method == "GET" && r.path.startsWith("/eleves/")) << r.path.toStdString();
    // One student for 28 free places is within the rule, so the same selection can be sent again.
    EXPECT_TRUE(p->ajout().bouton->isEnabled());
}

// Offline, an assignment is kept here with one queue entry per student, and the page says it
// will be sent later.
TEST_F(PageAffectation, AnOfflineAssignmentIsKeptQueuedAndToldAsWaiting) {
    // service is not called here: the class and its students are put in the local store, which is
    // what the page reads offline.
    Classe c = classe("c1", "6e A");
    run(classeLocal->cacherClasse(c));
    eleveLocal("s1", std::nullopt);
    eleveLocal("s2", std::nullopt);
    // Cut before the page opens, so that its loading is offline too and the final check on
    // requests can hold.
    source->setOnline(false);
    auto* p = ouvrirPage();
    ASSERT_TRUE(spinUntil([&] { return listeAffichee(p->ajout()); }));
    cocher(p, p->ajout(), {"s1"});
    QTest::mouseClick(p->ajout().bouton, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !snackBar().isEmpty(); }));
    EXPECT_EQ(snackBar(),
              "1 élève affecté sur ce poste. Le serveur ne l'a pas reçu : le changement sera envoyé "
              "à la prochaine synchronisation.");
    EXPECT_EQ(snackKind(), ui::SnackBarKind::Success);
    capture("affectation_differee");
    // The local record changes at once, before any synchronisation.
    EXPECT_EQ(classeDe("s1"), "c1");
    // The single expected entry is for s1; s2 was stored but not ticked. The payload carries just
    // the id and the changed field, not the whole record.
    EXPECT_EQ(scalar("SELECT entity_type || ' ' || payload FROM sync_queue"),
              R"(eleve {"id":"s1","classeId":"c1"})");
    EXPECT_TRUE(server.requests().empty());
}
