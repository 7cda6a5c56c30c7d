// The "Étudiants" tab of a programme and its enrolment dialog, over the stand-in service.

#include "core/widgets/pull_to_refresh_area.h"
#include "core/widgets/eleve_card.h"
#include "features/eleves/presentation/pages/eleves_list_page.h"
#include "features/lmd/presentation/pages/programme_lmd_page.h"
#include "features/lmd/presentation/providers/lmd_providers.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/ui/busy_button.h"
#include "support/app_scope.h"
#include "support/eleves_fixture.h"
#include "support/pixels.h"
#include "support/scoped_theme.h"

#include <QApplication>
#include <QComboBox>
#include <QWheelEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace korvane;
using namespace korvane::test;

namespace {

// The instant handed to the fixture's base. The year choices checked below, 2023-2024 to 2026-2027
// with 2025-2026 preselected, hold for this date, so moving it to another academic year means
// changing those expectations too.
QDateTime novembre2025() {
    return QDateTime(QDate(2025, 11, 10), QTime(8, 0), Qt::UTC);
}

// With avecNiveaux false the niveaux list stays empty, the case in which the tab's enrol button is
// expected to be disabled. The level ids matter as well: "P_l2" is the niveauId the enrolment
// request must carry when the second level is picked.
ProgrammeDetail licence(bool avecNiveaux = true) {
    ProgrammeDetail p;
    p.id = "P";
    p.code = "L-INFO";
    if (avecNiveaux)
        p.niveaux = {{.id = "P_l1", .niveau = "l1"}, {.id = "P_l2", .niveau = "l2"}};
    return p;
}

// One entry of an /eleves answer. hit(1) gives id "e1" and nom "Nom1", which the dialog displays
// as "NOM1 AWA". It carries no matricule; a test that wants one adds it.
Json hit(int i) {
    return {{"id", "e" + std::to_string(i)}, {"nom", "Nom" + std::to_string(i)}, {"prenoms", "Awa"}};
}

// Tests register the server's answers first and build the tab afterwards, so that the first load
// already finds its rule. The tab and its dialog talk to that server, and a test follows them from
// outside by counting requests and spinning the event loop until a state or a count is reached.
class LmdEtudiantsTab : public AppScopeFixture {
protected:
    LmdEtudiantsTab()
        : AppScopeFixture({}, novembre2025()) {}

    // The tab is shown at a fixed size so that clicks, key presses and visibility checks act on a
    // laid-out widget. Its list may still be loading on return, which is why callers wait on
    // etatCorps() or on the cards before they read anything.
    std::unique_ptr<OngletEtudiants> onglet(ProgrammeDetail p = licence()) {
        auto o = std::make_unique<OngletEtudiants>(*scope, std::move(p));
        o->resize(800, 600);
        o->show();
        return o;
    }
    // A label that does not exist reads as "<absent>", so a missing part of a card fails as a text
    // mismatch instead of crashing the test on a null pointer.
    static QString texteDe(QWidget* carte, const char* nom) {
        auto* l = carte->findChild<QLabel*>(QString::fromUtf8(nom));
        return l ? l->text() : QStringLiteral("<absent>");
    }
    // Types `texte` as a user does, one change per character.
    static void taper(InscriptionDialog* d, const QString& texte) {
        // Inserting character by character makes the field pass through each prefix: "Dia" goes
        // through "D", "Di" and "Dia". The test on late answers relies on this to get two searches
        // out of one word.
        for (const QChar c : texte)
            d->champRecherche()->insert(QString(c));
    }
};

} // namespace

TEST_F(LmdEtudiantsTab, CardsShowTheEnrolmentsAsListed) {
    // Three degrees of completeness: the first enrolment has neither name nor level, the second
    // has every value a card can show here, and the third has a mean but no validated year.
    server.on("GET", "/lmd/inscriptions",
              Reply::json(Json::array({{{"id", "i1"}, {"anneeAcademique", "2024-2025"}},
                                       {{"id", "i2"}, {"etudiantNom", "Awa Diallo"}, {"niveau", "l2"},
                                        {"anneeAcademique", "2024-2025"}, {"matricule", "24-0015"},
                                        {"moyenneAnnuelle", 12.5}, {"ectsObtenus", 48}, {"anneeValidee", true}},
                                       {{"id", "i3"}, {"etudiantNom", "Sow"}, {"moyenneAnnuelle", 9},
                                        {"anneeAcademique", "2024-2025"}}})));
    auto o = onglet();
    ASSERT_TRUE(spinUntil([&] { return o->etatCorps() == "liste"; }));
    const auto cartes = o->cartes();
    ASSERT_EQ(cartes.size(), 3u);
    EXPECT_EQ(texteDe(cartes[0], "nom"), "?");
    // The missing level still leaves its separator in front of the year, whereas the missing
    // matricule adds nothing after it.
    EXPECT_EQ(texteDe(cartes[0], "detail"), " · 2024-2025");
    EXPECT_NE(cartes[0]->findChild<QLabel*>("chevron"), nullptr);
    EXPECT_EQ(texteDe(cartes[1], "detail"), "L2 · 2024-2025 · 24-0015");
    // Means are written with two decimals and a comma, so 12.5 becomes "12,50" and the whole
    // number 9 becomes "9,00".
    EXPECT_EQ(texteDe(cartes[1], "moyenne"), "12,50");
    EXPECT_EQ(texteDe(cartes[1], "credits"), "48 crédits");
    EXPECT_EQ(texteDe(cartes[2], "moyenne"), "9,00");
    // The colour is read from the label's palette and turned into a lower-case "#rrggbb" name,
    // hence the lower-case expectations.
    const auto couleur = [](QWidget* c) {
        return c->findChild<QLabel*>("moyenne")->palette().color(QPalette::WindowText).name();
    };
    // The green one has a mean of 12.5 and anneeValidee true; the amber one has a mean of 9 and no
    // anneeValidee.
    EXPECT_EQ(couleur(cartes[1]), "#15803d");
    EXPECT_EQ(couleur(cartes[2]), "#d97706");
    EXPECT_TRUE(o->boutonInscrire()->isEnabled());

    // F5 reloads the programme's enrolments, the list staying on screen.
    const int avant = server.count("GET", "/lmd/inscriptions");
    // The key press needs the tab's window to be active. The counts that follow are relative to
    // the one taken just before, so they do not depend on how many loads the opening made.
    o->activateWindow();
    QTest::keyClick(o.get(), Qt::Key_F5);
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/lmd/inscriptions") == avant + 1; }));
    // Read as soon as the request is counted, when its answer may still be on the way: a reload
    // must not send the body back to its loading state.
    EXPECT_EQ(o->etatCorps(), "liste");
    // So does pulling the list down past its top.
    auto* zone = o->findChild<PullToRefreshArea*>();
    ASSERT_NE(zone, nullptr);
    // Two wheel notches of 120 units each, turned upwards while the list is at its top. Together
    // they must cause exactly one more request, which the count of avant + 2 checks after the one
    // from F5.
    for (int cran = 0; cran < 2; ++cran) {
        QWheelEvent roue(QPointF(10, 10), zone->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        // Sent to the viewport because a Qt scroll area receives its wheel events there and not on
        // its outer frame.
        QApplication::sendEvent(zone->viewport(), &roue);
    }
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/lmd/inscriptions") == avant + 2; }));

}

TEST_F(LmdEtudiantsTab, ATappedCardOpensThatEnrolmentsGrades) {
    // The second id holds a slash on purpose, to show that it is encoded before it goes into a
    // route.
    server.on("GET", "/lmd/inscriptions",
              Reply::json(Json::array({{{"id", "i1"}}, {{"id", "i/2"}, {"etudiantNom", "Awa"}}})));
    // A real router is needed here since tapping a card navigates. The second route returns a bare
    // widget: only the location and the stack are checked, not the page that opens.
    routing::Router router(routing::RouterConfig{
        .routes = {{"/p", [this](const routing::RouteMatch&) -> QWidget* { return new OngletEtudiants(*scope, licence()); }},
                   {"/lmd/inscriptions/:id", [](const routing::RouteMatch&) -> QWidget* { return new QWidget; }}},
        .initialLocation = "/p"});
    routing::RouterView vue(&router);
    vue.resize(800, 600);
    vue.show();
    auto* o = qobject_cast<OngletEtudiants*>(vue.currentPage());
    ASSERT_NE(o, nullptr);
    ASSERT_TRUE(spinUntil([&] { return o->cartes().size() == 2u; }));
    InscriptionSuivi ouverte;
    // The enrolment is copied into a local because the signal hands it over by reference and the
    // check comes after the click has returned.
    QObject::connect(o, &OngletEtudiants::inscriptionOuverte, [&](const InscriptionSuivi& i) { ouverte = i; });
    QTest::mouseClick(o->cartes()[1], Qt::LeftButton);
    EXPECT_EQ(ouverte.etudiantNom, "Awa");
    // The slash of "i/2" becomes %2F, so the id stays one path segment and still matches ":id".
    // The programme's own id travels as a query value.
    EXPECT_EQ(router.location(), "/lmd/inscriptions/i%2F2?programme=P");
    // Two entries mean that the grades were pushed over the tab, which stays underneath to come
    // back to.
    EXPECT_EQ(router.stack().size(), 2u);
}

TEST_F(LmdEtudiantsTab, EmptyErrorAndNoLevel) {
    server.on("GET", "/lmd/inscriptions", Reply::json(Json::array()));
    // Built without levels, so there is nothing to enrol a student in.
    auto o = onglet(licence(false));
    ASSERT_TRUE(spinUntil([&] { return o->etatCorps() == "info"; }));
    EXPECT_EQ(o->texteInfo(), "Aucun étudiant inscrit.\nTouchez « Inscrire » pour en ajouter.");
    // The first test expects the same button enabled for a programme with two levels.
    EXPECT_FALSE(o->boutonInscrire()->isEnabled());

    // A second on() for the same method and path takes the place of the first, so the reload gets
    // the refusal.
    server.on("GET", "/lmd/inscriptions", Reply::json(403, {{"message", "Accès réservé"}}));
    o->actualiser();
    // The wait is on the text and not on etatCorps(): the body already shows "info" for the empty
    // list, so waiting for that state would end before the refusal had arrived.
    ASSERT_TRUE(spinUntil([&] { return o->texteInfo() == "Accès réservé"; }));
}

TEST_F(LmdEtudiantsTab, SearchSendsFromTwoLettersAndShowsEight) {
    server.on("GET", "/lmd/inscriptions", Reply::json(Json::array()));
    // As many hits as the limit of 30 that the search asks for, well above the eight rows the
    // dialog displays.
    Json trente = Json::array();
    for (int i = 0; i < 30; ++i)
        trente.push_back(hit(i));
    server.on("GET", "/eleves", Reply::json(trente));
    auto o = onglet();
    auto* d = o->ouvrirInscription();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->annees()->count(), 4);
    QStringList annees;
    for (int i = 0; i < d->annees()->count(); ++i)
        annees << d->annees()->itemText(i);
    // For November 2025 the choices run from two academic years before the current one to one year
    // after it, oldest first.
    EXPECT_EQ(annees, (QStringList{"2023-2024", "2024-2025", "2025-2026", "2026-2027"}));
    EXPECT_EQ(d->annees()->currentText(), "2025-2026");
    EXPECT_EQ(d->niveaux()->currentText(), "L1");

    // Three characters are typed but only one letter remains once the blanks are dropped, which is
    // below the two needed. Draining the events gives a search that was started anyway the chance
    // to reach the server before the count is read.
    taper(d, " D ");
    drainEvents();
    EXPECT_EQ(server.count("GET", "/eleves"), 0);
    // Cleared first, since the characters typed next are added to what the field already holds.
    d->champRecherche()->clear();
    taper(d, "Di");
    ASSERT_TRUE(spinUntil([&] { return d->resultats()->count() > 0; }));
    // The last recorded search is the one compared; its text is exactly what was typed, and its
    // limit is larger than the number of rows shown.
    EXPECT_EQ(server.requestsTo("GET", "/eleves").back().query, "recherche=Di&limit=30");
    EXPECT_EQ(d->resultats()->count(), 8);

    // Hits are listed but none has been chosen, so the call stops with its message at once and
    // nothing is posted.
    d->inscrire();
    EXPECT_EQ(d->erreur()->text(), "Choisissez l'étudiant.");
    EXPECT_EQ(server.count("POST", "/lmd/inscriptions"), 0);

    // The argument is a row of the results: row 1 holds hit(1), whose family and first names are
    // both put in capitals.
    d->choisir(1);
    EXPECT_EQ(d->nomChoisi()->text(), "NOM1 AWA");
    EXPECT_TRUE(d->champRecherche()->isHidden() || !d->champRecherche()->isVisibleTo(d));
    // Taking the choice back restores the field, its text and the eight rows straight away; the
    // checks do not wait, so they cannot depend on a new search.
    d->boutonRetirer()->click();
    EXPECT_TRUE(d->champRecherche()->isVisibleTo(d));
    EXPECT_EQ(d->champRecherche()->text(), "Di");
    EXPECT_EQ(d->resultats()->count(), 8);
}

TEST_F(LmdEtudiantsTab, AnOlderAnswerNeverReplacesNewerHits) {
    server.on("GET", "/lmd/inscriptions", Reply::json(Json::array()));
    // The gate keeps the answer to the older search back until release(), which makes the order of
    // arrival certain rather than a matter of timing.
    auto gate = std::make_shared<AnswerGate>();
    // Requests for other paths return nullopt and are left to the rule registered above, which
    // serves the enrolment list.
    server.handle([gate](const RecordedRequest& r) -> std::optional<Reply> {
        if (r.path != "/eleves")
            return std::nullopt;
        // The held answer has two hits and the immediate one has one, so the row count alone tells
        // which answer is on display.
        if (r.queryItems.queryItemValue("recherche") == "Di")
            return Reply::json(Json::array({hit(1), hit(2)})).heldBy(gate);
        return Reply::json(Json::array({hit(7)}));
    });
    auto o = onglet();
    auto* d = o->ouvrirInscription();
    // "D" is too short to search, then "Di" and "Dia" each send a request. The answer to "Dia"
    // comes first because the other one is held.
    taper(d, "Dia");
    ASSERT_TRUE(spinUntil([&] { return d->resultats()->count() == 1; }));
    gate->release();
    // Three requests in all: the tab's enrolment list and the two searches.
    ASSERT_TRUE(server.waitForRequests(3));
    drainEvents();
    // An answer that is dropped leaves no sign to wait for, so the event loop is given repeated
    // chances to deliver it before the rows are checked.
    for (int i = 0; i < 20; ++i)
        drainEvents();
    ASSERT_EQ(d->resultats()->count(), 1);
    EXPECT_EQ(d->resultats()->item(0)->text(), "NOM7 AWA");
}

TEST_F(LmdEtudiantsTab, EnrolmentInvalidatesAndCloses) {
    server.on("GET", "/lmd/inscriptions", Reply::json(Json::array()));
    server.on("GET", "/lmd/programmes", Reply::json(Json::array()));
    server.on("GET", "/eleves", Reply::json(Json::array({hit(1)})));
    // The programme list is listened to for the whole test, so that invalidating it leads to a
    // second fetch, counted at the very end. The returned handle has to stay in scope for that.
    auto liste = scope->listen(programmesListeProvider, [](const auto&) {});
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/lmd/programmes") == 1; }));
    auto o = onglet();
    // The first load must be over before requests are counted, otherwise it could be mistaken for
    // the reload caused by the enrolment.
    ASSERT_TRUE(spinUntil([&] { return o->etatCorps() == "info"; }));
    // QPointer turns null when the dialog is deleted; this is how the test sees that it closed,
    // and a plain pointer would dangle instead.
    QPointer<InscriptionDialog> d = o->ouvrirInscription();
    taper(d, "No");
    ASSERT_TRUE(spinUntil([&] { return d->resultats()->count() == 1; }));
    d->choisir(0);
    // Index 1 is the second level of licence(), so the request must carry "P_l2" and not the
    // preselected "P_l1".
    d->niveaux()->setCurrentIndex(1);

    // once() covers a single request: the first attempt is refused, and the next one meets the
    // rule registered further down.
    server.once("POST", "/lmd/inscriptions", Reply::json(409, {{"message", "Déjà inscrit cette année."}}));
    d->inscrire();
    // Read before the event loop runs again, so the request cannot have been answered yet: the
    // busy state is set by the call itself, and cancelling is blocked meanwhile.
    EXPECT_TRUE(d->boutonInscrire()->isBusy());
    EXPECT_FALSE(d->boutonAnnuler()->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return d->erreur()->text() == "Déjà inscrit cette année."; }));
    EXPECT_FALSE(d->boutonInscrire()->isBusy());
    // A refusal keeps the chosen student, so the same enrolment can be sent again without a new
    // search.
    EXPECT_EQ(d->nomChoisi()->text(), "NOM1 AWA");

    server.on("POST", "/lmd/inscriptions", Reply::json(201, Json::object()));
    const int inscriptionsAvant = server.count("GET", "/lmd/inscriptions");
    d->inscrire();
    ASSERT_TRUE(spinUntil([&] { return d.isNull(); }));
    // Both attempts were recorded; back() takes the accepted one.
    const Json corps = server.requestsTo("POST", "/lmd/inscriptions").back().json();
    EXPECT_EQ(corps["niveauId"], "P_l2");
    EXPECT_EQ(corps["anneeAcademique"], "2025-2026");
    EXPECT_EQ(corps["etudiantId"], "e1");
    EXPECT_TRUE(spinUntil([&] { return server.count("GET", "/lmd/inscriptions") == inscriptionsAvant + 1; }));
    // One fetch from the subscription at the start and one from the invalidation after the
    // enrolment.
    EXPECT_TRUE(spinUntil([&] { return server.count("GET", "/lmd/programmes") == 2; }));
}

namespace {
// Keeps the base fixture's default start instead of the November 2025 date used for the tab.
class LmdParcoursDansLaListe : public AppScopeFixture {};
} // namespace

TEST_F(LmdParcoursDansLaListe, TheStudentListShowsEachStudentsLatestTrack) {
    server.on("GET", "/eleves", Reply::json(Json::array({eleveJson("e1", "25-0001", "Sow"), eleveJson("e2", "25-0002", "Ali")})));
    server.on("GET", "/classes", Reply::json(Json::array()));
    // Student e1 has two enrolments in different years and e2 has none: the label must use
    // 2024-2025 for the first and fall back for the second.
    server.on("GET", "/lmd/inscriptions",
              Reply::json(Json::array({{{"etudiantId", "e1"}, {"anneeAcademique", "2024-2025"}, {"niveau", "l2"},
                                        {"programmeCode", "INFO"}},
                                       {{"etudiantId", "e1"}, {"anneeAcademique", "2023-2024"}, {"niveau", "l1"},
                                        {"programmeCode", "INFO"}}})));
    signInAs(userJson("u1", "awa@ecole.ne"));
    ElevesListPage page(*scope);
    page.resize(1280, 720);
    page.show();
    // Rows are found by id, so the test does not depend on how the page sorts them. Until the
    // students are loaded this gives "<absent>", which lets the wait below call it repeatedly.
    const auto libelleDe = [&](const char* id) {
        for (int r = 0; r < page.modele()->rowCount(); ++r)
            if (page.modele()->eleve(r).id == id)
                return page.modele()->classeLabel(r);
        return QStringLiteral("<absent>");
    };
    // Students and enrolments come from separate requests, so a row can exist before its track is
    // known; the wait is therefore on the final label.
    ASSERT_TRUE(spinUntil([&] { return libelleDe("e1") == "L2 · INFO · 2024-2025"; }))
        << libelleDe("e1").toStdString();
    EXPECT_EQ(libelleDe("e2"), "Classe non affectée");
    // Pending tasks are settled while the page, a local of this test, still exists.
    settleTasks();
}

TEST_F(LmdEtudiantsTab, TheDialogShowsEveryHitAndItsPickersInSightWithAFilledInscrire) {
    // Created before the tab so that the fill colour and the sizes measured below are those of the
    // themed widgets.
    ScopedAppTheme theme;
    server.on("GET", "/lmd/inscriptions", Reply::json(Json::array()));
    Json huit = Json::array();
    for (int i = 0; i < 8; ++i) {
        Json h = hit(i);
        // Gives matricules from "24-0010" to "24-0017", so the rows are measured with that text
        // present in the hits.
        h["matricule"] = "24-00" + std::to_string(10 + i);
        huit.push_back(h);
    }
    server.on("GET", "/eleves", Reply::json(huit));
    auto o = onglet();
    QPointer<InscriptionDialog> d = o->ouvrirInscription();
    drainEvents();
    const QImage inscrire = d->boutonInscrire()->grab().toImage();
    // Sampled four pixels from the left edge at mid-height, which is inside the button but clear
    // of its caption.
    EXPECT_EQ(inscrire.pixelColor(4, inscrire.height() / 2), QColor("#006B3C"));

    taper(d, "No");
    ASSERT_TRUE(spinUntil([&] { return d->resultats()->count() == 8; }));
    drainEvents();
    // The hits need no scroll bar of their own, nor do the pickers below them.
    QListWidget* hits = d->resultats();
    EXPECT_FALSE(hits->verticalScrollBar()->isVisible());
    // A row cut off at the edge fails too, because its whole rectangle must lie inside the
    // viewport; the row number is added to the failure.
    for (int i = 0; i < hits->count(); ++i)
        EXPECT_TRUE(hits->viewport()->rect().contains(hits->visualItemRect(hits->item(i)))) << i;
    // The list of hits cannot be found by mistake: QListWidget derives from QAbstractScrollArea,
    // not from QScrollArea.
    auto* corps = d->findChild<QScrollArea*>();
    ASSERT_NE(corps, nullptr);
    EXPECT_FALSE(corps->verticalScrollBar()->isVisible());
    // The visible region leaves out what parents clip away, so equality with the full rectangle
    // means that no part of the picker is scrolled out of sight.
    EXPECT_EQ(d->annees()->visibleRegion().boundingRect(), d->annees()->rect());
    EXPECT_TRUE(d->screen()->availableGeometry().contains(d->frameGeometry()));
    d->close();
}

// Grown for the hits, the dialog gives the height back once a student is chosen, and again when the
// choice is taken back and the hits show.
TEST_F(LmdEtudiantsTab, TheDialogShrinksBackToItsContentOnceAStudentIsChosen) {
    ScopedAppTheme theme;
    server.on("GET", "/lmd/inscriptions", Reply::json(Json::array()));
    Json huit = Json::array();
    for (int i = 0; i < 8; ++i)
        huit.push_back(hit(i));
    server.on("GET", "/eleves", Reply::json(huit));
    auto o = onglet();
    QPointer<InscriptionDialog> d = o->ouvrirInscription();
    drainEvents();
    // The height before any search, against which growing and shrinking are both measured.
    const int auDepart = d->height();

    taper(d, "No");
    ASSERT_TRUE(spinUntil([&] { return d->resultats()->count() == 8; }));
    drainEvents();
    const int avecResultats = d->height();
    EXPECT_GT(avecResultats, auDepart + 100);

    d->choisir(2);
    drainEvents();
    // A margin of 20 pixels is allowed, as the chosen student is displayed in place of the search
    // field and need not have the same height.
    EXPECT_LT(d->height(), auDepart + 20);
    // At its minimum height the dialog keeps no empty space left over from the hits.
    EXPECT_EQ(d->height(), d->minimumHeight());
    // The button's position is relative to its own parent, so it is mapped to the dialog before
    // being compared with the dialog's height.
    const QRect boutons(d->boutonInscrire()->mapTo(d, QPoint(0, 0)), d->boutonInscrire()->size());
    EXPECT_GT(boutons.top(), d->height() - 100);

    d->boutonRetirer()->click();
    drainEvents();
    // Exactly the earlier height, not merely a larger one: the eight rows are back and need the
    // same room.
    EXPECT_EQ(d->height(), avecResultats);
    d->close();
}
